#include "Moteur.h"
#include "Simulateur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
using corvelle::Moteur;
using corvelle::Reglages;

// Music-like test signal: a tone with bursts, a silent gap, quiet tails and,
// when asked, a NaN and an infinity that the detector must survive.
std::vector<std::vector<float>> enregistrement (int canaux, int n, double fs, bool nonFinis, unsigned graine)
{
    std::mt19937 gen (graine);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<std::vector<float>> x ((size_t)canaux, std::vector<float> ((size_t)n));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        const double enveloppe = (i / 4000) % 3 == 2 ? 0.0 : 0.05 + 0.9 * std::pow (0.5 + 0.5 * std::sin (t * 7.0), 4.0);
        for (int c = 0; c < canaux; ++c)
            x[(size_t)c][(size_t)i] = (float)(enveloppe * (std::sin (t * (80.0 + 60 * c)) * 0.7 + 0.3 * u (gen)));
    }
    if (nonFinis)
    {
        x[0][(size_t)n / 3] = std::numeric_limits<float>::quiet_NaN();
        x.back()[(size_t)n / 2] = std::numeric_limits<float>::infinity();
    }
    return x;
}
} // namespace

// For every threshold the simulator gives, block after block, exactly the reading
// of an engine fed the recording twice in the same blocks.
TEST (Simulateur, MemesLecturesQueLeMoteur)
{
    struct Cas
    {
        int canaux;
        double fs;
        int bloc, longueur;
        float ratio, attackMs, releaseS, scHpfHz;
        bool nonFinis;
    };
    const Cas cas[] = {
        {2, 48000.0, 32, 30011, 2.0f, 30.0f, 0.0f, 90.0f, false}, // Auto's settings, length not a whole number of blocks
        {2, 48000.0, 32, 24000, 4.0f, 10.0f, 0.0f, 90.0f, false}, // Auto's drum settings
        {1, 44100.0, 32, 20000, 2.0f, 30.0f, 0.0f, 90.0f, false}, // mono
        {2, 96000.0, 7, 9001, 10.0f, 0.1f, 0.6f, 0.0f, false},    // fixed release, filter off, odd blocks
        {2, 22050.0, 64, 12345, 4.0f, 1.0f, 0.0f, 150.0f, true},  // non-finite samples
        {1, 192000.0, 33, 15000, 4.0f, 3.0f, 1.2f, 60.0f, false}, // filter at a high rate
    };
    const float seuils[] = {-30.0f, -21.7f, -12.0f, -3.3f, 0.0f, 6.0f, 40.0f, std::numeric_limits<float>::quiet_NaN()};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.canaux << " ch, " << c.fs << " Hz, blocks of " << c.bloc);
        const auto x = enregistrement (c.canaux, c.longueur, c.fs, c.nonFinis, (unsigned)c.longueur);
        const float* canaux[2] = {x[0].data(), x.back().data()};
        Reglages r;
        r.ratio = c.ratio;
        r.attackMs = c.attackMs;
        r.releaseS = c.releaseS;
        r.scHpfHz = c.scHpfHz;
        r.mixPct = 0.0f;
        const corvelle::Simulateur sim (canaux, c.canaux, c.longueur, c.fs, c.bloc, r);
        ASSERT_EQ (sim.nombreBlocs(), (c.longueur + c.bloc - 1) / c.bloc);

        // Two thresholds alone, four at once, two at once (the lanes not asked
        // for are not written).
        std::vector<float> lues[std::size (seuils)];
        float* sorties[std::size (seuils)];
        for (size_t k = 0; k < std::size (seuils); ++k)
        {
            lues[k].resize ((size_t)sim.nombreBlocs());
            sorties[k] = lues[k].data();
        }
        static_assert (corvelle::Simulateur::voies() == 4);
        sim.reductions (seuils, 1, sorties);
        sim.reductions (seuils + 1, 1, sorties + 1);
        sim.reductions (seuils + 2, 4, sorties + 2);
        sim.reductions (seuils + 6, 2, sorties + 6);
        for (size_t k = 0; k < std::size (seuils); ++k)
        {
            const float seuil = seuils[k];

            Moteur m;
            m.preparer (c.fs, c.bloc, c.canaux);
            r.thresholdDb = seuil;
            std::vector<float> tampon[2] = {std::vector<float> ((size_t)c.bloc), std::vector<float> ((size_t)c.bloc)};
            float* p[2] = {tampon[0].data(), tampon[1].data()};
            int differentes = 0, comprimes = 0;
            for (int passe = 0; passe < 2; ++passe)
                for (int b = 0; b < sim.nombreBlocs(); ++b)
                {
                    const int debut = b * c.bloc, n = std::min (c.bloc, c.longueur - debut);
                    for (int k = 0; k < c.canaux; ++k)
                        std::copy (canaux[k] + debut, canaux[k] + debut + n, p[k]);
                    m.traiter (p, c.canaux, n, r);
                    if (passe == 1)
                    {
                        differentes += m.reductionDb.load() != lues[k][(size_t)b];
                        comprimes += lues[k][(size_t)b] > 0.5f;
                    }
                }
            EXPECT_EQ (differentes, 0) << "threshold " << seuil;
            if (seuil == -30.0f) // the case does compress
            {
                EXPECT_GT (comprimes, sim.nombreBlocs() / 4);
            }
        }
    }
}
