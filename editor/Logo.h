#pragma once

// The logo of the window header: a cherry VU-meter emblem and the wordmark.

#include <juce_graphics/juce_graphics.h>

namespace corvelle
{
// The two logo paths, parsed once from SVG path data.
struct Traces
{
    juce::Path embleme; // 100-unit design space, y downwards, pivot at (50, 84)
    juce::Path lettres; // baseline y = 0, y negative upwards, capital height 750, left edge x = 73
};

// The shared logo paths, built on first use (thread-safe) and kept until unload.
const Traces& lesTraces();

// Draws the emblem and the wordmark. `ancre` is the logo's left anchor on the
// vertical middle of the line, `taille` the wordmark's capital height in px.
void dessinerLogo (juce::Graphics& g, juce::Point<float> ancre, float taille, juce::Colour couleur);
} // namespace corvelle
