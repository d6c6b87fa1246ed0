#include "EntreeLaterale.h"

namespace corvelle
{
bool EntreeLaterale::accepte (const juce::AudioProcessor::BusesLayout& disposition)
{
    if (disposition.inputBuses.size() > 2)
        return false;
    if (disposition.inputBuses.size() < 2)
        return true;
    const auto cle = disposition.getChannelSet (true, 1);
    return cle.isDisabled() || cle == juce::AudioChannelSet::mono() || cle == juce::AudioChannelSet::stereo();
}

void EntreeLaterale::preparer (bool attendreSignal) noexcept
{
    attendre = attendreSignal;
    entendue = false;
    premierCanal = -1;
    nbCanaux = 0;
    pilote.store (false, std::memory_order_relaxed);
}

//==============================================================================
// Audio thread: no lock, no allocation.
Cle EntreeLaterale::cleDuBloc (const juce::AudioProcessor& processeur, const juce::AudioBuffer<float>& bloc) noexcept
{
    premierCanal = -1;
    nbCanaux = 0;
    const auto* bus = processeur.getBus (true, 1);
    const int n = bus != nullptr && bus->isEnabled() ? juce::jmin (2, bus->getNumberOfChannels()) : 0;
    const int premier = n > 0 ? processeur.getChannelIndexInProcessBlockBuffer (true, 1, 0) : -1;
    if (n == 0 || premier < 0 || premier + n > bloc.getNumChannels())
    {
        pilote.store (false, std::memory_order_relaxed);
        return {};
    }
    premierCanal = premier;
    nbCanaux = n;
    for (int c = 0; c < n; ++c)
        canaux[c] = bloc.getReadPointer (premier + c);

    // Scanned with the framework's vector minimum and maximum: the side-chain of
    // an LV2 that nobody routed is zeros on every block, and a sample-by-sample
    // loop over it cost as much as the compressor itself.
    if (attendre && ! entendue)
        for (int c = 0; c < n && ! entendue; ++c)
        {
            const auto bornes = juce::FloatVectorOperations::findMinAndMax (canaux[c], bloc.getNumSamples());
            entendue = bornes.getStart() != 0.0f || bornes.getEnd() != 0.0f;
        }
    const bool active = ! attendre || entendue;
    pilote.store (active, std::memory_order_relaxed);
    return active ? Cle{canaux, n} : Cle{};
}
} // namespace corvelle
