#include "Interne.h"
#include "Moteur.h"
#include "MoteurReference.h"
#include "QuatreVoies.h"
#include "VoiesHighway-inl.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using corvelle::Moteur;
using corvelle::Reglages;

namespace
{
constexpr double FS = 48000.0;

struct Stereo
{
    std::vector<float> g, d;
    explicit Stereo (int n, float v = 0.0f)
        : g ((size_t)n, v)
        , d ((size_t)n, v)
    {
    }
    float* const* canaux()
    {
        ptr[0] = g.data();
        ptr[1] = d.data();
        return ptr;
    }
    float* ptr[2]{};
};

Moteur& pret (Moteur& m, double fs = FS)
{
    m.preparer (fs, 512, 2);
    return m;
}

Reglages bus (float seuil, float ratio = 4.0f)
{
    Reglages r;
    r.thresholdDb = seuil;
    r.ratio = ratio;
    r.attackMs = 0.1f;
    r.releaseS = 0.1f;
    r.makeUpDb = 0.0f;
    r.mixPct = 100.0f;
    r.scHpfHz = 0.0f;
    return r;
}

// Runs `secondes` of a constant level through the engine (both channels).
void dc (Moteur& m, float niveau, double secondes, const Reglages& r)
{
    const int n = 480;
    for (int k = 0; k < (int)(secondes * FS / n); ++k)
    {
        Stereo s (n, niveau);
        m.traiter (s.canaux(), 2, n, r);
    }
}

float dbVersLin (double db)
{
    return (float)std::pow (10.0, db / 20.0);
}

// One double at a time, in the instruction set the tests are built for.
using Un = corvelle::vec::HWY_NAMESPACE::Un;

// The instruction sets compiled in that this processor runs, best first.
std::vector<int64_t> jeux()
{
    int64_t j[8];
    const int n = corvelle::interne::quatreVoies::jeux (j, 8);
    return std::vector<int64_t> (j, j + n);
}
} // namespace

// The sets the engine finds on this processor, best first, are those named in
// CORVELLE_JEUX_ATTENDUS (Highway's names, separated by spaces) when it is set:
// the runs on emulated processors say which sets they must see, so that the
// AVX2 unit does run on one without AVX-512, and only the baseline on one
// without SSE4.
TEST (Aiguillage, JeuxAttendus)
{
    const char* attendus = std::getenv ("CORVELLE_JEUX_ATTENDUS");
    if (attendus == nullptr)
        GTEST_SKIP() << "CORVELLE_JEUX_ATTENDUS is not set";
    std::string trouves;
    for (const int64_t j : jeux())
        trouves += (trouves.empty() ? "" : " ") + std::string (hwy::TargetName (j));
    EXPECT_EQ (std::string (attendus), trouves);
}

TEST (CourbeStatique, PenteEtGenou)
{
    struct Cas
    {
        double x, s, K, attendu;
    };
    const Cas cas[] = {
        {-10.0, 0.75, 4.0, 0.0},                // below the knee
        {-2.0, 0.75, 4.0, 0.0},                 // lower edge of the knee
        {0.0, 0.75, 4.0, 0.75 * 4.0 / 8.0},     // middle of the knee: s·(K/2)²/(2K)
        {2.0, 0.75, 4.0, 1.5},                  // upper edge: s·x
        {10.0, 0.5, 6.0, 5.0},                  // 2:1 above its 6 dB knee
        {1.0, 0.9, 3.0, 0.9 * 2.5 * 2.5 / 6.0}, // 10:1 inside its 3 dB knee
        {1000.0, 0.9, 3.0, 120.0},              // capped
    };
    for (const auto& c : cas)
    {
        // x dB above a threshold of -20 dB: the same through dessus and reduction.
        const corvelle::interne::CourbeDe<Un> courbe (-20.0, c.s, c.K);
        EXPECT_NEAR (Un::premier (courbe.dessus (Un::val (c.x))), c.attendu, 1e-12) << "x=" << c.x;
        EXPECT_NEAR (Un::premier (courbe.reduction (Un::val (c.x - 20.0))), c.attendu, 1e-12) << "x=" << c.x;
    }
}

TEST (Reglages, CransEtBornes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Cas
    {
        Reglages r;
        double seuil;
        int ratio, attack, release, hpf;
        double makeUp, mix;
    };
    auto r = [] (float t, float ra, float at, float re, float mu, float mx, float hp)
    { return Reglages{t, ra, at, re, mu, mx, hp}; };
    const int AUTO = corvelle::ReglagesNets::RELEASE_AUTO;
    const Cas cas[] = {
        {r (-10, 3.0f, 2.0f, 0.45f, 0, 100, 39.9f), -10, 1, 3, 2, -1, 0, 1}, // 3 → 4:1, 2 ms → 3 ms, 0.45 s → 0.6 s
        {r (-40, 7.0f, 0, 0, -3, -5, 40), -30, 2, 4, AUTO, 0, 0, 0},         // 7 → 10:1; 0 → defaults; 40 Hz → 60
        {r (10, 0, -1, -1, 30, 150, 120), 6, 1, 4, AUTO, 2, 20, 1},          // 120 Hz → 150
        {r (nan, nan, nan, nan, nan, nan, nan), 0, 1, 4, AUTO, -1, 0, 1},    // NaN defaults
        {r (-inf, inf, inf, inf, inf, 50, inf), -30, 2, 5, 3, 2, 20, 0.5},   // huge values snap to the top step
        {r (0, 2.83f, 0.1f, 1.2f, 0.05f, 0, 60), 0, 1, 0, 3, 0, 0.05f, 0},   // just above the geometric mean of 2 and 4
    };
    for (size_t i = 0; i < std::size (cas); ++i)
    {
        const auto& c = cas[i];
        const auto n = corvelle::nettoyer (c.r);
        EXPECT_EQ (n.thresholdDb, c.seuil) << i;
        EXPECT_EQ (n.ratioIndex, c.ratio) << i;
        EXPECT_EQ (n.attackIndex, c.attack) << i;
        EXPECT_EQ (n.releaseIndex, c.release) << i;
        EXPECT_EQ (n.hpfIndex, c.hpf) << i;
        EXPECT_NEAR (n.makeUpDb, c.makeUp, 1e-6) << i;
        EXPECT_NEAR (n.mix, c.mix, 1e-12) << i;
    }
    // A tie goes to the smaller step: exactly between 2 and 8 in the log sense is 4.
    const float steps[] = {2.0f, 8.0f};
    EXPECT_EQ (corvelle::crantLePlusProche (4.0, steps, 2), 0);
}

TEST (Moteur, ReductionEnRegimePermanent)
{
    struct Cas
    {
        float ratio;
        double dessus, attendu;
    };
    // DC 10 dB over the threshold at 4:1 settles at 7.5 dB; at the threshold, inside
    // the 4 dB knee, at 0.75·2²/8; 2:1 and 10:1 above their knees.
    const Cas cas[] = {{4, 10, 7.5}, {4, 0, 0.375}, {2, 10, 5}, {10, 10, 9}, {4, -5, 0}};
    for (const auto& c : cas)
    {
        Moteur m;
        pret (m);
        dc (m, dbVersLin (-20 + c.dessus), 2.0, bus (-20, c.ratio));
        EXPECT_NEAR (m.reductionDb.load(), c.attendu, 2e-3) << c.ratio << ":1, " << c.dessus << " dB over";
    }
}

TEST (Moteur, SansPreparerNiBlocVideRienNeBouge)
{
    Moteur m;
    Stereo s (64, 0.9f);
    m.traiter (s.canaux(), 2, 64, bus (-30));
    EXPECT_EQ (s.g[10], 0.9f);
    pret (m);
    m.traiter (s.canaux(), 2, 0, bus (-30));
    float* nul[2] = {s.g.data(), nullptr};
    m.traiter (nul, 2, 64, bus (-30));
    m.traiter (nullptr, 2, 64, bus (-30));
    EXPECT_EQ (s.g[10], 0.9f);
    EXPECT_EQ (m.reductionDb.load(), 0.0f);
}

TEST (Moteur, CanauxMonoStereoEtTrois)
{
    // Mono: the second pointer is ignored, even if null.
    {
        Moteur m;
        pret (m);
        std::vector<float> a (256, 0.5f);
        float* ch[2] = {a.data(), nullptr};
        m.traiter (ch, 1, 256, bus (-30));
        EXPECT_LT (a[255], 0.5f);
    }
    // Three channels: the third is never touched; a peak on the left alone reduces both.
    {
        Moteur m;
        pret (m);
        std::vector<float> g (256, 0.5f), d (256, 0.01f), t (256, 0.5f);
        float* ch[3] = {g.data(), d.data(), t.data()};
        m.traiter (ch, 3, 256, bus (-30));
        EXPECT_EQ (t[255], 0.5f);
        EXPECT_LT (g[255], 0.5f);
        EXPECT_FLOAT_EQ (d[255] / 0.01f, g[255] / 0.5f); // one gain for both channels
    }
}

TEST (Moteur, PremierBlocImmediatPuisLissage)
{
    Moteur m;
    pret (m);
    Stereo s (8, 0.0f);
    m.traiter (s.canaux(), 2, 8, bus (-20));
    EXPECT_EQ (m.courbeCourante().thresholdDb, -20.0); // first block: at once
    EXPECT_FALSE (m.lisseEnCours());

    m.traiter (s.canaux(), 2, 1, bus (-10));
    EXPECT_TRUE (m.lisseEnCours());
    const double c = 1.0 - std::exp (-1.0 / (0.005 * FS));
    EXPECT_NEAR (m.courbeCourante().thresholdDb, -20.0 + 10.0 * c, 1e-12);

    Stereo long_ (4800, 0.0f);
    m.traiter (long_.canaux(), 2, 4800, bus (-10));
    EXPECT_EQ (m.courbeCourante().thresholdDb, -10.0); // snapped to the target
    EXPECT_FALSE (m.lisseEnCours());
}

TEST (Moteur, MixZeroIdentiqueAuBitPres)
{
    Moteur m;
    pret (m);
    auto r = bus (-30);
    r.mixPct = 0;
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    Stereo s (1024);
    for (int i = 0; i < 1024; ++i)
        s.g[(size_t)i] = s.d[(size_t)i] = u (gen);
    const auto avant = s.g;
    m.traiter (s.canaux(), 2, 1024, r);
    EXPECT_EQ (s.g, avant);
    EXPECT_GT (m.reductionDb.load(), 0.0f); // the detector still ran

    // From 100 % to 0 the mix glides (output written) and then stops writing.
    Moteur m2;
    pret (m2);
    Stereo a (256, 0.5f);
    m2.traiter (a.canaux(), 2, 256, bus (-30));
    Stereo b (4800, 0.5f);
    m2.traiter (b.canaux(), 2, 4800, r);
    EXPECT_NE (b.g[10], 0.5f);
    EXPECT_FLOAT_EQ (b.g[4799], 0.5f);
    Stereo c (64, 0.5f);
    m2.traiter (c.canaux(), 2, 64, r);
    EXPECT_EQ (c.g[63], 0.5f);
}

TEST (Moteur, GainsDeMakeUpEtDeMix)
{
    struct Cas
    {
        float mix;
        double gain;
    };
    const double g6 = std::pow (10.0, 6.0 / 20.0);
    const Cas cas[] = {{100, g6}, {50, 0.5 * g6 + 0.5}, {0, 1.0}};
    for (const auto& c : cas)
    {
        Moteur m;
        pret (m);
        auto r = bus (6);
        r.makeUpDb = 6;
        r.mixPct = c.mix;
        Stereo s (64, 0.01f); // far below the threshold: no compression
        m.traiter (s.canaux(), 2, 64, r);
        EXPECT_NEAR (s.g[63], 0.01 * c.gain, 1e-7) << "mix " << c.mix;
    }
}

TEST (Moteur, ChangementDeReleaseSansRemiseAZero)
{
    Moteur m;
    pret (m);
    auto r = bus (-30);
    r.releaseS = 1.2f;
    dc (m, 0.5f, 0.5, r);
    const float avant = m.reductionDb.load();
    ASSERT_GT (avant, 5.0f);
    r.releaseS = 0; // AUTO
    Stereo s (1, 0.5f);
    m.traiter (s.canaux(), 2, 1, r);
    EXPECT_NEAR (m.reductionDb.load(), avant, 0.1);
    r.releaseS = 0.3f;
    m.traiter (s.canaux(), 2, 1, r);
    EXPECT_NEAR (m.reductionDb.load(), avant, 0.1);
}

TEST (Moteur, EntreeNonFinie)
{
    Moteur m;
    pret (m);
    auto r = bus (-30);
    r.scHpfHz = 90;
    Stereo s (64, 0.5f);
    s.g[3] = std::numeric_limits<float>::quiet_NaN();
    s.d[5] = std::numeric_limits<float>::infinity();
    m.traiter (s.canaux(), 2, 64, r);
    EXPECT_TRUE (std::isnan (s.g[3])); // passes through
    // The filter states made non-finite are cleared; the engine recovers.
    EXPECT_TRUE (std::isfinite (m.etatFiltre (0, 1)));
    EXPECT_TRUE (std::isfinite (m.reductionDb.load()));
    Stereo propre (4800, 0.5f);
    m.traiter (propre.canaux(), 2, 4800, r);
    EXPECT_TRUE (std::isfinite (propre.g[4799]));
    EXPECT_GT (propre.g[4799], 0.0f);
}

TEST (Moteur, FiltreOffNAvancePasSesEtats)
{
    Moteur m;
    pret (m);
    auto r = bus (-30);
    r.scHpfHz = 39.9f;
    Stereo s (64, 0.5f);
    m.traiter (s.canaux(), 2, 64, r);
    EXPECT_EQ (m.etatFiltre (0, 0), 0.0);
    r.scHpfHz = 40;
    m.traiter (s.canaux(), 2, 64, r);
    EXPECT_NE (m.etatFiltre (0, 0), 0.0);
    // A low-frequency-only signal is ignored by the detector once the filter is on.
    Moteur f;
    pret (f);
    r.scHpfHz = 150;
    for (int k = 0; k < 100; ++k)
    {
        Stereo b (480);
        for (int i = 0; i < 480; ++i)
            b.g[(size_t)i] = b.d[(size_t)i] = 0.05f * (float)std::sin (2 * M_PI * 20 * (k * 480 + i) / FS);
        f.traiter (b.canaux(), 2, 480, r);
    }
    EXPECT_LT (f.reductionDb.load(), 0.5f);
}

// The shipped engine against the plain one, bit for bit, in every instruction
// set compiled in that this processor runs: random signals, levels, silences
// and settings that change every few blocks (so the curve glides), mono and
// stereo, odd block sizes, non-finite samples.
TEST (Moteur, AccordAvecLeMoteurSimple)
{
    for (const int64_t jeu : jeux())
    {
        ASSERT_TRUE (corvelle::interne::quatreVoies::imposerJeu (jeu));
        SCOPED_TRACE (hwy::TargetName (jeu));
        std::mt19937 gen (7);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        for (int essai = 0; essai < 12; ++essai)
        {
            const int canaux = essai % 3 == 0 ? 1 : 2;
            const double fs = essai % 4 == 1 ? 44100.0 : 96000.0 - 48000.0 * (essai % 2);
            Moteur m;
            m.preparer (fs, 512, canaux);
            corvelle::test::MoteurSimple ref;
            ref.preparer (fs);
            double phase = 0;
            Reglages r;
            for (int bloc = 0; bloc < 200; ++bloc)
            {
                const int n = 1 + (int)(u (gen) * 700);
                if (bloc % 5 == 0) // most blocks keep the settings, so the fast paths run too
                {
                    const float ratios[] = {2, 4, 10, 0, 3};
                    r = Reglages{-30 + 36 * u (gen),
                                 ratios[(int)(u (gen) * 4.99f)],
                                 0.05f + 40 * u (gen),
                                 -0.2f + 1.6f * u (gen),
                                 u (gen) < 0.7f ? 0.0f : 20 * u (gen),
                                 u (gen) < 0.2f ? 0.0f : 100 * u (gen),
                                 u (gen) < 0.5f ? 0.0f : 200 * u (gen)};
                }
                const float niveau = u (gen) < 0.15f ? 0.0005f : std::pow (10.0f, (-50 + 50 * u (gen)) / 20);
                std::vector<float> a ((size_t)n), b ((size_t)n);
                for (int i = 0; i < n; ++i)
                {
                    phase += 2 * M_PI * 220 / fs;
                    a[(size_t)i] = niveau * (float)std::sin (phase) + niveau * 0.3f * (u (gen) - 0.5f);
                    b[(size_t)i] = 0.7f * niveau * (float)std::sin (phase * 1.5);
                }
                if (bloc % 23 == 7) // now and then a non-finite sample, which must pass through
                    (bloc % 2 == 0 ? a : b)[(size_t)(u (gen) * (float)(n - 1))] =
                        bloc % 3 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
                auto a2 = a, b2 = b;
                float* p1[2] = {a.data(), b.data()};
                float* p2[2] = {a2.data(), b2.data()};
                m.traiter (p1, canaux, n, r);
                ref.traiter (p2, canaux, n, r);
                ASSERT_EQ (m.reductionDb.load(), ref.reduction) << "essai " << essai << " bloc " << bloc;
                ASSERT_EQ (0, std::memcmp (a.data(), a2.data(), sizeof (float) * (size_t)n))
                    << "essai " << essai << " bloc " << bloc;
                ASSERT_EQ (0, std::memcmp (b.data(), b2.data(), sizeof (float) * (size_t)n))
                    << "essai " << essai << " bloc " << bloc;
            }
        }
    }
    corvelle::interne::quatreVoies::imposerJeu (0);
}

// Glides that end inside a block, with and without the side-chain filter, mono
// and stereo, AUTO or not: the samples and the meter as the plain engine's, bit
// for bit, including the blocks after the glide (whose filter and envelopes
// carry on from where the glide left them). Settings change seldom enough here
// for each glide to end; the test checks that many did, inside a block.
TEST (Moteur, FinDeGlissementAccordAvecLeMoteurSimple)
{
    struct Cas
    {
        int canaux;
        float filtreHz, releaseS;
    };
    const Cas cas[] = {{2, 90.0f, 0.0f}, {1, 150.0f, 0.3f}, {2, 0.0f, 0.3f}, {1, 0.0f, 0.0f}};
    for (const int64_t jeu : jeux())
    {
        ASSERT_TRUE (corvelle::interne::quatreVoies::imposerJeu (jeu));
        SCOPED_TRACE (hwy::TargetName (jeu));
        for (const Cas& c : cas)
        {
            SCOPED_TRACE (c.filtreHz);
            SCOPED_TRACE (c.canaux);
            std::mt19937 gen (11);
            std::uniform_real_distribution<float> u (0.0f, 1.0f);
            Moteur m;
            m.preparer (FS, 512, c.canaux);
            corvelle::test::MoteurSimple ref;
            ref.preparer (FS);
            Reglages r = bus (-20.0f);
            r.attackMs = 3.0f;
            r.releaseS = c.releaseS;
            r.scHpfHz = c.filtreHz;
            int finsDansUnBloc = 0;
            double phase = 0;
            for (int bloc = 0; bloc < 400; ++bloc)
            {
                if (bloc % 40 == 10)
                {
                    r.thresholdDb = -30.0f + 30.0f * u (gen);
                    r.ratio = u (gen) < 0.5f ? 2.0f : 10.0f;
                    r.makeUpDb = 6.0f * u (gen);
                    r.mixPct = 50.0f + 50.0f * u (gen);
                }
                const int n = 1 + (int)(u (gen) * 300);
                const float niveau = std::pow (10.0f, (-40 + 40 * u (gen)) / 20);
                std::vector<float> a ((size_t)n), b ((size_t)n);
                for (int i = 0; i < n; ++i)
                {
                    phase += 2 * M_PI * 70 / FS;
                    a[(size_t)i] = niveau * (float)std::sin (phase) + niveau * 0.3f * (u (gen) - 0.5f);
                    b[(size_t)i] = 0.7f * niveau * (float)std::sin (phase * 1.5);
                }
                auto a2 = a, b2 = b;
                float* p1[2] = {a.data(), b.data()};
                float* p2[2] = {a2.data(), b2.data()};
                const bool glissait = m.lisseEnCours() || bloc % 40 == 10;
                m.traiter (p1, c.canaux, n, r);
                ref.traiter (p2, c.canaux, n, r);
                finsDansUnBloc += glissait && ! m.lisseEnCours() && n > 1;
                ASSERT_EQ (m.reductionDb.load(), ref.reduction) << "bloc " << bloc;
                ASSERT_EQ (0, std::memcmp (a.data(), a2.data(), sizeof (float) * (size_t)n)) << "bloc " << bloc;
                ASSERT_EQ (0, std::memcmp (b.data(), b2.data(), sizeof (float) * (size_t)n)) << "bloc " << bloc;
            }
            EXPECT_GE (finsDansUnBloc, 8);
        }
    }
    corvelle::interne::quatreVoies::imposerJeu (0);
}

// The engine's own logarithm and exponential against the library's over the
// detector's and the gain's ranges and near 1 where ln is smallest.
TEST (Vecteurs, LogarithmeEtExponentielle)
{
    using namespace corvelle::vec;
    using O = HWY_NAMESPACE::Deux;
    std::mt19937_64 gen (11);
    std::uniform_real_distribution<double> u (-7.0, 1.0);
    double pireLog = 0, pireExp = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const double x[2] = {i < 1000 ? 1.0 + (i - 500) * 1e-9 : std::pow (10.0, u (gen)), std::pow (10.0, u (gen))};
        const double y[2] = {-15.0 + 2.5 * (u (gen) + 7.0), -15.0 + 2.5 * (u (gen) + 7.0)}; // -120 .. +20 dB
        double l[2], e[2];
        O::ranger (l, logarithme<O> (O::charger (x)));
        O::ranger (e, exponentielle<O> (O::charger (y)));
        for (int k = 0; k < 2; ++k)
        {
            const double exact = std::log (x[k]);
            const double ulp = std::nextafter (std::abs (exact), INFINITY) - std::abs (exact);
            pireLog = std::max (pireLog, std::abs (l[k] - exact) / ulp);
            pireExp = std::max (pireExp, std::abs (e[k] - std::exp (y[k])) / std::exp (y[k]));
        }
    }
    EXPECT_LE (pireLog, 1.0);
    EXPECT_LT (pireExp, 1e-14);
    double l[2];
    const double unEtInfini[2] = {1.0, INFINITY};
    O::ranger (l, logarithme<O> (O::charger (unEtInfini)));
    EXPECT_EQ (l[0], 0.0);
    EXPECT_GT (l[1], 700.0); // +inf input: far above any threshold
}

// The input peak the engine reports after each block is the largest magnitude of
// that block's input on the channels it compresses, NaN samples passed over, on
// every path: four (or eight) lanes with a remainder, the side-chain filter,
// mono, a gliding curve, blocks too short for a group of eight or four, an
// empty block.
TEST (Moteur, CreteDEntree)
{
    struct Cas
    {
        const char* nom;
        int canaux, bloc;
        float scHpfHz;
    };
    const Cas cas[] = {
        {"four lanes", 2, 512, 0.0f},    {"odd block", 2, 37, 0.0f},  {"side-chain filter", 2, 64, 90.0f},
        {"mono", 1, 33, 0.0f},           {"short block", 2, 3, 0.0f}, {"four to seven samples", 2, 5, 0.0f},
        {"mono, filter", 1, 21, 150.0f},
    };
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (const Cas& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Moteur m;
        m.preparer (FS, 512, c.canaux);
        Reglages r{-20.0f, 4.0f, 10.0f, 0.3f, 0.0f, 100.0f, c.scHpfHz};
        // Loud samples after the block, which the engine must neither read nor write.
        Stereo s (c.bloc + 8, 2.0f);
        for (int b = 0; b < 40; ++b)
        {
            r.thresholdDb = b % 10 == 5 ? -30.0f : -20.0f; // the curve glides now and then
            float attendue = 0.0f;
            const float niveau = b % 7 == 3 ? 0.0f : 0.01f * (float)(b % 9 + 1);
            for (int i = 0; i < c.bloc; ++i)
            {
                s.g[(size_t)i] = niveau * u (gen);
                s.d[(size_t)i] = c.canaux == 2 ? niveau * u (gen) : 5.0f; // a mono engine never reads d
                attendue = std::max ({attendue, std::abs (s.g[(size_t)i]), c.canaux == 2 ? std::abs (s.d[(size_t)i]) : 0.0f});
            }
            if (b % 4 == 1)
            {
                // A NaN on the left beside the block's loudest sample on the right.
                const size_t k = (size_t)(b % c.bloc);
                s.g[k] = std::numeric_limits<float>::quiet_NaN();
                if (c.canaux == 2)
                {
                    s.d[k] = 0.95f;
                    attendue = 0.95f;
                }
                else
                {
                    attendue = 0.0f;
                    for (int i = 0; i < c.bloc; ++i)
                        if (! std::isnan (s.g[(size_t)i]))
                            attendue = std::max (attendue, std::abs (s.g[(size_t)i]));
                }
            }
            m.traiter (s.canaux(), c.canaux, c.bloc, r);
            ASSERT_EQ (attendue, m.creteEntree) << "block " << b;
            for (size_t i = (size_t)c.bloc; i < s.g.size(); ++i)
                ASSERT_TRUE (s.g[i] == 2.0f && s.d[i] == 2.0f) << "block " << b << ", sample " << i;
        }
        m.traiter (s.canaux(), c.canaux, 0, r);
        EXPECT_EQ (0.0f, m.creteEntree);
    }
}
