// The parameters' facts: a choice's entries and the engine's settings map to
// each other, the parameters a host sees are built from them, and the tools
// read values through them.

#include "support/Support.h"

#include "Moteur.h"

using namespace corvelle::test;

// Entry to raw value and back: the index Auto hands to the parameters.
TEST (Faits, CranVersBrutEtRetour)
{
    for (const auto& f : corvelle::FAITS)
        for (size_t i = 0; i < f.crans.size(); ++i)
        {
            corvelle::Reglages r;
            r.*f.champ = f.crans[i].valeur;
            EXPECT_EQ (corvelle::brutDepuis (f, r), (float)i) << f.id;
            EXPECT_EQ (corvelle::valeurMoteur (f, (float)i), f.crans[i].valeur) << f.id;
        }
}

// Every parameter of the processor, and every value text a host shows, is the
// facts' own: a sweep over each range compares the two.
TEST (Faits, LesParametresDuProcesseur)
{
    auto p = processeurPret();
    const auto& liste = p->getParameters();
    ASSERT_EQ ((size_t)liste.size(), corvelle::FAITS.size());
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
    {
        const auto& f = corvelle::FAITS[i];
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (liste[(int)i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), f.id);
        EXPECT_EQ (param->getName (100), f.nom);
        EXPECT_EQ (param->getLabel(), f.unite) << f.id;
        EXPECT_EQ (param->getNormalisableRange().start, f.min) << f.id;
        EXPECT_EQ (param->getNormalisableRange().end, f.max) << f.id;
        EXPECT_EQ (param->convertFrom0to1 (param->getDefaultValue()), f.defaut) << f.id;
        if (f.estChoix())
            EXPECT_EQ (param->getNumSteps(), (int)f.crans.size()) << f.id;
        else
            EXPECT_FLOAT_EQ (param->getNormalisableRange().interval, f.pas) << f.id;

        const int pas = f.estChoix() ? (int)f.crans.size() - 1 : juce::roundToInt ((f.max - f.min) / f.pas);
        for (int k = 0; k <= pas; ++k)
        {
            const float v = param->convertFrom0to1 (param->convertTo0to1 (f.min + (float)k * (f.max - f.min) / (float)pas));
            EXPECT_EQ (param->getText (param->convertTo0to1 (v), 100), corvelle::texteHote (f, v)) << f.id << " " << v;
        }
    }
    // The framework's own text cut for a whole number, the others not cut.
    EXPECT_EQ (p->parametres.getParameter ("mix")->getText (1.0f, 2), "10");
    EXPECT_EQ (corvelle::texteHote (corvelle::fait ("mix"), 100.0f, 2), "10");
    EXPECT_EQ (corvelle::texteHote (corvelle::fait ("threshold"), -10.0f, 2), "-10.0");
}

// What a VST3 host gets: the unit after each continuous value, none after a
// choice, and a typed text with its unit reads back to the same value. Other
// formats keep the bare number (the host shows the label beside it).
TEST (Faits, TextesAvecUniteEnVst3)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    CorvelleProcessor vst3 (CorvelleProcessor::Lien::absent);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    CorvelleProcessor autre (CorvelleProcessor::Lien::absent);
    EXPECT_EQ (autre.parametres.getParameter ("threshold")->getCurrentValueAsText(), "-10.0");

    const struct
    {
        const char* id;
        float valeur;
        const char* texte;
    } cas[] = {{"threshold", -10.0f, "-10.0 dB"}, {"threshold", 0.1f, "+0.1 dB"}, {"makeUp", 0.0f, "0.0 dB"},
               {"mix", 100.0f, "100 %"},          {"mix", 35.0f, "35 %"},         {"ratio", 1.0f, "4:1"},
               {"release", 4.0f, "Auto"},         {"scHpf", 0.0f, "Off"}};
    for (const auto& c : cas)
    {
        auto* param = vst3.parametres.getParameter (c.id);
        ASSERT_NE (param, nullptr) << c.id;
        const float n = param->convertTo0to1 (c.valeur);
        EXPECT_EQ (param->getText (n, 128), c.texte) << c.id;
        EXPECT_NEAR (param->getValueForText (c.texte), n, 1e-6) << c.id;
    }
}

// The reading our tools share (corvelle-render --set, corvelle-monitor set).
TEST (Faits, LireValeur)
{
    const auto moins = juce::String::fromUTF8 ("\xe2\x88\x92");
    struct Cas
    {
        const char* id;
        juce::String texte;
        float attendu;
    };
    const Cas lus[] = {
        {"threshold", "-18.5", -18.5f}, {"threshold", moins + "35,5 dB", -30.0f}, // clamped
        {"threshold", "+3 DB", 3.0f},   {"threshold", "1e1", 6.0f},
        {"makeUp", "2,5", 2.5f},        {"mix", "50%", 50.0f},
        {"mix", "150 %", 100.0f},       {"ratio", "10:1", 2.0f},
        {"ratio", "2", 2.0f}, // an index
        {"ratio", "7", 2.0f}, // an index past the last entry
        {"ratio", "-1", 0.0f},          {"attack", "0.3 ms", 1.0f},
        {"attack", "3MS", 3.0f},        {"release", "auto", 4.0f},
        {"release", "1.2 s", 3.0f},     {"scHpf", "90 Hz", 2.0f},
        {"scHpf", "off", 0.0f},
    };
    for (const auto& c : lus)
    {
        const auto r = corvelle::lireValeur (c.id, c.texte);
        ASSERT_TRUE (r.valeur.has_value()) << c.id << " " << c.texte << ": " << r.erreur;
        EXPECT_EQ (*r.valeur, c.attendu) << c.id << " " << c.texte;
        EXPECT_TRUE (r.erreur.isEmpty());
    }

    const juce::String attaques = "0.1 ms, 0.3 ms, 1 ms, 3 ms, 10 ms, 30 ms or an index from 0 to 5";
    const juce::String ids = "(known: threshold, ratio, attack, release, makeUp, mix, scHpf)";
    const std::tuple<const char*, const char*, juce::String> refus[] = {
        {"threshold", "loud", "unreadable value 'loud' for threshold: expected a number in dB"},
        {"makeUp", "inf", "unreadable value 'inf' for makeUp: expected a number in dB"},
        {"mix", "0x10", "unreadable value '0x10' for mix: expected a number in %"},
        {"mix", "", "unreadable value '' for mix: expected a number in %"},
        {"ratio", "3:1", "unreadable value '3:1' for ratio: expected one of 2:1, 4:1, 10:1 or an index from 0 to 2"},
        {"attack", "1.5", "unreadable value '1.5' for attack: expected one of " + attaques},
        {"attack", "0,3 ms", "unreadable value '0,3 ms' for attack: expected one of " + attaques},
        {"knee", "3", "unknown parameter ID 'knee' " + ids},
        {"Mix", "3", "unknown parameter ID 'Mix' " + ids},
    };
    for (const auto& [id, texte, erreur] : refus)
    {
        const auto lu = corvelle::lireValeur (id, texte);
        EXPECT_FALSE (lu.valeur.has_value()) << id << " " << texte;
        EXPECT_EQ (lu.erreur, erreur);
    }
}
