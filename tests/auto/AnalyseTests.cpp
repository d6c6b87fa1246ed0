// The Auto analysis: the guard, the reading of the track name, the threshold
// search and its rounding, the summary text, and agreement with a plain
// one-thread version of the same search.

#include "Reference.h"
#include "auto/Analyse.h"
#include "support/Support.h"

#include <cmath>

namespace
{
using corvelle::test::analyseReference;
using tormise::autoreglage::Resultat;

// JUCE's plain const char* constructor expects ASCII, so expected texts with accents, arrows or
// the long minus sign have to be decoded as UTF-8 here before they are compared.
juce::String u8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// Linear search by id. A missing id is reported as a non-fatal failure, and the NaN then returned
// also fails the caller's comparison, since NaN is neither equal to, near, above nor below
// anything.
float consigne (const Resultat& r, const char* id)
{
    for (const auto& [cle, valeur] : r.consignes)
        if (cle == id)
            return valeur;
    ADD_FAILURE() << "no value for " << id;
    return std::nanf ("");
}

// Noise whose level swells and falls four times a second: loud and quiet
// passages, so that the level windows matter.
juce::AudioBuffer<float> musique (int canaux, double fs, double secondes, float amplitude, int graine)
{
    const int n = (int)(secondes * fs);
    auto b = corvelle::test::bruit (canaux, n, 1.0f, graine);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        // The envelope runs from 0.10 to 1.00 times the amplitude, a 20 dB swing, and the same
        // value scales every channel, so the balance between channels is unchanged.
        const float env = amplitude * (float)(0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t));
        for (int c = 0; c < canaux; ++c)
            b.setSample (c, i, b.getSample (c, i) * env);
    }
    return b;
}

// Decaying hits, eight a second, over a soft bed: something like a drum bus.
juce::AudioBuffer<float> frappes (int canaux, double fs, double secondes, float amplitude)
{
    const int n = (int)(secondes * fs);
    auto b = corvelle::test::bruit (canaux, n, 1.0f, 7);
    // Truncated to whole samples: 6000 at 48 kHz, 2756 at 22.05 kHz. The rate must be at least 8
    // Hz, or the modulo below would divide by zero.
    const int periode = (int)(fs / 8.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = (i % periode) / fs;
        // Each hit starts at 1.05 times the amplitude, is near 0.42 after 30 ms, and has sunk to
        // about 0.07 when the next one starts 125 ms later. The 0.05 term is the bed.
        const float env = amplitude * (float)(0.05 + std::exp (-t / 0.03));
        for (int c = 0; c < canaux; ++c)
            b.setSample (c, i, b.getSample (c, i) * env);
    }
    return b;
}

// Tells whether v lies on a grid of step pas, which must not be zero. The tolerance is a
// thousandth of a step, because a float setting such as -18.3 widened to double is not an exact
// multiple of 0.1.
bool multiple (double v, double pas)
{
    const double k = v / pas;
    return std::abs (k - std::round (k)) < 1e-3;
}

TEST (AutoAnalyse, tooLittleAudioOrNoRateGivesOnlyTheReason)
{
    const auto raison = u8 ("je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto");
    struct Cas
    {
        int canaux, longueur;
        double fs;
    };
    // In order: 0.49 s of audio, no channels, a zero rate, a negative rate, and 22049 samples at
    // 44.1 kHz, one short of the half second.
    for (const Cas c :
         {Cas{2, 23520, 48000.0}, Cas{0, 48000, 48000.0}, Cas{2, 48000, 0.0}, Cas{2, 48000, -1.0}, Cas{1, 22049, 44100.0}})
    {
        // The constructor leaves the samples uninitialised, so the buffer is cleared to keep the
        // cases repeatable.
        juce::AudioBuffer<float> b (c.canaux, c.longueur);
        b.clear();
        const auto r = tormise::autoreglage::calculerAuto (b, c.fs, "Voix");
        EXPECT_EQ (r.erreur, raison) << c.longueur << " " << c.fs;
        EXPECT_TRUE (r.consignes.empty());
        EXPECT_TRUE (r.texte.isEmpty());
    }
    // Exactly half a second is enough.
    const auto r = tormise::autoreglage::calculerAuto (musique (2, 48000.0, 0.5, 0.3f, 1), 48000.0, "Voix");
    EXPECT_TRUE (r.erreur.isEmpty());
    EXPECT_EQ (r.consignes.size(), 7u);
}

TEST (AutoAnalyse, trackNameChoosesStyleAndWord)
{
    struct Cas
    {
        const char* nom;
        bool batterie;
        const char* mot;
    };
    // One recording serves all the names, so any difference in the settings comes from the name
    // alone.
    const auto rec = musique (2, 48000.0, 1.0, 0.5f, 3);
    // Matching ignores case and finds a drum word inside a longer name. An empty or blank name
    // counts as the master, and a name that fits neither group falls back to "bus".
    for (const Cas c :
         {Cas{"Drums", true, "batterie"}, Cas{"BATTERIE", true, "batterie"}, Cas{"OH drm", true, "batterie"},
          Cas{"Kit", true, "batterie"}, Cas{"Stereo Out", false, "master"}, Cas{"Mix", false, "master"},
          Cas{"2-Bus", false, "master"}, Cas{"", false, "master"}, Cas{"   ", false, "master"}, Cas{"Voix", false, "bus"}})
    {
        SCOPED_TRACE (c.nom);
        EXPECT_EQ (tormise::autoreglage::designeBatterie (c.nom), c.batterie);
        EXPECT_EQ (tormise::autoreglage::motPiste (c.nom), c.mot);
        const auto r = tormise::autoreglage::calculerAuto (rec, 48000.0, c.nom);
        // Fatal on purpose: the loop below indexes seven entries.
        ASSERT_EQ (r.consignes.size(), 7u);
        const char* ordre[] = {"threshold", "ratio", "attack", "release", "scHpf", "mix", "makeUp"};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ (r.consignes[i].first, ordre[i]);
        // Ratio and attack are not in physical units: ratio 1 goes with "4:1" in the summary and 0
        // with "2:1", while attack 4 goes with "10 ms".
        EXPECT_EQ (consigne (r, "ratio"), c.batterie ? 1.0f : 0.0f);
        EXPECT_EQ (consigne (r, "attack"), c.batterie ? 4.0f : 5.0f);
        EXPECT_EQ (consigne (r, "release"), 4.0f);
        EXPECT_EQ (consigne (r, "scHpf"), 2.0f);
        EXPECT_EQ (consigne (r, "mix"), 100.0f);
        EXPECT_TRUE (r.texte.startsWith (juce::String ("Colle de ") + c.mot + " : Threshold ")) << r.texte;
        EXPECT_EQ (r.texte.contains ("4:1, Attack 10 ms"), c.batterie) << r.texte;
    }
}

TEST (AutoAnalyse, summaryTextByteForByte)
{
    using tormise::autoreglage::texteResume;
    struct Cas
    {
        const char* nom;
        double seuil, reduction, makeUp;
        const char* attendu;
    };
    // The cases pin the decimal comma, the explicit plus sign, a zero threshold without sign, and
    // a make-up that drops its decimal when whole. They also bracket the warnings: at +6 dB a bus
    // reduction of 2.4 passes and 2.6 warns; at -30 dB 1.4 warns and 1.6 passes. Drums still warn
    // at 3.4, so the lower limit depends on the track's style.
    for (const Cas c :
         {Cas{"Voix", -18.3, 2.04, 2.0, "Colle de bus : Threshold −18,3 dB, 2:1 → 2,0 dB de réduction, Make-Up +2 dB"},
          Cas{"Kick", -18.3, 2.04, 2.0, "Colle de bus : Threshold −18,3 dB, 2:1 → 2,0 dB de réduction, Make-Up +2 dB"},
          Cas{"Drums", -7.1, 3.96, 4.0,
              "Colle de batterie : Threshold −7,1 dB, 4:1, Attack 10 ms → 4,0 dB de réduction, Make-Up +4 dB"},
          Cas{"", 0.0, 2.26, 2.5, "Colle de master : Threshold 0,0 dB, 2:1 → 2,3 dB de réduction, Make-Up +2,5 dB"},
          Cas{"Main", 6.0, 2.4, 2.5, "Colle de master : Threshold +6,0 dB, 2:1 → 2,4 dB de réduction, Make-Up +2,5 dB"},
          Cas{"Voix", 6.0, 2.6, 2.5,
              "Colle de bus : Threshold +6,0 dB, 2:1 → 2,6 dB de réduction, Make-Up +2,5 dB (le son arrive très fort : "
              "baisse-le avant Corvelle)"},
          Cas{"Voix", -30.0, 1.4, 1.5,
              "Colle de bus : Threshold −30,0 dB, 2:1 → 1,4 dB de réduction, Make-Up +1,5 dB (le son arrive trop bas pour plus "
              ": monte-le avant Corvelle)"},
          Cas{"Voix", -30.0, 1.6, 1.5, "Colle de bus : Threshold −30,0 dB, 2:1 → 1,6 dB de réduction, Make-Up +1,5 dB"},
          Cas{"Drums", -30.0, 3.4, 3.5,
              "Colle de batterie : Threshold −30,0 dB, 4:1, Attack 10 ms → 3,4 dB de réduction, Make-Up +3,5 dB (le son "
              "arrive trop bas pour plus : monte-le avant Corvelle)"},
          Cas{"Bus", 0.1, 0.0, 0.0, "Colle de bus : Threshold +0,1 dB, 2:1 → 0,0 dB de réduction, Make-Up +0 dB"}})
    {
        // Compared as UTF-8 bytes, so a hyphen in place of the long minus sign fails.
        EXPECT_EQ (texteResume (c.nom, c.seuil, c.reduction, c.makeUp).toStdString(), std::string (c.attendu));
    }
}

TEST (AutoAnalyse, searchBisectsToTheTargetOnRoundedSteps)
{
    for (const char* nom : {"Voix", "Drums"})
    {
        SCOPED_TRACE (nom);
        const auto rec = musique (2, 48000.0, 3.0, 0.4f, 11);
        const auto ref = analyseReference (rec, 48000.0, nom);
        const auto r = tormise::autoreglage::calculerAuto (rec, 48000.0, nom);
        const double seuil = consigne (r, "threshold");
        const double makeUp = consigne (r, "makeUp");
        // Twelve halvings cut the 36 dB range to 36 / 4096, about 0.009 dB, well under the 0.1 dB
        // step. The last evaluation measures the reduction at the rounded threshold, the one that
        // is really set.
        EXPECT_EQ (ref.evaluations, 15); // -30, +6, twelve midpoints, the final threshold
        // Strict bounds: landing on either end would mean the target was out of reach and nothing
        // was bisected.
        EXPECT_GT (seuil, -30.0);
        EXPECT_LT (seuil, 6.0);
        EXPECT_TRUE (multiple (seuil, 0.1)) << seuil;
        EXPECT_TRUE (multiple (makeUp, 0.5)) << makeUp;
        const double cible = tormise::autoreglage::cibleReduction (nom);
        EXPECT_NEAR (ref.reduction, cible, 0.25);
        // Make-up is the reduction rounded to the nearest 0.5 dB, so the two differ by 0.25 at
        // most: 2.04 gives 2.0.
        EXPECT_NEAR (makeUp, ref.reduction, 0.25);
        // Both warnings are written in parentheses, so a search that reaches its target must leave
        // none in the text.
        EXPECT_FALSE (r.texte.contains ("("));
    }
}

TEST (AutoAnalyse, quietRecordingEndsAtBottomWithWarning)
{
    // About -46 dBFS: even at -30 dB the compressor barely acts.
    const auto r = tormise::autoreglage::calculerAuto (musique (2, 48000.0, 2.0, 0.008f, 5), 48000.0, "Voix");
    EXPECT_EQ (consigne (r, "threshold"), -30.0f);
    EXPECT_GE (consigne (r, "makeUp"), 0.0f);
    EXPECT_TRUE (r.texte.contains (u8 ("Threshold −30,0 dB"))) << r.texte;
    EXPECT_TRUE (r.texte.endsWith (u8 (" (le son arrive trop bas pour plus : monte-le avant Corvelle)"))) << r.texte;

    // Nothing above -70 dB: no window counts, no reduction, no make-up.
    const auto vide = tormise::autoreglage::calculerAuto (musique (1, 48000.0, 1.0, 0.0002f, 5), 48000.0, "Voix");
    // One second passes the length guard, so this is a normal result and not the refusal: zero
    // reduction stays below the target at every threshold, which drives the search to the bottom.
    EXPECT_EQ (consigne (vide, "threshold"), -30.0f);
    EXPECT_EQ (consigne (vide, "makeUp"), 0.0f);
    EXPECT_TRUE (vide.texte.contains (u8 ("→ 0,0 dB de réduction, Make-Up +0 dB (le son arrive trop bas"))) << vide.texte;
}

TEST (AutoAnalyse, loudRecordingEndsAtTopWithWarning)
{
    // Peaks far above full scale: even at +6 dB the reduction overshoots.
    const auto r = tormise::autoreglage::calculerAuto (musique (2, 48000.0, 2.0, 12.0f, 9), 48000.0, "Voix");
    EXPECT_EQ (consigne (r, "threshold"), 6.0f);
    // On the half-dB grid this means at least 3.0 dB, clearly beyond the 2.6 dB that already
    // triggers the warning at +6 dB.
    EXPECT_GT (consigne (r, "makeUp"), 2.5f);
    EXPECT_TRUE (r.texte.contains ("Threshold +6,0 dB")) << r.texte;
    EXPECT_TRUE (r.texte.endsWith (u8 (" (le son arrive très fort : baisse-le avant Corvelle)"))) << r.texte;
}

TEST (AutoAnalyse, onlyWindowsWithin20DbOfTheLoudestCount)
{
    // Two seconds of music followed by four seconds of the same music turned down.
    // 30 dB down it no longer counts: only the envelopes the warm-up leaves behind
    // differ, and the threshold stays close. 18 dB down it counts, pulls the mean
    // reduction down, and the search must lower the threshold.
    const auto fort = musique (2, 48000.0, 2.0, 0.4f, 13);
    // Baseline: the threshold found for the loud passage alone.
    const double seul = consigne (tormise::autoreglage::calculerAuto (fort, 48000.0, "Voix"), "threshold");
    auto avecSuite = [&] (float gain)
    {
        // Six seconds in three blocks of 96000 samples, the first at full level and the other two
        // scaled by the gain. The copies fill the whole buffer, so it needs no clearing.
        juce::AudioBuffer<float> b (2, 3 * 96000);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 3; ++k)
                b.copyFrom (c, k * 96000, fort.getReadPointer (c), 96000, k == 0 ? 1.0f : gain);
        return (double)consigne (tormise::autoreglage::calculerAuto (b, 48000.0, "Voix"), "threshold");
    };
    // A gain of 0.03 is about -30.5 dB, outside the 20 dB range; 0.125 below is about -18 dB,
    // inside it.
    EXPECT_NEAR (avecSuite (0.03f), seul, 1.0);
    EXPECT_LT (avecSuite (0.125f), seul - 1.5);
}

TEST (AutoAnalyse, sameResultAsPlainSequentialSearch)
{
    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> rec;
        double fs;
    };
    // The cases mix mono and stereo, rates from 22.05 to 96 kHz, steady and percussive material,
    // and levels high and low enough to push the search towards its ends.
    const Cas cas[] = {
        {"Voix", musique (2, 48000.0, 6.0, 0.4f, 21), 48000.0},   {"Drums", frappes (2, 48000.0, 6.0, 0.7f), 48000.0},
        {"Bass", musique (1, 44100.0, 4.0, 0.2f, 22), 44100.0},   {"Kit", frappes (1, 96000.0, 2.5, 0.9f), 96000.0},
        {"Master", musique (2, 48000.0, 2.0, 3.0f, 23), 48000.0}, {"Voix", musique (2, 48000.0, 2.0, 0.01f, 24), 48000.0},
        {"Voix", frappes (2, 22050.0, 3.0, 0.3f), 22050.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.nom) + " " + juce::String (c.fs));
        const auto ref = analyseReference (c.rec, c.fs, c.nom).resultat;
        const auto r = tormise::autoreglage::calculerAuto (c.rec, c.fs, c.nom);
        EXPECT_EQ (r.erreur, ref.erreur);
        EXPECT_EQ (r.texte, ref.texte);
        ASSERT_EQ (r.consignes.size(), ref.consignes.size());
        for (size_t i = 0; i < r.consignes.size(); ++i)
        {
            EXPECT_EQ (r.consignes[i].first, ref.consignes[i].first);
            // Exact equality, without tolerance: however the work is divided, no setting may move
            // by even one rounding step.
            EXPECT_EQ (r.consignes[i].second, ref.consignes[i].second) << r.consignes[i].first;
        }
    }
}
} // namespace
