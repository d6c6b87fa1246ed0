#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Moteur.h"

#include <array>
#include <atomic>

namespace corvelle
{
// The seven parameter IDs, in layout order.
inline constexpr std::array<const char*, 7> IDS{"threshold", "ratio", "attack", "release", "makeUp", "mix", "scHpf"};

// The raw (atomic) values of the seven parameters, in the order of IDS.
using ValeursBrutes = std::array<std::atomic<float>*, 7>;

// Nearest integer to a raw choice value, halves going to the even neighbour.
int indexChoix (float brut) noexcept;

// The engine's settings record from the raw parameter values: one atomic load
// each. Choice indices pick their step-table entries; "Auto" release and "Off"
// side-chain filter become 0, which the engine reads as AUTO and Off.
Reglages versReglages (const ValeursBrutes& valeurs) noexcept;

// Text of threshold and make-up: "+" and one decimal above 0.04, one decimal otherwise.
juce::String texteSigne (float valeur, int longueurMax);
} // namespace corvelle
