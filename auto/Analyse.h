#pragma once

// The Auto analysis: the settings that give the target gain reduction on a
// recording of the dry input, and their summary. Uses only its arguments; runs
// on the Auto controller's worker.

#include "Auto.h"

namespace tormise::autoreglage
{
Resultat calculerAuto (const juce::AudioBuffer<float>& enregistrement, double sampleRate, const juce::String& nomPiste);
} // namespace tormise::autoreglage
