// Opening the window: from createEditor to its first complete paint (which
// builds the faceplate on the first layout).

#include "editor/Greffon.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_OuvrirFenetre (benchmark::State& etat)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    CorvelleGreffon processeur;
    for (auto _ : etat)
    {
        std::unique_ptr<juce::AudioProcessorEditor> fenetre (processeur.createEditor());
        auto image = fenetre->createComponentSnapshot (fenetre->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_OuvrirFenetre)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
