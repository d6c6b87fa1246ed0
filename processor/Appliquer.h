#pragma once

// A whole setting taken from or put into the parameters: the program change,
// a preset chosen in the window, the A/B switch and the tools all move the
// seven parameters through here.

#include "Preregles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvelle
{
// The seven raw values the parameters hold now.
Valeurs lireValeurs (juce::AudioProcessorValueTreeState& parametres);

// Moves every parameter whose value differs from `valeurs` (clamped to its range
// and step), each as one host-notified gesture: begin, the value, end. The
// others are left alone (no gesture a host would record as a touch). Message
// thread, or the only thread when there is no message loop. Returns how many moved.
int appliquerValeurs (juce::AudioProcessorValueTreeState& parametres, const Valeurs& valeurs);
} // namespace corvelle
