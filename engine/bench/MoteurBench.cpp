// Cost of the engine alone per stereo frame, on audio that compresses, at the
// host block sizes that matter. No framework: builds and links in seconds.
// Reported as ns per frame in the counter ns_par_trame (items = frames).
#include <benchmark/benchmark.h>

#include "Moteur.h"
#include "QuatreVoies.h"
#include "SignalBanc.h"

#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using corvelle::banc::FS;
using corvelle::banc::signal;

// Bus settings: -20 dB, 4:1, 10 ms attack; release 0.3 s or AUTO; filter off or 90 Hz.
corvelle::Reglages reglages (bool autoRelease, bool filtre)
{
    corvelle::Reglages r;
    r.thresholdDb = -20.0f;
    r.ratio = 4.0f;
    r.attackMs = 10.0f;
    r.releaseS = autoRelease ? 0.0f : 0.3f;
    r.makeUpDb = 0.0f;
    r.mixPct = 100.0f;
    r.scHpfHz = filtre ? 90.0f : 0.0f;
    return r;
}

void mesurer (benchmark::State& state, const corvelle::Reglages& r, bool quatreVoies)
{
    const int bloc = (int)state.range (0);
    const auto& s = signal();
    std::vector<float> g (s.g), d (s.d);
    corvelle::Moteur m;
    m.quatreVoies = quatreVoies;
    m.preparer (FS, bloc, 2);
    const int n = (int)g.size();
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + bloc > n)
        {
            // Back to the start of fresh audio; not part of the measured work.
            state.PauseTiming();
            pos = 0;
            g = s.g;
            d = s.d;
            state.ResumeTiming();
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

// Second argument 0: the two-lane loop (the baseline instruction set).
void BM_MoteurBus (benchmark::State& state)
{
    mesurer (state, reglages (false, false), state.range (1) != 0);
}
void BM_MoteurAuto (benchmark::State& state)
{
    mesurer (state, reglages (true, false), state.range (1) != 0);
}
void BM_MoteurAutoFiltre (benchmark::State& state)
{
    mesurer (state, reglages (true, true), state.range (1) != 0);
}

// Bus settings, the four-lane loop in each instruction set compiled in that this
// processor runs (second argument: its rank, best first).
void BM_MoteurBusJeu (benchmark::State& state)
{
    int64_t jeux[8];
    const int nombre = corvelle::interne::quatreVoies::jeux (jeux, 8);
    const int j = (int)state.range (1);
    if (j >= nombre)
    {
        state.SkipWithError ("no such instruction set here");
        return;
    }
    corvelle::interne::quatreVoies::imposerJeu (jeux[j]);
    state.SetLabel (hwy::TargetName (jeux[j]));
    mesurer (state, reglages (false, false), true);
    corvelle::interne::quatreVoies::imposerJeu (0);
}

BENCHMARK (BM_MoteurBusJeu)->ArgsProduct ({{64, 512}, {0, 1, 2, 3}});
BENCHMARK (BM_MoteurBus)->ArgsProduct ({{32, 64, 512}, {1, 0}});
BENCHMARK (BM_MoteurAuto)->ArgsProduct ({{512}, {1, 0}});
BENCHMARK (BM_MoteurAutoFiltre)->ArgsProduct ({{512}, {1, 0}});
} // namespace

BENCHMARK_MAIN();
