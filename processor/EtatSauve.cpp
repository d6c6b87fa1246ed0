// The saved state: the parameter tree as one-line XML in JUCE's binary wrapping
// (magic "VC2!", little-endian length, the text, a zero byte).
#include "PluginProcessor.h"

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
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametres.state.getType().toString()))
        return;
    parametres.replaceState (juce::ValueTree::fromXml (*xml));
}
