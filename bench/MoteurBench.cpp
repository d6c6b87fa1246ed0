// Cost of the compressor per stereo frame, on audio that compresses, at the
// host block sizes that matter. Reported as ns per frame (items = frames).
#include <benchmark/benchmark.h>

#include "Moteur.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int SECONDES = 2;
constexpr double FS = 48000.0;

// A drum-bus-like test signal: decaying bursts over a softer bed, left and right differing.
struct Signal
{
    std::vector<float> g, d;
    Signal()
    {
        const int n = (int)(SECONDES * FS);
        g.resize ((size_t)n);
        d.resize ((size_t)n);
        uint32_t graine = 1;
        auto alea = [&graine]
        {
            graine = graine * 1664525u + 1013904223u;
            return (float)(graine >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / FS;
            const double env = std::exp (-std::fmod (t, 0.25) * 18.0);
            const float lit = 0.2f * (float)std::sin (2 * M_PI * 110 * t);
            g[(size_t)i] = (float)(0.9 * env) * alea() + lit;
            d[(size_t)i] = (float)(0.8 * env) * alea() + 0.9f * lit;
        }
    }
};

const Signal& signal()
{
    static Signal s;
    return s;
}

corvelle::Reglages reglagesBus()
{
    corvelle::Reglages r;
    r.thresholdDb = -20.0f;
    r.ratio = 4.0f;
    r.attackMs = 10.0f;
    r.releaseS = 0.3f;
    r.makeUpDb = 0.0f;
    r.mixPct = 100.0f;
    r.scHpfHz = 0.0f;
    return r;
}

void BM_MoteurTraiter (benchmark::State& state)
{
    const int bloc = (int)state.range (0);
    const auto& s = signal();
    std::vector<float> g (s.g), d (s.d);
    corvelle::Moteur m;
    m.preparer (FS, bloc, 2);
    const auto r = reglagesBus();
    const int n = (int)g.size();
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + bloc > n)
        {
            pos = 0;
            g = s.g;
            d = s.d;
        }
        float* ch[2] = {g.data() + pos, d.data() + pos};
        m.traiter (ch, 2, bloc, r);
        pos += bloc;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * bloc);
    state.counters["ns_par_trame"] =
        benchmark::Counter ((double)state.iterations() * bloc, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MoteurTraiter)->Arg (32)->Arg (64)->Arg (512);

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
