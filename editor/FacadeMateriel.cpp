// The hardware: screws, scratches, chips, smudges, bevel, badge and the VU
// dials on the faceplate, and the layer of VU glass above the needles.

#include "editor/Facade.h"
#include "editor/FacadeInterne.h"

#include "editor/Vu.h"

#include <cmath>

using juce::AffineTransform;
using juce::Colour;
using juce::ColourGradient;
using juce::Image;
using juce::Point;
using juce::Rectangle;

namespace facade
{
using interne::Contexte;
using interne::deuxPi;
using interne::imageVide;
using interne::versPlaque;

namespace
{
    // Joins a 24-bit colour with an opacity from 0 to 1: 0.37 becomes 94 in the top byte.
    // Opacities outside the range are clamped, and a top byte already in rgb is dropped.
    Colour rgbAlpha (juce::uint32 rgb, float alpha)
    {
        const auto octet = (juce::uint32)juce::jlimit (0, 255, juce::roundToInt (255.0f * alpha));
        return Colour ((octet << 24) | (rgb & 0xFFFFFFu));
    }

    // The maker's mark on the badge: a ring around a T, in a 64-unit box.
    juce::Path marqueFabricant()
    {
        juce::Path p;
        p.addEllipse (10.0f, 10.0f, 44.0f, 44.0f);
        p.startNewSubPath (21.0f, 23.0f);
        p.lineTo (43.0f, 23.0f);
        p.startNewSubPath (32.0f, 23.0f);
        p.lineTo (32.0f, 45.0f);
        return p;
    }

    void badge (juce::Graphics& g)
    {
        // Three translucent layers, each smaller than the last, add up to a shadow that darkens
        // towards the badge. It reaches about 1.6 px below the badge but only 0.3 px above, so it
        // seems to fall downwards.
        g.setColour (Colour (0x1B000000u));
        g.fillRoundedRectangle (839.028f, 18.658f, 19.944f, 19.944f, 4.9095f);
        g.fillRoundedRectangle (839.352f, 18.982f, 19.296f, 19.296f, 4.5855f);
        g.fillRoundedRectangle (839.676f, 19.306f, 18.648f, 18.648f, 4.2615f);

        g.setGradientFill (ColourGradient (Colour (0xFFC6C9CEu), 840.0f, 19.0f, Colour (0xFF3C3F44u), 840.0f, 37.0f, false));
        g.fillRoundedRectangle (840.0f, 19.0f, 18.0f, 18.0f, 3.9375f);
        g.setColour (Colour (0xFF0A0A0Au));
        g.fillRoundedRectangle (840.81f, 19.81f, 16.38f, 16.38f, 3.1275f);
        g.setGradientFill (ColourGradient (Colour (0x1AFFFFFFu), 840.81f, 19.81f, Colour (0x00FFFFFFu), 840.81f, 28.819f, false));
        g.fillRoundedRectangle (840.81f, 19.81f, 16.38f, 16.38f, 3.1275f);

        // The mark shrinks to 74 % around the centre of its 64-unit box, then 0.28125 (18 / 64)
        // fits the box to the 18 px badge. The box centre (32, 32) lands on (849, 28), the middle
        // of the badge.
        const auto versBadge = AffineTransform::scale (0.74f, 0.74f, 32.0f, 32.0f).scaled (0.28125f).translated (840.0f, 19.0f);
        auto marque = marqueFabricant();
        marque.applyTransform (versBadge);
        g.setColour (juce::Colours::white);
        // The path is already transformed, so the 6-unit stroke must be scaled by hand, to about
        // 1.25 px.
        g.strokePath (
            marque, juce::PathStrokeType (6.0f * 0.74f * 0.28125f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

// The x of 15 is the middle of the 30 px rack ears. The order also decides which random draws each
// screw gets in peindreMateriel.
std::array<Point<float>, 4> vis (float W, float H)
{
    return {Point<float>{15.0f, 34.0f}, {15.0f, H - 34.0f}, {W - 15.0f, 34.0f}, {W - 15.0f, H - 34.0f}};
}

// Paints in place over the aged faceplate. The marks take their draws from alea in sequence, so
// adding, removing or moving one changes the marks that follow it.
void peindreMateriel (Image& fond, const Scene& scene, juce::Random& alea)
{
    Contexte c (fond, scene.echelle);
    auto& g = c.g;
    const float W = (float)scene.plaque.getWidth(), H = (float)scene.plaque.getHeight();

    // The groove across the upper right.
    g.setColour (Colour (0x73000000u));
    g.fillRect (Rectangle<float> (466, 198, 440, 1));
    g.setColour (Colour (0x1AFFFFFFu));
    g.fillRect (Rectangle<float> (466, 199, 440, 1));

    // Screws in their ear slots, with corrosion specks.
    for (const auto S : vis (W, H))
    {
        g.setColour (Colour (0xFF1F1F23u));
        g.fillRoundedRectangle (S.x - 6.0f, S.y - 11.0f, 12.0f, 22.0f, 6.0f);
        // The gradient runs across the head from light at the upper left to dark at the lower
        // right.
        g.setGradientFill (ColourGradient (Colour (0xFFF5F5F4u), S - Point<float> (6.5f, 6.5f), Colour (0xFF57534Eu),
                                           S + Point<float> (6.5f, 6.5f), false));
        g.fillEllipse (S.x - 6.5f, S.y - 6.5f, 13.0f, 13.0f);
        g.setColour (Colour (0xCC292524u));
        g.drawLine ({S + Point<float> (-4.55f, -1.625f), S + Point<float> (4.55f, 1.625f)}, 1.82f);
        for (int i = 0; i < 18; ++i)
        {
            // Draws are stored in separate variables first, which fixes their order; as arguments
            // of one call they could be evaluated in any order.
            const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
            // The distance runs from 1.3 to 6.5 px, which keeps speck centres off the middle of
            // the head and lets some specks overlap its rim.
            const float a = u1 * deuxPi, rho = (0.2f + 0.8f * u2) * 6.5f;
            g.setColour (rgbAlpha (0x7E421Eu, 0.24f + 0.39f * u3));
            g.fillEllipse (Rectangle<float> (1.6f, 1.6f).withCentre (S + Point<float> (std::cos (a), std::sin (a)) * rho));
        }
    }

    // Eighty scratches, each a slightly wandering 16-segment path.
    for (int i = 0; i < 80; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat(), u4 = alea.nextFloat();
        const bool retourne = alea.nextBool();
        const float u6 = alea.nextFloat();
        // Four in ten scratches are forced into the lower 45 % of the plate and the rest fall over
        // the full height, so about two thirds end up low. Both branches use u3, so the number of
        // draws stays the same.
        Point<float> p{W * u1, H * (u2 < 0.4f ? 0.55f + 0.45f * u3 : u3)};
        // The heading stays within 0.6 radians of horizontal, to the right or, when turned by pi,
        // to the left.
        float cap = 1.2f * u4 - 0.6f + (retourne ? juce::MathConstants<float>::pi : 0.0f);
        // Total length is 4 to 37 px, shared by 16 steps: u6 = 0.5 gives 20.5 px, or about 1.28 px
        // a step.
        const float pas = (4.0f + 33.0f * u6) / 16.0f;
        juce::Path rayure;
        rayure.startNewSubPath (p);
        for (int k = 0; k < 16; ++k)
        {
            // Each step turns by at most 0.03 radians and the turns add up, which bends the line
            // gently without kinks.
            cap += 0.06f * alea.nextFloat() - 0.03f;
            p += Point<float> (std::cos (cap), std::sin (cap)) * pas;
            rayure.lineTo (p);
        }
        const float k1 = alea.nextFloat(), k2 = alea.nextFloat();
        // About 70 % of the scratches are pale and the rest nearly black, with opacity from 0.12
        // to 0.37.
        g.setColour (rgbAlpha (k1 < 0.7f ? 0xD7D4CDu : 0x0A0A0Eu, 0.12f + 0.25f * k2));
        g.strokePath (rayure, juce::PathStrokeType (0.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Eight chips: a dark rim around a bare spot.
    for (int i = 0; i < 8; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
        const Point<float> centre{20.0f + (W - 40.0f) * u1, 10.0f + (H - 20.0f) * u2};
        const float s = 0.8f + 1.2f * u3;
        g.setColour (Colour (0xFF161418u));
        g.fillEllipse (Rectangle<float> (2.0f * s + 1.4f, 2.0f * s + 1.4f).withCentre (centre));
        g.setColour (Colour (0xFFAAA8A5u));
        // The spot sits slightly up and left in its rim: with s = 1 it is 1.8 × 1.3 px inside a
        // 3.4 px disc, leaving more dark at the lower right.
        g.fillEllipse (centre.x - s, centre.y - 0.7f * s, 1.8f * s, 1.3f * s);
    }

    // Four smudges beside the knobs.
    for (int i = 0; i < 4; ++i)
    {
        // The bound must match the size of Boutons, since n indexes that array directly.
        const int n = alea.nextInt (7);
        const float u = alea.nextFloat();
        const auto centre = scene.boutons[(size_t)n] + Point<float> (std::cos (deuxPi * u), std::sin (deuxPi * u)) * 42.0f;
        // The radial fade reaches zero at 12 px, so the ellipse's extra 3 px above and below stay
        // clear. Both ends share the same red, green and blue, so only the opacity changes.
        g.setGradientFill (
            ColourGradient (Colour (0x21BEBEC8u), centre, Colour (0x00BEBEC8u), centre.translated (12.0f, 0.0f), true));
        g.fillEllipse (centre.x - 12.0f, centre.y - 15.0f, 24.0f, 30.0f);
    }

    // Bevel: lit top edge, dark bottom edge.
    g.setColour (Colour (0x2EFFFFFFu));
    g.fillRect (4.0f, 1.0f, W - 8.0f, 1.0f);
    g.setColour (Colour (0x99000000u));
    g.fillRect (4.0f, H - 1.0f, W - 8.0f, 1.0f);

    badge (g);

    // The dials come last, over the scratches and other marks. The numbers 11 and 23 match those
    // peindreVitre passes for the same windows.
    fondVu (g, versPlaque (scene.vuGauche, scene.plaque), 11);
    fondVu (g, versPlaque (scene.vuDroit, scene.plaque), 23);
}

// Uses no shared generator, so it does not depend on the draws made for the marks. The image
// starts transparent and has the same size as the base, so both can be placed with the same
// mapping.
Image peindreVitre (const Scene& scene)
{
    auto image = imageVide (scene.plaque.getWidth(), scene.plaque.getHeight(), scene.echelle);
    Contexte c (image, scene.echelle);
    devantVu (c.g, versPlaque (scene.vuGauche, scene.plaque), 11);
    devantVu (c.g, versPlaque (scene.vuDroit, scene.plaque), 23);
    return image;
}
} // namespace facade
