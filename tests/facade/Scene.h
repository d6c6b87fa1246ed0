#pragma once

// The shipped faceplate scene for the tests, and image helpers.

#include "editor/Facade.h"
#include "editor/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace corvelle::test
{
// Shipped knob centres in faceplate px: THRESHOLD, MAKE-UP, RATIO, ATTACK, RELEASE, MIX, SC HPF.
inline const facade::Boutons BOUTONS_LIVRES{
    juce::Point<float>{149, 284}, {349, 284}, {538, 116}, {686, 116}, {834, 116}, {538, 284}, {686, 284}};

// The shipped 980 × 503 window's faceplate and VU windows. The stand-in legend
// (a name and a scale arc per knob) exercises the print layer without the knobs.
inline facade::Scene sceneLivree (bool avecLegendes = true)
{
    facade::Scene s{{16, 56, 948, 349}, {70, 132, 190, 97}, {270, 132, 190, 97}, BOUTONS_LIVRES, {}};
    if (avecLegendes)
        s.graver = [] (juce::Graphics& g)
        {
            g.setColour (F::ecrit);
            g.setFont (police (11.5f, true));
            for (const auto& c : BOUTONS_LIVRES)
            {
                g.drawText ("LEGENDE", juce::Rectangle<float> (c.x - 84, c.y - 70, 168, 16), juce::Justification::centred, false);
                juce::Path arc;
                arc.addCentredArc (c.x, c.y, 36, 36, 0, -2.356f, 2.356f, true);
                g.strokePath (arc, juce::PathStrokeType (1.5f));
            }
        };
    return s;
}

// FNV-1a over the pixels of an image, row by row.
inline std::uint64_t empreinte (const juce::Image& image)
{
    std::uint64_t h = 1469598103934665603ull;
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < d.height; ++y)
    {
        const auto* ligne = d.getLinePointer (y);
        for (int i = 0; i < d.width * d.pixelStride; ++i)
            h = (h ^ ligne[i]) * 1099511628211ull;
    }
    return h;
}

inline juce::PixelARGB pixelBrut (const juce::Image::BitmapData& d, int x, int y)
{
    return *reinterpret_cast<const juce::PixelARGB*> (d.getPixelPointer (x, y));
}
} // namespace corvelle::test
