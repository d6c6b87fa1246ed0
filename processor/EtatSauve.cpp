// The saved state: the parameter tree as one-line XML in JUCE's binary wrapping
// (magic "VC2!", little-endian length, the text, a zero byte).
#include "PluginProcessor.h"

#include "BlocEtat.h"

#include <cmath>

void CorvelleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto copie = parametres.copyState();
    if (! copie.isValid())
        return;
    if (const auto xml = copie.createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A refused block (malformed, hostile or beyond the reader's bounds) leaves
    // every parameter as it was.
    const auto xml = sizeInBytes > 0 ? corvelle::etat::lireBloc (data, (std::size_t)sizeInBytes) : nullptr;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametres.state.getType().toString()))
        return;
    // A value that is not a finite number would reach the host and the engine as
    // NaN or infinity: such a parameter takes its default, as if its value were missing.
    for (auto* enfant : xml->getChildIterator())
        if (enfant->hasAttribute ("value") && ! std::isfinite (enfant->getDoubleAttribute ("value")))
            enfant->removeAttribute ("value");
    parametres.replaceState (juce::ValueTree::fromXml (*xml));
}
