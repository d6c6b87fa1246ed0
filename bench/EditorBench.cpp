// Cost of the editor's live drawing: one knob repaint and one Auto button
// repaint, rendered into an image as the window would paint it. At 30 frames
// per second a repaint of t microseconds costs 30 t / 10^6 of one core.
#include <benchmark/benchmark.h>

#include "editor/Greffon.h"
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
    CorvelleGreffon processeur;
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

// The first component of type T in the window (the controls sit in the
// picture component the window scales).
template <typename T> T* premier (juce::Component& parent)
{
    for (auto* enfant : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (enfant))
            return t;
        if (auto* t = premier<T> (*enfant))
            return t;
    }
    return nullptr;
}

juce::Component* premierBouton()
{
    // The first knob is THRESHOLD.
    return premier<CorvelleEditor::Bouton> (*fenetre().editeur);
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
    auto* bouton = premier<CorvelleEditor::BoutonAuto> (*fenetre().editeur);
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
