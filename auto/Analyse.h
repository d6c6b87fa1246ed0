#pragma once

// The Auto analysis: the settings that give the target gain reduction on a
// recording of the dry input, and their summary. Uses only its arguments; runs
// on the Auto controller's worker.

#include "Auto.h"

namespace tormise::autoreglage
{
// cle: the side-chain's recording of the same samples, when the side-chain drove
// the detector: detection is then simulated from it (the threshold fits the
// signal that drives the compressor), and the summary says so.
Resultat calculerAuto (const juce::AudioBuffer<float>& enregistrement, double sampleRate, const juce::String& nomPiste,
                       const juce::AudioBuffer<float>* cle = nullptr);
} // namespace tormise::autoreglage
