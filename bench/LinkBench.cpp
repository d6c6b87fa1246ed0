// processBlock with and without an analyser connected: the link must cost the
// audio thread nothing but its peak and time stamp.

#include "link/Liaison.h"
#include "link/Reseau.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <poll.h>
#include <thread>

namespace
{
// A minimal analyser: accepts connections and reads and drops their frames.
class AnalyseurMuet
{
public:
    AnalyseurMuet()
    {
        const int premier = tormise::reseau::premierPort();
        for (int p = premier; p < premier + tormise::reseau::NB_PORTS && port == 0; ++p)
            if (ecoute.createListener (p, tormise::reseau::ADRESSE))
                port = p;
        fil = std::thread (
            [this]
            {
                while (! fin)
                {
                    pollfd p{ecoute.getRawSocketHandle(), POLLIN, 0};
                    if (::poll (&p, 1, 50) <= 0)
                        continue;
                    std::unique_ptr<juce::StreamingSocket> s (ecoute.waitForNextConnection());
                    auto pair = std::make_unique<tormise::reseau::Liaison>();
                    if (pair->adopter (std::move (s)))
                        pairs.push_back (std::move (pair));
                }
            });
    }
    ~AnalyseurMuet()
    {
        fin = true;
        fil.join();
        pairs.clear();
        ecoute.close();
    }
    int port = 0;

private:
    juce::StreamingSocket ecoute;
    std::vector<std::unique_ptr<tormise::reseau::Liaison>> pairs;
    std::atomic<bool> fin{false};
    std::thread fil;
};

void traiterBloc (benchmark::State& etat, bool avecAnalyseur)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<AnalyseurMuet> analyseur;
    if (avecAnalyseur)
        analyseur = std::make_unique<AnalyseurMuet>();

    CorvelleProcessor p;
    constexpr int bloc = 512;
    p.setRateAndBufferSizeDetails (48000.0, bloc);
    p.prepareToPlay (48000.0, bloc);
    if (avecAnalyseur)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 5000;
        while (! p.membre.relie && juce::Time::getMillisecondCounterHiRes() < fin)
            juce::Thread::sleep (10);
        if (! p.membre.relie)
            etat.SkipWithError ("no analyser reached");
    }

    juce::AudioBuffer<float> signal (2, bloc);
    juce::Random r (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc; ++i)
            signal.setSample (c, i, 0.5f * (r.nextFloat() * 2.0f - 1.0f));
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    for (auto _ : etat)
    {
        tampon.makeCopyOf (signal, true);
        p.processBlock (tampon, midi);
        benchmark::DoNotOptimize (tampon.getReadPointer (0));
    }
    etat.counters["relie"] = p.membre.relie ? 1.0 : 0.0;
    etat.SetItemsProcessed (etat.iterations() * bloc);
}

void BM_processBlockSansAnalyseur (benchmark::State& etat)
{
    traiterBloc (etat, false);
}

void BM_processBlockAvecAnalyseur (benchmark::State& etat)
{
    traiterBloc (etat, true);
}
} // namespace

BENCHMARK (BM_processBlockSansAnalyseur)->MinTime (2.0);
BENCHMARK (BM_processBlockAvecAnalyseur)->MinTime (2.0);
