// The built plug-in binaries, loaded as a host loads them: JUCE's VST3 and LV2
// hosting, the seven parameters, the audio against the engine, and the state.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "Moteur.h"
#include "processor/Preregles.h"

#include <X11/Xlib.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
struct Juce
{
    Juce() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    juce::ScopedJuceInitialiser_GUI init;
};

std::unique_ptr<Juce>& juceGlobal()
{
    static std::unique_ptr<Juce> j;
    return j;
}

Juce& juceAuPret()
{
    if (juceGlobal() == nullptr)
        juceGlobal() = std::make_unique<Juce>();
    return *juceGlobal();
}

// JUCE's LV2 hosting only looks in ~/.lv2 and the system folders: give it a
// home of its own holding a link to the freshly built bundle, removed when the
// test program ends.
juce::File& dossierMaison()
{
    static juce::File d;
    return d;
}

juce::File maisonLv2()
{
    static const juce::File maison = []
    {
        auto dossier = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-hote", "");
        dossier.getChildFile (".lv2").createDirectory();
        juce::File (CORVELLE_LV2).createSymbolicLink (dossier.getChildFile (".lv2/Corvelle.lv2"), true);
        setenv ("HOME", dossier.getFullPathName().toRawUTF8(), 1);
        dossierMaison() = dossier;
        return dossier;
    }();
    return maison;
}

// JUCE's singletons must go before the C++ run-time's own static destruction.
struct FinJuce : ::testing::Environment
{
    void TearDown() override
    {
        juceGlobal().reset();
        if (dossierMaison() != juce::File())
            dossierMaison().deleteRecursively();
    }
};
[[maybe_unused]] const auto* const finJuce = ::testing::AddGlobalTestEnvironment (new FinJuce);

enum class Format
{
    vst3,
    lv2
};

// avecCle: the side-chain bus enabled (stereo); otherwise it is left disabled
// where the format lets the host disable it (VST3), and fed nothing.
std::unique_ptr<juce::AudioPluginInstance> charger (Format f, double sr = 48000.0, int bloc = 512, bool avecCle = false)
{
    juceAuPret();
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String fichier;
    if (f == Format::vst3)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        // The bundle holding Contents/<arch>/Corvelle.so.
        fichier = juce::File (CORVELLE_VST3_SO).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }
    else
    {
        maisonLv2();
        format = std::make_unique<juce::LV2PluginFormat>();
        fichier = CORVELLE_LV2URI;
    }
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, fichier);
    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found for " << fichier;
        return nullptr;
    }
    juce::String erreur;
    auto instance = format->createInstanceFromDescription (*types[0], sr, bloc, erreur);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot instantiate " << fichier << ": " << erreur;
    if (instance != nullptr)
    {
        instance->enableAllBuses();
        if (! avecCle && instance->getBusCount (true) > 1)
        {
            auto disposition = instance->getBusesLayout();
            disposition.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
            instance->setBusesLayout (disposition); // LV2 keeps its side-chain ports: they are not optional
        }
        instance->prepareToPlay (sr, bloc);
    }
    return instance;
}

juce::AudioProcessorParameter* parNom (juce::AudioPluginInstance& p, const juce::String& nom)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == nom)
            return param;
    return nullptr;
}

class Hote : public ::testing::TestWithParam<Format>
{
};

std::string nomFormat (const ::testing::TestParamInfo<Format>& i)
{
    return i.param == Format::vst3 ? "VST3" : "LV2";
}
} // namespace

TEST_P (Hote, SeptParametres)
{
    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "Corvelle");
    const char* noms[] = {"Threshold", "Ratio", "Attack", "Release", "Make-Up", "Mix", "SC HPF"};
    const float defauts[] = {20.0f / 36.0f, 0.5f, 0.8f, 1.0f, 0.0f, 1.0f, 0.0f}; // normalised
    int trouves = 0;
    for (int i = 0; i < 7; ++i)
    {
        auto* param = parNom (*p, noms[i]);
        ASSERT_NE (param, nullptr) << noms[i];
        EXPECT_NEAR (param->getValue(), defauts[i], 1e-6) << noms[i];
        EXPECT_TRUE (param->isAutomatable()) << noms[i];
        ++trouves;
    }
    EXPECT_EQ (trouves, 7);
    if (GetParam() == Format::vst3)
    {
        // Value texts come from the plug-in itself, with the unit after the
        // number (VST3 hosts show the text alone), and read back as typed.
        EXPECT_EQ (parNom (*p, "Threshold")->getText ((0.1f + 30.0f) / 36.0f, 100), "+0.1 dB");
        EXPECT_EQ (parNom (*p, "Make-Up")->getText (0.0f, 100), "0.0 dB");
        EXPECT_EQ (parNom (*p, "Mix")->getText (1.0f, 100), "100 %");
        EXPECT_EQ (parNom (*p, "Ratio")->getText (1.0f, 100), "10:1");
        EXPECT_EQ (parNom (*p, "Release")->getText (1.0f, 100), "Auto");
        EXPECT_NEAR (parNom (*p, "Threshold")->getValueForText ("-12.5 dB"), 17.5f / 36.0f, 1e-6);
        EXPECT_NEAR (parNom (*p, "Mix")->getValueForText ("40 %"), 0.4f, 1e-6);
    }
    EXPECT_EQ (p->getLatencySamples(), 0);
}

TEST_P (Hote, AudioCommeLeMoteur)
{
    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    parNom (*p, "Threshold")->setValueNotifyingHost ((-24.0f + 30.0f) / 36.0f);
    parNom (*p, "SC HPF")->setValueNotifyingHost (2.0f / 3.0f); // 90 Hz

    corvelle::Moteur m;
    m.preparer (48000.0, 512, 2);
    corvelle::Reglages r;
    r.thresholdDb = -24.0f;
    r.scHpfHz = 90.0f;

    juce::Random alea (11);
    juce::MidiBuffer midi;
    float pire = 0.0f, reductionMax = 0.0f;
    for (int bloc = 0; bloc < 40; ++bloc)
    {
        juce::AudioBuffer<float> b (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, 0.7f * (alea.nextFloat() * 2.0f - 1.0f) * (bloc % 8 < 4 ? 1.0f : 0.05f));
        juce::AudioBuffer<float> attendu (b);
        p->processBlock (b, midi);
        float* ch[2] = {attendu.getWritePointer (0), attendu.getWritePointer (1)};
        m.traiter (ch, 2, 512, r);
        reductionMax = std::max (reductionMax, m.reductionDb.load());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                pire = std::max (pire, std::abs (b.getSample (c, i) - attendu.getSample (c, i)));
    }
    EXPECT_GT (reductionMax, 3.0f); // the signal really was compressed
    EXPECT_LE (pire, 2e-6f);
}

// The side-chain bus enabled: a loud key on it ducks a quiet input, as the
// engine does with the same key; the input alone would not be compressed.
TEST_P (Hote, LaCleLateraleFaitBaisserLEntree)
{
    auto p = charger (GetParam(), 48000.0, 512, true);
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getBusCount (true), 2);
    EXPECT_EQ (p->getBus (true, 1)->getName(), "Side-chain");
    ASSERT_TRUE (p->getBus (true, 1)->isEnabled());
    ASSERT_EQ (p->getTotalNumInputChannels(), 4);
    parNom (*p, "Threshold")->setValueNotifyingHost ((-24.0f + 30.0f) / 36.0f);

    corvelle::Moteur m;
    m.preparer (48000.0, 512, 2);
    corvelle::Reglages r;
    r.thresholdDb = -24.0f;

    juce::Random alea (5);
    juce::MidiBuffer midi;
    float pire = 0.0f, reductionMax = 0.0f, sortieMin = 1.0e9f;
    for (int bloc = 0; bloc < 40; ++bloc)
    {
        juce::AudioBuffer<float> b (4, 512);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, (c < 2 ? 0.03f : 0.9f) * (alea.nextFloat() * 2.0f - 1.0f)); // the key on 2 and 3
        juce::AudioBuffer<float> attendu (b);
        p->processBlock (b, midi);
        float* ch[2] = {attendu.getWritePointer (0), attendu.getWritePointer (1)};
        const float* cle[2] = {attendu.getReadPointer (2), attendu.getReadPointer (3)};
        m.traiter (ch, 2, 512, r, corvelle::Cle{cle, 2});
        reductionMax = std::max (reductionMax, m.reductionDb.load());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                pire = std::max (pire, std::abs (b.getSample (c, i) - attendu.getSample (c, i)));
        if (bloc >= 20)
            sortieMin = std::min (sortieMin, 0.03f / std::max (b.getMagnitude (0, 0, 512), 1e-9f));
    }
    EXPECT_GT (reductionMax, 10.0f); // the key at about -1 dBFS over a -24 dB threshold
    EXPECT_GT (sortieMin, 2.0f);     // the input came out at least 6 dB down
    EXPECT_LE (pire, 2e-6f);
}

TEST_P (Hote, EtatAllerRetour)
{
    auto a = charger (GetParam());
    auto b = charger (GetParam());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    parNom (*a, "Threshold")->setValueNotifyingHost ((-18.5f + 30.0f) / 36.0f);
    parNom (*a, "Attack")->setValueNotifyingHost (0.2f);
    parNom (*a, "Mix")->setValueNotifyingHost (0.42f);
    // A host delivers parameter changes to the plug-in with the next block.
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    a->processBlock (silence, midi);
    juce::MemoryBlock etat;
    a->getStateInformation (etat);
    ASSERT_GT (etat.getSize(), 0u);
    b->setStateInformation (etat.getData(), (int)etat.getSize());
    b->processBlock (silence, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    for (const char* nom : {"Threshold", "Attack", "Mix", "Ratio", "Release", "Make-Up", "SC HPF"})
        EXPECT_NEAR (parNom (*b, nom)->getValue(), parNom (*a, nom)->getValue(), 1e-6) << nom;
}

// Every parameter of the plug-in's moved by the host to a value far from its
// current one. The program that the framework adds to the VST3's parameters
// ("Program") is left where it is: moving it is a program change, which moves
// the seven by design, and it can reach the plug-in after the state set back
// (the framework's hosting and wrapper hand it on through their own timers;
// moved with the others, the test below failed 1 run in 5).
std::vector<float> deplacer (juce::AudioPluginInstance& p)
{
    std::vector<float> avant;
    for (auto* param : p.getParameters())
    {
        avant.push_back (param->getValue());
        if (param->getName (100) != "Program")
            param->setValue (avant.back() < 0.5f ? 0.9f : 0.1f);
    }
    return avant;
}

void bloc (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// The validator's state test, in its order of calls: the state read, the
// parameters moved by the host, the state set back, and the values the host
// shows read at once, with no block processed in between. Both formats show the
// restored values at once: the LV2's parameters are control ports, whose values
// the host saves and restores with the state (JUCE's LV2 hosting, like any LV2
// host, refreshes a patch property only from the plug-in's output events, written
// in run(), so with properties it would still show its own moves here).
TEST_P (Hote, EtatRestaureSansBlocOrdreDuValidateur)
{
    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock etat;
    p->getStateInformation (etat);
    const auto avant = deplacer (*p);
    p->setStateInformation (etat.getData(), (int)etat.getSize());

    const auto& params = p->getParameters();
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (params[i]->getValue(), avant[(size_t)i], 1e-6) << params[i]->getName (100);

    bloc (*p);
    juce::MemoryBlock apres;
    p->getStateInformation (apres);
    EXPECT_TRUE (apres == etat) << "the plug-in kept the restored state\n"
                                << juce::String::fromUTF8 ((const char*)etat.getData() + 8, (int)etat.getSize() - 8) << "\n"
                                << juce::String::fromUTF8 ((const char*)apres.getData() + 8, (int)apres.getSize() - 8);
}

// A preset or saved state restored while the plug-in runs, in a real host's
// order: the host's moves reach the plug-in with a block, the state is set back,
// the host processes on. With the next block the host shows every restored value
// (LV2: reported by the plug-in from run()), and the plug-in holds the state.
TEST_P (Hote, EtatRestaureEnLectureVuParLHote)
{
    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock etat;
    p->getStateInformation (etat);
    const auto avant = deplacer (*p);
    bloc (*p);
    p->setStateInformation (etat.getData(), (int)etat.getSize());
    bloc (*p);

    const auto& params = p->getParameters();
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (params[i]->getValue(), avant[(size_t)i], 1e-6) << params[i]->getName (100);
    juce::MemoryBlock apres;
    p->getStateInformation (apres);
    EXPECT_TRUE (apres == etat);
}

// The factory presets in the host's own program list (VST3: the plug-in's
// program list; LV2: the bundle's presets), each named as in the plug-in, and
// choosing one makes the host show exactly its seven values.
TEST_P (Hote, ProgrammesDesPreregles)
{
    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    const auto liste = corvelle::preregles();
    ASSERT_EQ (p->getNumPrograms(), (int)liste.size());
    std::vector<bool> vus (liste.size(), false);
    for (int k = 0; k < p->getNumPrograms(); ++k)
    {
        const auto nom = p->getProgramName (k);
        SCOPED_TRACE (nom);
        size_t n = 0;
        while (n < liste.size() && nom != juce::String::fromUTF8 (liste[n].nom))
            ++n;
        ASSERT_LT (n, liste.size()) << "no factory preset of that name";
        EXPECT_FALSE (vus[n]);
        vus[n] = true;

        p->setCurrentProgram (k);
        EXPECT_EQ (p->getCurrentProgram(), k);
        auto montre = [&]
        {
            for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
            {
                const auto& f = corvelle::FAITS[i];
                const float attendu = (liste[n].valeurs[i] - f.min) / (f.max - f.min);
                if (std::abs (parNom (*p, f.nom)->getValue() - attendu) > 1e-5f)
                    return false;
            }
            return true;
        };
        for (int essai = 0; essai < 20 && ! montre(); ++essai)
            bloc (*p);
        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
        {
            const auto& f = corvelle::FAITS[i];
            EXPECT_NEAR (parNom (*p, f.nom)->getValue(), (liste[n].valeurs[i] - f.min) / (f.max - f.min), 1e-5f) << f.id;
        }
    }
}

// The loaded binary across sample rates and block sizes: output finite, never
// subnormal, and equal to the engine's.
TEST_P (Hote, TauxEtTaillesDeBloc)
{
    for (double sr : {22050.0, 44100.0, 96000.0, 192000.0})
        for (int bloc : {1, 7, 64, 4096})
        {
            auto p = charger (GetParam(), sr, bloc);
            ASSERT_NE (p, nullptr);
            corvelle::Moteur m;
            m.preparer (sr, bloc, 2);
            const corvelle::Reglages r; // the defaults: -10 dB, 4:1, 10 ms, Auto
            juce::Random alea (bloc);
            juce::MidiBuffer midi;
            float pire = 0.0f;
            bool sale = false;
            for (int total = 0; total < 8192;)
            {
                juce::AudioBuffer<float> b (2, bloc);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < bloc; ++i)
                        b.setSample (c, i, (total / 2048) % 2 ? 0.0f : 0.9f * (alea.nextFloat() * 2.0f - 1.0f));
                juce::AudioBuffer<float> attendu (b);
                p->processBlock (b, midi);
                float* ch[2] = {attendu.getWritePointer (0), attendu.getWritePointer (1)};
                m.traiter (ch, 2, bloc, r);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < bloc; ++i)
                    {
                        const float v = b.getSample (c, i);
                        sale = sale || ! std::isfinite (v) || (v != 0.0f && std::fpclassify (v) != FP_NORMAL);
                        pire = std::max (pire, std::abs (v - attendu.getSample (c, i)));
                    }
                total += bloc;
            }
            EXPECT_FALSE (sale) << sr << " Hz, block " << bloc;
            EXPECT_LE (pire, 2e-6f) << sr << " Hz, block " << bloc;
        }
}

// The plug-in's window in the host's, at every zoom, both ways: opened at the
// zoom the user's settings hold, the host's window takes the plug-in's size;
// resized by a VST3 host to a zoom's size, the plug-in takes that zoom (it
// writes it to the settings when its window closes). Needs a display: run under Xvfb
// by its own CTest entry, which sets CORVELLE_FENETRE_HOTE.
TEST_P (Hote, FenetreAuxZooms)
{
    if (std::getenv ("CORVELLE_FENETRE_HOTE") == nullptr)
        GTEST_SKIP() << "needs a display: the CTest entry Hote.FenetreAuxZoomsSousXvfb runs it";
    // A bare virtual display has none of the names a window manager registers,
    // and the framework sets its window type with the name it finds (none, 0):
    // the X server refuses that. Register them first, as a window manager would.
    // The connection stays open: a virtual display that loses its last client
    // starts afresh and forgets them.
    const std::unique_ptr<Display, int (*) (Display*)> ecran (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (ecran, nullptr);
    for (const char* nom : {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WORKAREA"})
        XInternAtom (ecran.get(), nom, False);
    XSync (ecran.get(), False);
    const auto dossier =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-zooms", "");
    dossier.createDirectory();
    const auto fichier = dossier.getChildFile ("Corvelle.settings");
    setenv ("CORVELLE_SETTINGS_FILE", fichier.getFullPathName().toRawUTF8(), 1);
    const auto ecrire = [&] (int pourcent)
    {
        fichier.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"zoom\" val=\"" +
                                 juce::String (pourcent) + "\"/>\n</PROPERTIES>\n");
    };
    const auto lire = [&]
    {
        const auto xml = juce::parseXML (fichier);
        const auto* valeur = xml != nullptr ? xml->getChildByAttribute ("name", "zoom") : nullptr;
        return valeur != nullptr ? valeur->getIntAttribute ("val") : -1;
    };
    const auto taille = [] (int p) { return juce::Rectangle<int> (0, 0, (980 * p + 50) / 100, (503 * p + 50) / 100); };

    auto p = charger (GetParam());
    ASSERT_NE (p, nullptr);
    const auto attendre = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };
    for (int ouvert : {150, 75, 200, 100})
        for (int pris : {75, 175, 100})
        {
            ecrire (ouvert);
            {
                std::unique_ptr<juce::AudioProcessorEditor> fenetre (p->createEditorIfNeeded());
                ASSERT_NE (fenetre, nullptr);
                juce::DocumentWindow cadre ("Corvelle", juce::Colours::black, 0, false);
                cadre.setUsingNativeTitleBar (true);
                cadre.setContentNonOwned (fenetre.get(), true);
                cadre.addToDesktop();
                cadre.setVisible (true);
                attendre();
                // Heights within a pixel: hosts round the plug-in's size their own way.
                const auto proche = [] (juce::Rectangle<int> a, juce::Rectangle<int> b)
                { return a.getWidth() == b.getWidth() && std::abs (a.getHeight() - b.getHeight()) <= 1; };
                EXPECT_PRED2 (proche, fenetre->getLocalBounds(), taille (ouvert)) << "opened at " << ouvert << " %";

                // The VST3 window is resizable by its host; the LV2 asks for none
                // ("no user resize"): its host sizes its window to the plug-in's.
                if (GetParam() == Format::vst3)
                {
                    fenetre->setSize (taille (pris).getWidth(), taille (pris).getHeight());
                    attendre();
                    EXPECT_PRED2 (proche, fenetre->getLocalBounds(), taille (pris)) << ouvert << " % resized to " << pris << " %";
                }
                cadre.clearContentComponent();
                p->editorBeingDeleted (fenetre.get());
            }
            attendre();
            EXPECT_EQ (lire(), GetParam() == Format::vst3 ? pris : ouvert) << ouvert << " %, host size " << pris << " %";
        }
    dossier.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, Hote, ::testing::Values (Format::vst3, Format::lv2), nomFormat);
