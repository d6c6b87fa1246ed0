// Cost of the engine alone per stereo frame, on audio that compresses, at the
// host block sizes that matter, in the processor's best instruction set and in
// each one compiled in that it runs; and the Auto simulator's cost per
// threshold. No framework: builds and links in seconds. Reported as ns per
// frame in the counter ns_par_trame (items = frames).
#include <benchmark/benchmark.h>

#include "Moteur.h"
#include "QuatreVoies.h"
#include "SignalBanc.h"
#include "Simulateur.h"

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

void compter (benchmark::State& state, int64_t trames)
{
    state.SetItemsProcessed (trames);
    state.counters["ns_par_trame"] =
        benchmark::Counter ((double)trames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// glisse: the threshold moves by 1 dB every block, so the curve always glides.
// canauxCle: 0 for no key, else a key of one or two channels, the signal itself
// (an untouched copy), so that it compresses as much as without one.
void mesurer (benchmark::State& state, const corvelle::Reglages& reglages, bool glisse = false, int canauxCle = 0)
{
    const int bloc = (int)state.range (0);
    const auto& s = signal();
    std::vector<float> g (s.g), d (s.d);
    corvelle::Moteur m;
    m.preparer (FS, bloc, 2);
    corvelle::Reglages r = reglages;
    const int n = (int)g.size();
    int pos = 0, blocs = 0;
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
        if (glisse)
            r.thresholdDb = reglages.thresholdDb - (float)(++blocs % 2);
        float* ch[2] = {g.data() + pos, d.data() + pos};
        const float* cle[2] = {s.g.data() + pos, s.d.data() + pos};
        m.traiter (ch, 2, bloc, r, corvelle::Cle{cle, canauxCle});
        pos += bloc;
        benchmark::ClobberMemory();
    }
    compter (state, state.iterations() * bloc);
}

// Runs f in the instruction set of rank state.range (1) among those this
// processor runs (best first), named in the label.
template <class F> void dansLeJeu (benchmark::State& state, F&& f)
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
    f();
    corvelle::interne::quatreVoies::imposerJeu (0);
}

void BM_MoteurBus (benchmark::State& state)
{
    mesurer (state, reglages (false, false));
}
void BM_MoteurAuto (benchmark::State& state)
{
    mesurer (state, reglages (true, false));
}
void BM_MoteurAutoFiltre (benchmark::State& state)
{
    mesurer (state, reglages (true, true));
}
// An external key of range (1) channels, the filter off or on (range (2)): the
// same work as the filter's path, the key read in the filter's place.
void BM_MoteurCle (benchmark::State& state)
{
    mesurer (state, reglages (true, state.range (2) != 0), false, (int)state.range (1));
}
void BM_MoteurGlisse (benchmark::State& state)
{
    mesurer (state, reglages (true, false), true);
}
void BM_MoteurBusJeu (benchmark::State& state)
{
    dansLeJeu (state, [&] { mesurer (state, reglages (false, false)); });
}
void BM_MoteurAutoFiltreJeu (benchmark::State& state)
{
    dansLeJeu (state, [&] { mesurer (state, reglages (true, true)); });
}

// The simulator over the test signal, Auto's settings, blocks of 32: one call
// for range (0) thresholds at once; frames counted once per call.
void BM_SimulateurJeu (benchmark::State& state)
{
    dansLeJeu (state,
               [&]
               {
                   const auto& s = signal();
                   const float* canaux[2] = {s.g.data(), s.d.data()};
                   corvelle::Reglages r = reglages (true, true);
                   r.ratio = 2.0f;
                   r.attackMs = 30.0f;
                   const int n = (int)s.g.size();
                   const corvelle::Simulateur sim (canaux, 2, n, FS, 32, r);
                   const int nombre = (int)state.range (0);
                   std::vector<float> lues[4];
                   float* sorties[4];
                   for (int k = 0; k < 4; ++k)
                   {
                       lues[k].resize ((size_t)sim.nombreBlocs());
                       sorties[k] = lues[k].data();
                   }
                   const float seuils[4] = {-20.0f, -24.0f, -16.0f, -28.0f};
                   for (auto _ : state)
                   {
                       sim.reductions (seuils, nombre, sorties);
                       benchmark::DoNotOptimize (lues[0].data());
                   }
                   compter (state, state.iterations() * (int64_t)n);
               });
}

BENCHMARK (BM_MoteurBus)->Arg (32)->Arg (64)->Arg (512);
BENCHMARK (BM_MoteurAuto)->Arg (512);
BENCHMARK (BM_MoteurAutoFiltre)->Arg (64)->Arg (512);
BENCHMARK (BM_MoteurCle)->ArgsProduct ({{64, 512}, {1, 2}, {0, 1}});
BENCHMARK (BM_MoteurGlisse)->Arg (64);
BENCHMARK (BM_MoteurBusJeu)->ArgsProduct ({{64, 512}, {0, 1, 2, 3}});
BENCHMARK (BM_MoteurAutoFiltreJeu)->ArgsProduct ({{512}, {0, 1, 2, 3}});
BENCHMARK (BM_SimulateurJeu)->ArgsProduct ({{1, 2, 4}, {0, 3}});
} // namespace

BENCHMARK_MAIN();
