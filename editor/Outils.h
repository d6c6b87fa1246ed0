#pragma once

// Small helpers shared by the editor's drawing files: number texts, strokes and
// the pure laws behind the knobs and the needles.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace corvelle
{
// A UTF-8 literal as a juce::String (French texts, the minus sign U+2212).
inline juce::String utf8 (const char* texte)
{
    return juce::String (juce::CharPointer_UTF8 (texte));
}

// Nearest integer, a half going to the even neighbour.
int auPlusPres (double x) noexcept;

// "+" above 0, the minus sign below 0, nothing at exactly 0, then |valeur| with
// exactly `decimales` decimals and a decimal comma: -12.34 -> "−12,3".
juce::String signe (double valeur, int decimales);

// A segment stroked `epaisseur` px wide with curved joints and round caps.
void trait (juce::Graphics& g, juce::Point<float> de, juce::Point<float> a, float epaisseur);

// The knob's angle law: proportion 0..1 of the range to radians clockwise from
// 12 o'clock, -135 degrees to +135 degrees.
float angleBouton (double proportion) noexcept;

// The minor ticks of a continuous knob's scale: every 27 degrees from -135 to
// +135, except those within 0.12 rad of a mark.
std::vector<float> graduationsMineures (const std::vector<float>& anglesReperes);

// The needle follower: moves `affichee` toward `cible` as a one-pole filter with
// a 100 ms time constant over dtS seconds (limited to 0..0.2 s), then snaps a
// result below 0.01 dB to 0.
float suivreAiguille (float affichee, float cible, double dtS) noexcept;
} // namespace corvelle
