/*
 * Brings JUCE up before the first test and takes it down after the last, through a GoogleTest
 * environment registered while statics are built. That environment first points the settings
 * variable at a fresh temporary folder, then starts JUCE on the thread that runs the tests. The
 * message helpers must be called from that same thread, and attendre waits by pumping through
 * pomperMessages. processeurPret builds the plug-in that regler and valeursDe then work on, while
 * sinus and bruit supply repeatable input.
 */
#include "Support.h"

#include <cmath>
#include <cstdlib>

namespace corvelle::test
{
namespace
{
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& initialiseur()
    {
        static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> i;
        return i;
    }

    // The user's settings (the window's zoom) go to a folder of this run, never
    // to the real home folder; a test that wants its own file sets the variable.
    juce::File& dossierReglages()
    {
        static juce::File d;
        return d;
    }

    struct EnvironnementJuce : ::testing::Environment
    {
        void SetUp() override
        {
            dossierReglages() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("corvelle-reglages", "", false);
            dossierReglages().createDirectory();
            // The final 1 overwrites a value inherited from the shell, so the user's own setting
            // of this variable cannot leak into the run.
            setenv ("CORVELLE_SETTINGS_FILE", dossierReglages().getChildFile ("Corvelle.settings").getFullPathName().toRawUTF8(),
                    1);
            assurerJuce();
        }
        // JUCE's singletons must go before the C++ run-time's own static destruction.
        void TearDown() override
        {
            initialiseur().reset();
            dossierReglages().deleteRecursively();
        }
    };

    // Runs before main, as a namespace-scope initialiser. GoogleTest takes ownership of the
    // object, so it must not be deleted here.
    [[maybe_unused]] const auto* const enregistre = ::testing::AddGlobalTestEnvironment (new EnvironnementJuce);
} // namespace

void assurerJuce()
{
    if (initialiseur() == nullptr)
    {
        initialiseur() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
}

void pomperMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool attendre (const std::function<bool()>& cond, int timeoutMs)
{
    const auto fin = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! cond())
    {
        // The condition gets one last check after the deadline, since the last pumping may have
        // made it true.
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return cond();
        pomperMessages (5);
    }
    return true;
}

std::unique_ptr<CorvelleProcessor> processeurPret (int canaux, double sampleRate, int bloc)
{
    assurerJuce();
    auto p = std::make_unique<CorvelleGreffon>();
    const auto set = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The main buses; the others (the side-chain) as they are.
    auto layout = p->getBusesLayout();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return the processor.
    EXPECT_TRUE (p->setBusesLayout (layout));
    p->setRateAndBufferSizeDetails (sampleRate, bloc);
    p->prepareToPlay (sampleRate, bloc);
    return p;
}

std::vector<float> valeursDe (CorvelleProcessor& p)
{
    std::vector<float> v;
    for (auto* a : p.valeurs)
        v.push_back (a->load());
    return v;
}

void regler (CorvelleProcessor& p, const juce::String& id, float valeurReelle)
{
    auto* param = p.parametres.getParameter (id);
    // ASSERT leaves only this function: after an unknown id the calling test goes on with its
    // parameter unset.
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (valeurReelle));
}

juce::AudioBuffer<float> sinus (int canaux, int n, double sampleRate, double freq, float amplitude)
{
    juce::AudioBuffer<float> b (canaux, n);
    for (int i = 0; i < n; ++i)
    {
        const auto v = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / sampleRate);
        for (int c = 0; c < canaux; ++c)
            b.setSample (c, i, v);
    }
    return b;
}

juce::AudioBuffer<float> bruit (int canaux, int n, float amplitude, int graine)
{
    juce::Random r (graine);
    juce::AudioBuffer<float> b (canaux, n);
    // One channel is filled completely before the next, so for a given seed and n channel 0 is the
    // same in mono and stereo.
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, amplitude * (r.nextFloat() * 2.0f - 1.0f));
    return b;
}
} // namespace corvelle::test
