#pragma once

// The plug-in as hosts load it: the processor with its window. The host's entry
// point (createPluginFilter) makes one of these; the processor layer below
// knows nothing of the editor.

#include "SelectionPresets.h"
#include "processor/PluginProcessor.h"

class CorvelleGreffon final : public CorvelleProcessor
{
public:
    using CorvelleProcessor::CorvelleProcessor;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The window's preset names, kept while the window is closed.
    SelectionPresets selection{*this};
};
