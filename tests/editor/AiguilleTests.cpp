// The needles' follower: a 100 ms one-pole, capped at 0.2 s per tick, snapping to 0.

#include "Essai.h"

#include <cmath>

using corvelle::suivreAiguille;
using corvelle::test::Fenetre;

TEST (Aiguille, suiveurPur)
{
    struct Cas
    {
        float affichee, cible;
        double dt;
        float attendu;
    };
    const float un33 = 10.0f * (1.0f - std::exp (-0.33f));
    for (const auto& c : {
             Cas{0, 10, 0.033, un33},                         // about 2.8 dB after one tick
             Cas{0, 10, 1.0, 10.0f * (1 - std::exp (-2.0f))}, // a 1 s tick moves 86.5 %
             Cas{0, 10, 0.2, 10.0f * (1 - std::exp (-2.0f))}, // ... exactly as far as 0.2 s
             Cas{4, 10, -0.5, 4},                             // a backwards clock moves nothing
             Cas{10, 0, 0.033, 10.0f * std::exp (-0.33f)},    // falls on the same curve
             Cas{0.011f, 0, 0.033, 0},                        // below 0.01 dB snaps to 0
             Cas{0.02f, 0, 0.033, 0.02f * std::exp (-0.33f)},
         })
        EXPECT_NEAR (suivreAiguille (c.affichee, c.cible, c.dt), c.attendu, 1e-4f) << c.affichee << " " << c.dt;
    EXPECT_NEAR (un33, 2.81f, 0.01f);
}

TEST (Aiguille, reponseALEchelonParLeTimer)
{
    Fenetre f;
    auto& e = f.essai;
    f.processeur->moteur.reductionDb.store (10.0f);
    double t = 1000.0;
    e.dernierTic() = t;

    e.tic (t += 33.0);
    EXPECT_NEAR (e.reductionAffichee(), 2.81f, 0.01f);
    e.tic (t += 33.0);
    e.tic (t += 34.0);
    EXPECT_NEAR (e.reductionAffichee(), 6.32f, 0.01f); // after 100 ms

    const float avant = e.reductionAffichee();
    e.tic (t - 50.0); // the clock went backwards
    EXPECT_EQ (e.reductionAffichee(), avant);

    int tics = 0;
    for (t -= 50.0; std::abs (e.reductionAffichee() - 10.0f) > 0.1f && tics < 100; ++tics)
        e.tic (t += 33.0);
    EXPECT_NEAR ((tics + 3) * 0.033, 0.47, 0.04); // within 0.1 dB after about 0.47 s

    f.processeur->moteur.reductionDb.store (0.0f);
    for (int i = 0; i < 100 && e.reductionAffichee() > 0.0f; ++i)
        e.tic (t += 33.0);
    EXPECT_EQ (e.reductionAffichee(), 0.0f); // snapped to exactly 0
}
