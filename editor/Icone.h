#pragma once

// The application icon: the logo's VU-meter emblem on a rounded dark tile in
// the faceplate's colours. Below 56 px the emblem is redrawn without its ticks
// and with strokes of at least about 1.5 px, so that it stays crisp down to
// 16 px; below 40 px the tile loses its shadow, glow and sheen.

#include <juce_graphics/juce_graphics.h>

namespace corvelle
{
// Draws the icon in the largest square centred in `zone` (transparent around the tile).
void dessinerIcone (juce::Graphics& g, juce::Rectangle<float> zone);

// The icon as a `taille` x `taille` ARGB picture (taille from 1 to 4096 px).
juce::Image imageIcone (int taille);
} // namespace corvelle
