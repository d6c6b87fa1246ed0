/*
 * Creates the processor and its window for the host, recording each new processor in
 * `dernierProcesseurCree` before handing it over.
 */
#include "Greffon.h"

#include "PluginEditor.h"
#include "processor/DernierCree.h"

juce::AudioProcessorEditor* CorvelleGreffon::createEditor()
{
    return new CorvelleEditor (*this, selection);
}

// The host's entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processeur = new CorvelleGreffon();
    corvelle::dernierProcesseurCree() = processeur;
    return processeur;
}
