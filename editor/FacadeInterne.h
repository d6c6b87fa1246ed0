#pragma once

// What the faceplate's source files share and no one else needs: the image and
// drawing context every step paints into, and the noise lattice's addressing.

#include "editor/Facade.h"

#include <algorithm>

namespace facade::interne
{
inline constexpr float deuxPi = juce::MathConstants<float>::twoPi;
inline constexpr float stries = 2.0f; // brushing streaks per faceplate px, whatever the image scale

// A W × H faceplate at `echelle` image px per faceplate px.
inline juce::Image imageVide (int W, int H, float echelle)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (echelle * (float)W), juce::roundToInt (echelle * (float)H), true,
                        juce::SoftwareImageType());
}

// A context drawing in faceplate px on an image `echelle` times larger.
struct Contexte
{
    Contexte (juce::Image& image, float echelle)
        : g (image)
    {
        g.addTransform (juce::AffineTransform::scale (echelle));
    }
    juce::Graphics g;
};

inline float lisse (float f) noexcept
{
    return f * f * (3.0f - 2.0f * f);
}

// Lattice cell and smoothstep weight along one axis of a Bruit.
struct Coordonnee
{
    int indice;
    float poids;
};

inline Coordonnee coordonnee (float z, float pas, int points) noexcept
{
    const float g = z / pas;
    const int i = std::min ((int)std::max (g, 0.0f), points - 2);
    return {i, lisse (std::min (g - (float)i, 1.0f))};
}

// A rectangle in window coordinates, in faceplate px.
inline juce::Rectangle<float> versPlaque (juce::Rectangle<int> zone, juce::Rectangle<int> plaque)
{
    return (zone - plaque.getPosition()).toFloat();
}
} // namespace facade::interne
