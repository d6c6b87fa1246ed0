// The detector fed by an external key: the engine against the plain one, and
// what a key does to the sound.

#include "Moteur.h"
#include "MoteurReference.h"
#include "QuatreVoies.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using corvelle::Cle;
using corvelle::Moteur;
using corvelle::Reglages;

namespace
{
constexpr double FS = 48000.0;

std::vector<int64_t> jeux()
{
    int64_t j[8];
    const int n = corvelle::interne::quatreVoies::jeux (j, 8);
    return std::vector<int64_t> (j, j + n);
}

Reglages reglages (float seuil, float releaseS, float filtreHz)
{
    return Reglages{seuil, 4.0f, 1.0f, releaseS, 0.0f, 100.0f, filtreHz};
}
} // namespace

// With a key, bit for bit as the plain engine, in every instruction set this
// processor runs: random settings that glide now and then, odd block sizes,
// keys of one or two channels beside inputs of one or two, a key louder than
// the input, a silent one, one that comes and goes between blocks, with the
// side-chain filter on and off, and non-finite key samples.
TEST (Cle, AccordAvecLeMoteurSimple)
{
    struct Cas
    {
        const char* nom;
        int canaux, canauxCle;
        float gainCle; // the key's level against the input's
        float filtreHz, releaseS;
        bool intermittente; // some blocks without the key
    };
    const Cas cas[] = {
        {"mono key, stereo input", 2, 1, 1.0f, 0.0f, 0.3f, false},
        {"stereo key, mono input, filter", 1, 2, 1.0f, 90.0f, 0.0f, false},
        {"stereo key, stereo input, filter", 2, 2, 1.0f, 150.0f, 0.3f, false},
        {"mono key, mono input", 1, 1, 1.0f, 0.0f, 0.0f, false},
        {"key 30 dB louder", 2, 2, 31.6f, 0.0f, 0.0f, false},
        {"silent key, filter", 2, 1, 0.0f, 60.0f, 0.3f, false},
        {"key now and then, filter", 2, 2, 1.0f, 90.0f, 0.0f, true},
        {"key now and then", 1, 1, 3.0f, 0.0f, 0.3f, true},
    };
    for (const int64_t jeu : jeux())
    {
        ASSERT_TRUE (corvelle::interne::quatreVoies::imposerJeu (jeu));
        SCOPED_TRACE (hwy::TargetName (jeu));
        for (const Cas& c : cas)
        {
            SCOPED_TRACE (c.nom);
            std::mt19937 gen (5);
            std::uniform_real_distribution<float> u (0.0f, 1.0f);
            Moteur m;
            m.preparer (FS, 512, c.canaux);
            corvelle::test::MoteurSimple ref;
            ref.preparer (FS);
            Reglages r = reglages (-20.0f, c.releaseS, c.filtreHz);
            double phase = 0;
            int avecCle = 0, glissements = 0;
            for (int bloc = 0; bloc < 240; ++bloc)
            {
                if (bloc % 30 == 10)
                {
                    r.thresholdDb = -30.0f + 30.0f * u (gen);
                    r.ratio = u (gen) < 0.5f ? 2.0f : 10.0f;
                    r.makeUpDb = 6.0f * u (gen);
                    r.mixPct = 50.0f + 50.0f * u (gen);
                }
                const int n = 1 + (int)(u (gen) * 600);
                const float niveau = std::pow (10.0f, (-40 + 40 * u (gen)) / 20);
                const float niveauCle = c.gainCle * std::pow (10.0f, (-40 + 40 * u (gen)) / 20);
                std::vector<float> a ((size_t)n), b ((size_t)n), k0 ((size_t)n), k1 ((size_t)n);
                for (int i = 0; i < n; ++i)
                {
                    phase += 2 * M_PI * 70 / FS;
                    a[(size_t)i] = niveau * (float)std::sin (phase * 3.1);
                    b[(size_t)i] = 0.7f * niveau * (float)std::sin (phase * 4.3);
                    k0[(size_t)i] = niveauCle * (float)std::sin (phase) + niveauCle * 0.3f * (u (gen) - 0.5f);
                    k1[(size_t)i] = 0.6f * niveauCle * (float)std::sin (phase * 1.5);
                }
                if (bloc % 37 == 20 && c.gainCle > 0.0f) // a non-finite key sample now and then
                    (bloc % 2 == 0 ? k0 : k1)[(size_t)(u (gen) * (float)(n - 1))] =
                        bloc % 3 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
                const bool cle = ! c.intermittente || (bloc / 17) % 2 == 0;
                avecCle += cle;
                glissements += m.lisseEnCours() || bloc % 30 == 10;
                auto a2 = a, b2 = b;
                float* p1[2] = {a.data(), b.data()};
                float* p2[2] = {a2.data(), b2.data()};
                const float* pc[2] = {k0.data(), k1.data()};
                m.traiter (p1, c.canaux, n, r, cle ? Cle{pc, c.canauxCle} : Cle{});
                ref.traiter (p2, c.canaux, n, r, cle ? pc : nullptr, c.canauxCle);
                ASSERT_EQ (m.reductionDb.load(), ref.reduction) << "block " << bloc;
                ASSERT_EQ (0, std::memcmp (a.data(), a2.data(), sizeof (float) * (size_t)n)) << "block " << bloc;
                ASSERT_EQ (0, std::memcmp (b.data(), b2.data(), sizeof (float) * (size_t)n)) << "block " << bloc;
            }
            EXPECT_GT (avecCle, 100);
            EXPECT_GT (glissements, 8);
        }
    }
    corvelle::interne::quatreVoies::imposerJeu (0);
}

// A loud key ducks a quiet input that alone would pass untouched, by the
// curve's reduction of the key's level; the input peak reported is still the
// input's.
TEST (Cle, UneCleForteFaitBaisserUneEntreeFaible)
{
    for (const int canauxCle : {1, 2})
    {
        SCOPED_TRACE (canauxCle);
        Moteur m;
        m.preparer (FS, 480, 2);
        const Reglages r = reglages (-20.0f, 0.1f, 0.0f);
        std::vector<float> g (480), d (480), k0 (480, 0.5f), k1 (480, canauxCle == 2 ? -0.25f : 0.0f);
        const float* pc[2] = {k0.data(), k1.data()};
        for (int b = 0; b < 100; ++b)
        {
            std::fill (g.begin(), g.end(), 0.01f);
            std::fill (d.begin(), d.end(), -0.01f);
            float* p[2] = {g.data(), d.data()};
            m.traiter (p, 2, 480, r, Cle{pc, canauxCle});
        }
        // 0.5 is 6.02 dB below full scale, 13.98 dB over the threshold: 3/4 of it at 4:1.
        const double attendu = 0.75 * (20.0 * std::log10 (0.5) + 20.0);
        EXPECT_NEAR (m.reductionDb.load(), attendu, 0.01);
        EXPECT_NEAR (20.0 * std::log10 (0.01 / g.back()), attendu, 0.01);
        EXPECT_EQ (g.back(), -d.back());
        EXPECT_EQ (m.creteEntree, 0.01f);

        // The same input without the key is not compressed at all.
        Moteur seul;
        seul.preparer (FS, 480, 2);
        std::fill (g.begin(), g.end(), 0.01f);
        float* p[2] = {g.data(), d.data()};
        seul.traiter (p, 2, 480, r);
        EXPECT_EQ (seul.reductionDb.load(), 0.0f);
        EXPECT_EQ (g.back(), 0.01f);
    }
}

// A silent key leaves a loud input as it is, bit for bit, after the
// compression the input itself had caused has released.
TEST (Cle, UneCleMuetteNeComprimePas)
{
    Moteur m;
    m.preparer (FS, 256, 2);
    const Reglages r = reglages (-30.0f, 0.1f, 90.0f);
    std::vector<float> g (256), d (256), k (256, 0.0f);
    const float* pc[1] = {k.data()};
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> u (-0.9f, 0.9f);
    for (int b = 0; b < 400; ++b)
    {
        for (size_t i = 0; i < g.size(); ++i)
        {
            g[i] = u (gen);
            d[i] = u (gen);
        }
        const auto g0 = g, d0 = d;
        float* p[2] = {g.data(), d.data()};
        // The input alone first, then the silent key.
        m.traiter (p, 2, 256, r, b < 20 ? Cle{} : Cle{pc, 1});
        if (b == 19)
        {
            EXPECT_GT (m.reductionDb.load(), 10.0f);
        }
        if (b >= 380) // the release has run its course
        {
            ASSERT_EQ (m.reductionDb.load(), 0.0f) << "block " << b;
            ASSERT_EQ (g, g0) << "block " << b;
            ASSERT_EQ (d, d0) << "block " << b;
        }
    }
}

// A key with no channels, or a missing channel pointer, is no key: the block
// comes out as without one, bit for bit.
TEST (Cle, CleAbsenteCommeSansCle)
{
    std::vector<float> k (300, 0.9f);
    const float* unSeul[2] = {k.data(), nullptr};
    const float* aucun[1] = {nullptr};
    const Cle absentes[] = {Cle{}, Cle{unSeul, 0}, Cle{aucun, 1}, Cle{unSeul, 2}, Cle{nullptr, 2}};
    for (const Cle& cle : absentes)
    {
        Moteur avec, sans;
        avec.preparer (FS, 300, 2);
        sans.preparer (FS, 300, 2);
        std::mt19937 gen (9);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        for (int b = 0; b < 20; ++b)
        {
            const Reglages r = reglages (b < 10 ? -24.0f : -12.0f, 0.0f, b % 2 == 0 ? 0.0f : 90.0f);
            std::vector<float> g (300), d (300);
            for (size_t i = 0; i < g.size(); ++i)
            {
                g[i] = u (gen);
                d[i] = u (gen);
            }
            auto g2 = g, d2 = d;
            float* p1[2] = {g.data(), d.data()};
            float* p2[2] = {g2.data(), d2.data()};
            avec.traiter (p1, 2, 300, r, cle);
            sans.traiter (p2, 2, 300, r);
            ASSERT_EQ (g, g2) << "block " << b;
            ASSERT_EQ (d, d2) << "block " << b;
            ASSERT_EQ (avec.reductionDb.load(), sans.reductionDb.load());
        }
        EXPECT_GT (avec.reductionDb.load(), 1.0f);
    }
}
