// The faceplate build (once per faceplate size) and the 33 ms repaint of the
// two VU windows: the faceplate blitted under the needles and the glass.

#include "editor/Facade.h"
#include "editor/Vu.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
facade::Scene sceneLivree()
{
    const facade::Boutons boutons{
        juce::Point<float>{149, 284}, {349, 284}, {538, 116}, {686, 116}, {834, 116}, {538, 284}, {686, 284}};
    return {{16, 56, 948, 349}, {70, 132, 190, 97}, {270, 132, 190, 97}, boutons, {}};
}

void assurerJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}

void BM_ConstruireFacade (benchmark::State& etat)
{
    assurerJuce();
    const auto scene = sceneLivree();
    for (auto _ : etat)
    {
        auto images = facade::construire (scene);
        benchmark::DoNotOptimize (images.fond.getPixelData());
    }
}
BENCHMARK (BM_ConstruireFacade)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_Vieillir (benchmark::State& etat)
{
    assurerJuce();
    const auto scene = sceneLivree();
    const auto base = facade::peindreBase (948, 349);
    const auto impression = facade::peindreImpression (948, 349, scene);
    juce::Random alea (7);
    const auto usure = facade::preparerUsure (948, 349, scene.boutons, alea);
    for (auto _ : etat)
    {
        etat.PauseTiming();
        auto fond = base.createCopy();
        etat.ResumeTiming();
        facade::vieillir (fond, impression, usure, 948, 349);
        benchmark::DoNotOptimize (fond.getPixelData());
    }
}
BENCHMARK (BM_Vieillir)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// One timer tick's repaint: the VU windows + 8 px, as the window paints them
// into its 980 × 503 back buffer. Arguments: the display scale (1, or 2 on a
// high-density display, where the 2x images blit one to one) and whether the
// half-scale copies are used.
void BM_RepeindreVus (benchmark::State& etat)
{
    assurerJuce();
    const auto scene = sceneLivree();
    const auto images = facade::construire (scene);
    const int echelle = (int)etat.range (0);
    facade::CacheEcran cache;
    auto* avecCache = etat.range (1) != 0 ? &cache : nullptr;
    juce::Image fenetre (juce::Image::ARGB, 980 * echelle, 503 * echelle, true);
    const auto zone = scene.vuGauche.getUnion (scene.vuDroit).expanded (8);
    float reduction = 0.0f;
    for (auto _ : etat)
    {
        juce::Graphics g (fenetre);
        g.addTransform (juce::AffineTransform::scale ((float)echelle));
        g.reduceClipRegion (zone);
        g.fillAll (juce::Colour (0xFF0B0B0Cu));
        facade::dessinerPlaque (g, images.fond, images.devant, scene.plaque, scene.vuGauche, scene.vuDroit, reduction, avecCache);
        reduction = reduction > 20.0f ? 0.0f : reduction + 0.37f;
    }
}
BENCHMARK (BM_RepeindreVus)->Args ({1, 1})->Args ({1, 0})->Args ({2, 0})->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// The live part alone: the two needles.
void BM_Aiguilles (benchmark::State& etat)
{
    assurerJuce();
    const auto scene = sceneLivree();
    juce::Image fenetre (juce::Image::ARGB, 980, 503, true);
    float reduction = 0.0f;
    for (auto _ : etat)
    {
        juce::Graphics g (fenetre);
        aiguilleVu (g, scene.vuGauche.toFloat(), reduction);
        aiguilleVu (g, scene.vuDroit.toFloat(), reduction);
        reduction = reduction > 20.0f ? 0.0f : reduction + 0.37f;
    }
}
BENCHMARK (BM_Aiguilles)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
} // namespace
