#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Faits.h"
#include "Moteur.h"

#include <array>
#include <atomic>

namespace corvelle
{
// The raw (atomic) values of the seven parameters, in the order of IDS.
using ValeursBrutes = std::array<std::atomic<float>*, 7>;

// The engine's settings record from the raw parameter values: one atomic load
// each. Choice indices pick their step-table entries; "Auto" release and "Off"
// side-chain filter become 0, which the engine reads as AUTO and Off.
Reglages versReglages (const ValeursBrutes& valeurs) noexcept;
} // namespace corvelle
