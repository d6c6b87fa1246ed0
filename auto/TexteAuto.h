#pragma once

// The Auto analysis's reading of the track name and its one-line French summary.

#include <juce_core/juce_core.h>

namespace tormise::autoreglage
{
// True when the host's track name designates drums ("batterie", "drum", "drm"
// or "kit" anywhere in it, in any case).
bool designeBatterie (const juce::String& nomPiste);

// Gain reduction the analysis aims at, dB: 4 on drums, 2 otherwise.
double cibleReduction (const juce::String& nomPiste);

// "batterie" for drums; "master" for an empty name or one that reads like an
// output, a mix or a two-bus; "bus" otherwise. Only the text depends on it.
juce::String motPiste (const juce::String& nomPiste);

// Nearest integer, halves going away from zero.
double arrondi (double x) noexcept;

// The summary, for example
// "Colle de bus : Threshold −18,3 dB, 2:1 → 2,0 dB de réduction, Make-Up +2 dB",
// with a warning appended when the threshold ended at an end of its range short
// of (or well beyond) the target.
juce::String texteResume (const juce::String& nomPiste, double seuil, double reduction, double makeUp);
} // namespace tormise::autoreglage
