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

// The status line follows the needles: its text is the live reduction after
// a few ticks, also in a window opened again on the same instance, and the
// line as painted changes with it.
TEST (Aiguille, statutSuitLesAiguilles)
{
    Fenetre f;
    auto& e = f.essai;
    auto ticsJusquA = [] (EssaiEditeur& essai, float cible)
    {
        double t = essai.dernierTic();
        for (int i = 0; i < 100 && std::abs (essai.reductionAffichee() - cible) > 0.01f; ++i)
            essai.tic (t += 33.0);
    };
    const auto zone = e.zoneStatut();
    const auto avant = corvelle::test::rendu (e.contenu(), 1.0f).getClippedImage (zone);
    EXPECT_TRUE (e.statutAffiche().startsWith (juce::String::fromUTF8 ("R\xc3\xa9"
                                                                       "duction 0 dB")))
        << e.statutAffiche();

    f.processeur->moteur.reductionDb.store (3.5f);
    ticsJusquA (e, 3.5f);
    const auto moins = juce::String::fromUTF8 ("\xe2\x88\x92");
    EXPECT_TRUE (e.statutAffiche().contains (moins + "3,5 dB")) << e.statutAffiche();
    const auto apres = corvelle::test::rendu (e.contenu(), 1.0f).getClippedImage (zone);
    int differents = 0;
    for (int y = 0; y < zone.getHeight(); ++y)
        for (int x = 0; x < zone.getWidth(); ++x)
            differents += avant.getPixelAt (x, y) != apres.getPixelAt (x, y);
    EXPECT_GT (differents, 20);

    // The window closed and opened again while the reduction holds.
    f.editeur.reset();
    f.editeur.reset (static_cast<CorvelleEditor*> (f.processeur->createEditor()));
    EssaiEditeur encore{*f.editeur};
    encore.arreterTimer();
    f.processeur->moteur.reductionDb.store (4.2f);
    ticsJusquA (encore, 4.2f);
    EXPECT_TRUE (encore.statutAffiche().contains (moins + "4,2 dB")) << encore.statutAffiche();
}
