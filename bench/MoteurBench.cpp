// Cost of processBlock per stereo frame (the engine plus the processor's own
// work), on audio that compresses, at the host block sizes that matter.
// Reported as ns per frame (items = frames). The engine alone: engine_bench.
#include <benchmark/benchmark.h>

#include "../engine/bench/SignalBanc.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace
{
using corvelle::banc::FS;
using corvelle::banc::signal;

void BM_ProcessBlock (benchmark::State& state)
{
    const int bloc = (int)state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleProcessor p;
    p.setRateAndBufferSizeDetails (FS, bloc);
    p.prepareToPlay (FS, bloc);
    auto* seuil = p.parametres.getParameter ("threshold");
    seuil->setValueNotifyingHost (seuil->convertTo0to1 (-20.0f));
    auto* release = p.parametres.getParameter ("release");
    release->setValueNotifyingHost (release->convertTo0to1 (1.0f));
    const auto& s = signal();
    juce::AudioBuffer<float> b (2, bloc);
    juce::MidiBuffer midi;
    const int n = (int)s.g.size();
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + bloc > n)
            pos = 0;
        b.copyFrom (0, 0, s.g.data() + pos, bloc);
        b.copyFrom (1, 0, s.d.data() + pos, bloc);
        pos += bloc;
        p.processBlock (b, midi);
    }
    state.SetItemsProcessed (state.iterations() * bloc);
    state.counters["ns_par_trame"] =
        benchmark::Counter ((double)state.iterations() * bloc, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlock)->Arg (32)->Arg (64)->Arg (512);
} // namespace
