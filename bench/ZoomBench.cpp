// The zoomed window: the time from a zoom change to the first complete frame
// (a new layout, and new faceplate layers when the pixels they land on need
// more detail), and one needle frame at 30 fps: the refresh tick and the repaint
// of the two VU windows it asks for, at each zoom and display scale. CPU at
// 30 fps = 30 x the frame time.
#include <benchmark/benchmark.h>

#include "editor/Greffon.h"
#include "editor/PluginEditor.h"

#include <cmath>
#include <memory>

// The refresh tick (private), as the editor's timer calls it.
struct EssaiEditeur
{
    static void tic (CorvelleEditor& e, double ms) { e.tic (ms); }
    static juce::Rectangle<int> zoneRepeinte (CorvelleEditor& e)
    {
        return e.getLocalArea (&e.contenu, e.zoneVus.expanded (8).getIntersection (e.contenu.getLocalBounds()));
    }
};

namespace
{
struct Zoom
{
    Zoom()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        editeur.reset (static_cast<CorvelleEditor*> (processeur.createEditor()));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleGreffon processeur;
    std::unique_ptr<CorvelleEditor> editeur;
};

Zoom& zoom()
{
    static Zoom z;
    return z;
}

void peindreTout (CorvelleEditor& e, float echelle)
{
    auto image = e.createComponentSnapshot (e.getLocalBounds(), true, echelle);
    benchmark::DoNotOptimize (image.getPixelData());
}

// Args: the zoom chosen (percent), the display scale. The window starts from
// 100 % (200 % when going to 100 %), already painted at that display scale.
void BM_ChangerZoom (benchmark::State& state)
{
    auto& e = *zoom().editeur;
    const int cible = (int)state.range (0);
    const float affichage = (float)state.range (1);
    const int depart = cible == 100 ? 200 : 100;
    for (auto _ : state)
    {
        state.PauseTiming();
        e.choisirZoom (depart, false);
        peindreTout (e, affichage);
        state.ResumeTiming();
        e.choisirZoom (cible, false);
        peindreTout (e, affichage);
    }
    e.choisirZoom (100, false);
}
BENCHMARK (BM_ChangerZoom)
    ->Args ({150, 1})
    ->Args ({200, 1})
    ->Args ({125, 2})
    ->Args ({150, 2})
    ->Args ({200, 2})
    ->Args ({100, 2})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);

// Args: zoom (percent), display scale. The engine's reduction moves every frame,
// so both needles move.
void BM_ImageAiguilles30fps (benchmark::State& state)
{
    auto& e = *zoom().editeur;
    e.choisirZoom ((int)state.range (0), false);
    const float affichage = (float)state.range (1);
    peindreTout (e, affichage); // layers built for this zoom and display

    const auto zone = EssaiEditeur::zoneRepeinte (e);
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float)zone.getWidth() * affichage),
                       juce::roundToInt ((float)zone.getHeight() * affichage), false);
    double ms = juce::Time::getMillisecondCounterHiRes();
    int n = 0;
    for (auto _ : state)
    {
        zoom().processeur.moteur.reductionDb.store (6.0f + 5.0f * std::sin ((float)n++ * 0.2f));
        ms += 1000.0 / 30.0;
        EssaiEditeur::tic (e, ms);

        // What the window's peer does for that repaint: the whole tree, clipped to the area.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (affichage));
        g.setOrigin (-zone.getX(), -zone.getY());
        g.reduceClipRegion (zone);
        e.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    e.choisirZoom (100, false);
}
BENCHMARK (BM_ImageAiguilles30fps)
    ->Args ({100, 1})
    ->Args ({150, 1})
    ->Args ({200, 1})
    ->Args ({100, 2})
    ->Args ({150, 2})
    ->Args ({200, 2})
    ->Unit (benchmark::kMicrosecond);
} // namespace
