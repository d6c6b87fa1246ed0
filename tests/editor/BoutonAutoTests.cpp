// The Auto button: its labels, the operation each click calls, and its looks.

#include "Essai.h"

#include <atomic>
#include <thread>

using corvelle::utf8;
using corvelle::test::Fenetre;
using tormise::autoreglage::Auto;

namespace
{
const juce::String ecouteN (int n)
{
    // The literal is split after the accented capital because a hex escape swallows the hex digits
    // that follow it, and the C of the next word is one.
    return utf8 ("\xc3\x89"
                 "COUTE\xe2\x80\xa6 ") +
           juce::String (n) + " s";
}

// A click on the button at (x, y), pressed and released there.
void cliquer (CorvelleEditor::BoutonAuto& b, float x = 72.0f, float y = 15.0f)
{
    // The default point is the centre of the 144 by 30 button. Press and release share it, so the
    // release lands inside, which a click needs in order to count.
    const juce::Point<float> ici (x, y);
    b.mouseDown (corvelle::test::souris (b, ici, ici));
    b.mouseUp (corvelle::test::souris (b, ici, ici));
}

// Plays sounding blocks into the processor until the capture is full.
void remplirCapture (CorvelleProcessor& p)
{
    auto bloc = corvelle::test::bruit (2, 512, 0.3f, 5);
    juce::MidiBuffer midi;
    // The loop has no other exit: it relies on processBlock advancing ecrits, so the controller
    // has to be listening before this is called. With a capacity of 0 it would end at once.
    while (p.autoReglage.ecrits() < p.autoReglage.capacite())
    {
        // processBlock works in place, so each pass plays a fresh copy and the level fed to the
        // capture stays the same.
        auto copie = bloc;
        p.processBlock (copie, midi);
    }
}
} // namespace

TEST (BoutonAuto, libelles)
{
    const int cap = 288000; // six seconds at 48 kHz
    struct Cas
    {
        int etat, ecrits, capacite;
        juce::String libelle;
    };
    // The count-down shows the time left, rounded up: at 100000 samples 188000 remain, 3.9 s,
    // shown as 4, and a single missing sample still shows 1. Nothing written yet asks for playback
    // instead of showing 6 s, and a capacity of 0 gives that same text. A full capture already
    // reads as computing although the state is still ecoute.
    for (const auto& c : {
             Cas{Auto::repos, 0, cap, "AUTO"},
             Cas{Auto::echec, 10, cap, "AUTO"},
             Cas{Auto::ecoute, 0, cap, utf8 ("LANCE LA LECTURE\xe2\x80\xa6")},
             Cas{Auto::ecoute, 0, 0, utf8 ("LANCE LA LECTURE\xe2\x80\xa6")}, // not sized
             Cas{Auto::ecoute, 1, cap, ecouteN (6)},
             Cas{Auto::ecoute, 48000, cap, ecouteN (5)},
             Cas{Auto::ecoute, 100000, cap, ecouteN (4)},
             Cas{Auto::ecoute, 150000, cap, ecouteN (3)},
             Cas{Auto::ecoute, cap - 1, cap, ecouteN (1)},
             Cas{Auto::ecoute, cap, cap, utf8 ("CALCUL\xe2\x80\xa6")},
             Cas{Auto::calcul, cap, cap, utf8 ("CALCUL\xe2\x80\xa6")},
             Cas{Auto::applique, 0, cap, "ANNULER L'AUTO"},
         })
        EXPECT_EQ (CorvelleEditor::BoutonAuto::libellePour (c.etat, c.ecrits, c.capacite), c.libelle)
            << c.etat << " " << c.ecrits;
}

TEST (BoutonAuto, chaqueEtatAppelleSonOperation)
{
    Fenetre f;
    auto& p = *f.processeur;
    auto& b = f.essai.boutonAuto();
    auto& controleur = p.autoReglage;

    // An analysis that waits to be released, so that the computing state lasts.
    std::atomic<bool> libre{false};
    controleur.analyse = [&libre] (const juce::AudioBuffer<float>&, double)
    {
        while (! libre.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        tormise::autoreglage::Resultat r;
        // The value differs from the default of -10 dB, so the checks below can tell applied
        // settings from restored ones.
        r.consignes = {{"threshold", -20.0f}};
        r.texte = "fait";
        return r;
    };
    double maintenant = 0.0;
    // The controller reads this variable as its time in milliseconds, so the test can jump past
    // the silence limit without waiting.
    controleur.horloge = [&maintenant] { return maintenant; };

    EXPECT_EQ (b.libelle, "AUTO");

    // repos: starts listening.
    cliquer (b);
    EXPECT_EQ (controleur.etat(), Auto::ecoute);
    // No suivre() is needed after a click: the button refreshes its own label. It is needed below,
    // where the state moves without a click.
    EXPECT_EQ (b.libelle, utf8 ("LANCE LA LECTURE\xe2\x80\xa6"));
    EXPECT_FALSE (b.appui);

    // ecoute: stops.
    cliquer (b);
    EXPECT_EQ (controleur.etat(), Auto::repos);
    EXPECT_EQ (controleur.message(), utf8 ("Auto arr\xc3\xaat\xc3\xa9."));
    EXPECT_EQ (b.libelle, "AUTO");

    // echec: starts again (here after 25 s of silence).
    cliquer (b);
    // 26 s is past the 25 s limit. Moving the clock changes nothing by itself; the controller
    // notices on its next timer callback, called by hand here.
    maintenant += 26000.0;
    controleur.timerCallback();
    ASSERT_EQ (controleur.etat(), Auto::echec);
    cliquer (b);
    EXPECT_EQ (controleur.etat(), Auto::ecoute);

    // ecoute with sound: the count-down, then computing.
    remplirCapture (p);
    // The capture is full but the controller has not ticked yet, so it is still in ecoute; the
    // label comes from the sample count alone. The timerCallback below makes the actual move to
    // calcul.
    b.suivre();
    EXPECT_EQ (b.libelle, utf8 ("CALCUL\xe2\x80\xa6"));
    controleur.timerCallback();
    ASSERT_EQ (controleur.etat(), Auto::calcul);

    // calcul: a click does nothing.
    cliquer (b);
    EXPECT_EQ (controleur.etat(), Auto::calcul);
    EXPECT_EQ (b.libelle, utf8 ("CALCUL\xe2\x80\xa6"));

    // Until this store the analysis keeps spinning on its thread, which is what guaranteed that
    // the click above met the calcul state.
    libre.store (true);
    // The worker finishes in its own time and its result is taken up by a timer callback, so the
    // test alternates short sleeps and callbacks. The 500 turns bound the wait to roughly a second
    // or more, so a stuck analysis fails the ASSERT below rather than hanging here.
    for (int i = 0; i < 500 && controleur.etat() == Auto::calcul; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        controleur.timerCallback();
    }
    ASSERT_EQ (controleur.etat(), Auto::applique);
    EXPECT_FLOAT_EQ (p.parametres.getRawParameterValue ("threshold")->load(), -20.0f);
    b.suivre();
    EXPECT_EQ (b.libelle, "ANNULER L'AUTO");

    // applique: puts the previous settings back.
    cliquer (b);
    EXPECT_EQ (controleur.etat(), Auto::repos);
    // -10 dB is the value from before the analysis, so the undo brings back the earlier setting,
    // not merely the message.
    EXPECT_FLOAT_EQ (p.parametres.getRawParameterValue ("threshold")->load(), -10.0f);
    EXPECT_EQ (controleur.message(), utf8 ("R\xc3\xa9glages d'avant l'Auto remis."));
    EXPECT_EQ (b.libelle, "AUTO");
}

TEST (BoutonAuto, pasPretEchoueAvecSaRaison)
{
    corvelle::test::assurerJuce();
    CorvelleGreffon p; // never prepared: no capture buffer
    // Declared after the processor so that it is destroyed first: a JUCE editor must not outlive
    // its processor.
    std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditor());
    EssaiEditeur essai{*static_cast<CorvelleEditor*> (e.get())};
    // With the timer stopped, the message can reach the editor only through the explicit tic
    // below.
    essai.arreterTimer();
    cliquer (essai.boutonAuto());
    EXPECT_EQ (p.autoReglage.etat(), Auto::echec);
    EXPECT_EQ (p.autoReglage.message(), utf8 ("Auto : le plugin n'est pas encore pr\xc3\xaat : relance la lecture."));
    EXPECT_EQ (essai.boutonAuto().libelle, "AUTO");

    // The editor's tick copies the message for the status line.
    essai.tic (essai.dernierTic() + 33.0);
    EXPECT_EQ (essai.messageAuto(), p.autoReglage.message());
}

TEST (BoutonAuto, relacherDehorsNeFaitRien)
{
    Fenetre f;
    auto& b = f.essai.boutonAuto();
    const juce::Point<float> dedans (72.0f, 15.0f);
    b.mouseDown (corvelle::test::souris (b, dedans, dedans));
    EXPECT_TRUE (b.appui);
    // One point lies beyond each of the right, bottom and left edges. y = 30 is the tightest: the
    // height is 30, so the last row inside is 29.
    for (auto dehors : {juce::Point<float> (150.0f, 15.0f), {72.0f, 30.0f}, {-1.0f, 10.0f}})
    {
        b.mouseUp (corvelle::test::souris (b, dehors, dedans, 1, true));
        EXPECT_FALSE (b.appui);
        EXPECT_EQ (f.processeur->autoReglage.etat(), Auto::repos);
    }
}

TEST (BoutonAuto, imagesDeReference)
{
    Fenetre f;
    auto& b = f.essai.boutonAuto();
    // The size matters to the other tests too: it makes (72, 15) the centre and (72, 30) already
    // outside.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (778, 325, 144, 30));
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    struct Aspect
    {
        const char* nom;
        int etat;
        juce::String libelle;
        float progression;
        bool survol, appui;
    };
    // The looks are set directly on the button while the controller stays in repos, so no audio or
    // analysis is needed. The values remain plausible together: 55 % of a six-second capture
    // leaves 2.7 s, hence the label with 3.
    for (const auto& a : {
             Aspect{"auto_repos", Auto::repos, "AUTO", 0.0f, false, false},
             Aspect{"auto_survol", Auto::repos, "AUTO", 0.0f, true, false},
             Aspect{"auto_appui", Auto::repos, "AUTO", 0.0f, true, true},
             Aspect{"auto_attente", Auto::ecoute, utf8 ("LANCE LA LECTURE\xe2\x80\xa6"), 0.0f, false, false},
             Aspect{"auto_ecoute", Auto::ecoute, ecouteN (3), 0.55f, true, false},
             Aspect{"auto_calcul", Auto::calcul, utf8 ("CALCUL\xe2\x80\xa6"), 0.0f, false, false},
             Aspect{"auto_applique", Auto::applique, "ANNULER L'AUTO", 0.0f, false, false},
         })
    {
        b.etatAffiche = a.etat;
        b.libelle = a.libelle;
        b.progression = a.progression;
        b.survol = a.survol;
        b.appui = a.appui;
        EXPECT_TRUE (corvelle::test::conformeAuModele (corvelle::test::rendu (b), a.nom, 0.1));
    }
}
