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

    if (attendre && ! entendue)
        for (int c = 0; c < n && ! entendue; ++c)
            for (int i = 0; i < bloc.getNumSamples() && ! entendue; ++i)
                entendue = canaux[c][i] != 0.0f;
    const bool active = ! attendre || entendue;
    pilote.store (active, std::memory_order_relaxed);
    return active ? Cle{canaux, n} : Cle{};
}
} // namespace corvelle
