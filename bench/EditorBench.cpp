// Cost of the editor's live drawing: one knob repaint and one Auto button
// repaint, rendered into an image as the window would paint it. At 30 frames
// per second a repaint of t microseconds costs 30 t / 10^6 of one core.
#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"

#include <memory>

namespace
{
// One editor on one processor for the whole run, on this thread as the message thread.
struct Fenetre
{
    Fenetre()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        editeur.reset (static_cast<CorvelleEditor*> (processeur.createEditor()));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleProcessor processeur;
    std::unique_ptr<CorvelleEditor> editeur;
};

Fenetre& fenetre()
{
    static Fenetre f;
    return f;
}

// Paints `c` and its children into `image` at `echelle`, as a repaint does.
void repeindre (juce::Component& c, juce::Image& image, float echelle)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (echelle));
    c.paintEntireComponent (g, true);
}

juce::Component* premierBouton()
{
    // The first child after the tooltip window is THRESHOLD.
    for (auto* enfant : fenetre().editeur->getChildren())
        if (dynamic_cast<CorvelleEditor::Bouton*> (enfant) != nullptr)
            return enfant;
    return nullptr;
}

void BM_RepeintBouton (benchmark::State& state)
{
    auto* bouton = premierBouton();
    const float echelle = (float)state.range (0);
    juce::Image image (juce::Image::ARGB, (int)(128 * echelle), (int)(118 * echelle), true);
    for (auto _ : state)
    {
        repeindre (*bouton, image, echelle);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_RepeintBouton)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
// The Auto button while listening: glow, gradient face, progress bar and label.
void BM_RepeintBoutonAuto (benchmark::State& state)
{
    CorvelleEditor::BoutonAuto* bouton = nullptr;
    for (auto* enfant : fenetre().editeur->getChildren())
        if (auto* b = dynamic_cast<CorvelleEditor::BoutonAuto*> (enfant))
            bouton = b;
    bouton->etatAffiche = tormise::autoreglage::Auto::ecoute;
    bouton->libelle = CorvelleEditor::BoutonAuto::libellePour (bouton->etatAffiche, 1, 2);
    bouton->progression = 0.5f;

    const float echelle = (float)state.range (0);
    juce::Image image (juce::Image::ARGB, (int)(144 * echelle), (int)(30 * echelle), true);
    for (auto _ : state)
    {
        repeindre (*bouton, image, echelle);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_RepeintBoutonAuto)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
