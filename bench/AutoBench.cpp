// The Auto analysis on six seconds of stereo audio at 48 kHz, a recording that
// takes the search through its whole bisection. Run it on an otherwise idle
// machine: the analysis uses both cores.

#include "auto/Analyse.h"
#include "processor/PluginProcessor.h"
#include "tests/auto/Reference.h"

#include "Simulateur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
juce::AudioBuffer<float> enregistrement (double fs, double secondes)
{
    const int n = (int)(fs * secondes);
    juce::AudioBuffer<float> b (2, n);
    juce::Random r (42);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        const float env = 0.4f * (float)(0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t));
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, env * (r.nextFloat() * 2.0f - 1.0f));
    }
    return b;
}

void BM_CalculerAuto (benchmark::State& etat)
{
    const auto rec = enregistrement (48000.0, 6.0);
    const juce::String piste = etat.range (0) == 0 ? "Voix" : "Drums";
    for (auto _ : etat)
    {
        auto r = tormise::autoreglage::calculerAuto (rec, 48000.0, piste);
        benchmark::DoNotOptimize (r);
    }
}
// One pass of the engine over the recording, in 32-sample blocks, as the
// analysis runs it up to 32 times.
void BM_PasseMoteur (benchmark::State& etat)
{
    const auto rec = enregistrement (48000.0, 6.0);
    corvelle::Reglages r;
    r.thresholdDb = -15.0f;
    r.ratio = 2.0f;
    r.attackMs = 30.0f;
    r.releaseS = 0.0f;
    r.mixPct = (float)etat.range (0);
    r.scHpfHz = 90.0f;
    float tampon[2][32];
    float* canaux[2] = {tampon[0], tampon[1]};
    for (auto _ : etat)
    {
        corvelle::Moteur m;
        m.preparer (48000.0, 32, 2);
        for (int off = 0; off < rec.getNumSamples(); off += 32)
        {
            for (int c = 0; c < 2; ++c)
                std::copy (rec.getReadPointer (c, off), rec.getReadPointer (c, off) + 32, tampon[c]);
            m.traiter (canaux, 2, 32, r);
        }
        benchmark::DoNotOptimize (m.reductionDb.load());
    }
}
BENCHMARK (BM_PasseMoteur)->Arg (0)->Arg (100)->Unit (benchmark::kMillisecond);

// The analysis's two parts: the detector levels of both passes, computed once,
// then one threshold's readings over them.
corvelle::Reglages reglagesVoix()
{
    corvelle::Reglages r;
    r.ratio = 2.0f;
    r.attackMs = 30.0f;
    r.releaseS = 0.0f;
    r.scHpfHz = 90.0f;
    return r;
}
void BM_SimulateurDetecteur (benchmark::State& etat)
{
    const auto rec = enregistrement (48000.0, 6.0);
    for (auto _ : etat)
    {
        corvelle::Simulateur s (rec.getArrayOfReadPointers(), 2, rec.getNumSamples(), 48000.0, 32, reglagesVoix());
        benchmark::DoNotOptimize (s.nombreBlocs());
    }
}
BENCHMARK (BM_SimulateurDetecteur)->Unit (benchmark::kMillisecond);

// One replay of both passes: one threshold (argument 1), or as many at once as
// the processor's lanes allow (argument 0: four with AVX2, else two).
void BM_SimulateurSeuil (benchmark::State& etat)
{
    const auto rec = enregistrement (48000.0, 6.0);
    const corvelle::Simulateur s (rec.getArrayOfReadPointers(), 2, rec.getNumSamples(), 48000.0, 32, reglagesVoix());
    const int nombre = etat.range (0) == 1 ? 1 : corvelle::Simulateur::voies();
    const float seuils[4] = {-15.0f, -14.0f, -13.0f, -12.0f};
    std::vector<float> lues[4];
    float* sorties[4];
    for (int k = 0; k < 4; ++k)
    {
        lues[k].resize ((size_t)s.nombreBlocs());
        sorties[k] = lues[k].data();
    }
    for (auto _ : etat)
    {
        s.reductions (seuils, nombre, sorties);
        benchmark::DoNotOptimize (lues[0].data());
    }
    etat.counters["seuils"] = nombre;
}
BENCHMARK (BM_SimulateurSeuil)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->ThreadRange (1, 2)->UseRealTime();

BENCHMARK (BM_CalculerAuto)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same search done plainly, one threshold after the other on one core, with
// a fully wet mix and a juce::AudioBuffer scratch block: the baseline.
void BM_CalculerAutoSimple (benchmark::State& etat)
{
    const auto rec = enregistrement (48000.0, 6.0);
    const juce::String piste = etat.range (0) == 0 ? "Voix" : "Drums";
    for (auto _ : etat)
    {
        auto r = corvelle::test::analyseReference (rec, 48000.0, piste);
        benchmark::DoNotOptimize (r);
    }
}
BENCHMARK (BM_CalculerAutoSimple)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
