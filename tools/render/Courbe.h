#pragma once

// The --gr-plot picture: the input's peak envelope (dBFS) above the gain
// reduction (dB) over time, drawn off-screen with JUCE's graphics.

#include "Statistiques.h"

#include <juce_graphics/juce_graphics.h>

namespace corvelle::rendu
{
inline constexpr int LARGEUR_COURBE = 1200;
inline constexpr int HAUTEUR_COURBE = 600;

juce::Image tracerCourbe (const juce::AudioBuffer<float>& entree, double frequence, const ReleveReduction& reduction,
                          const juce::String& titre);

// The picture as PNG bytes into the stream; false if the stream refused them.
bool ecrirePng (const juce::Image& image, juce::OutputStream& flux);
} // namespace corvelle::rendu
