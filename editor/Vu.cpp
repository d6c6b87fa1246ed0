/*
 * Draws a needle meter in three layers: fondVu() paints the case and the dial, aiguilleVu() the
 * needle, devantVu() the glass with its shadows, lamps and dust. Each layer rebuilds GeometrieVu
 * from its rectangle, so all three need the same one to line up. The dial's paper is opaque and
 * has to go down before the needle, and the glass goes over both. Ticks and needle get their angle
 * through the same chain, from decibels to amplitude to positionVu() to radians. The wear marks
 * come from a generator seeded with graine, so equal seeds and sizes redraw the same marks.
 */
#include "editor/Vu.h"

#include "editor/Palette.h"

#include <cmath>

using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::PathStrokeType;
using juce::Point;
using juce::Rectangle;

namespace
{
// An RGB colour (0xRRGGBB) at a float alpha, the alpha byte rounded to nearest.
Colour rgbAlpha (juce::uint32 rgb, float alpha)
{
    // The clamp keeps the value within one byte before it is shifted into the top of the word;
    // 0.35 gives 89.25, hence 89.
    const auto octet = (juce::uint32)juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
    return Colour ((octet << 24) | (rgb & 0xFFFFFFu));
}

// The scale position t (0 … 1) to a needle angle.
float angleDePosition (float t) noexcept
{
    return DEMI_COURSE_VU * (2.0f * t - 1.0f);
}

float angleDeValeur (float amplitude) noexcept
{
    return angleDePosition (positionVu (amplitude));
}

float amplitudeDe (float db) noexcept
{
    // Amplitude ratio, 20 dB per decade: -20 gives 0.1, 0 gives 1 and +3 gives about 1.41.
    return std::pow (10.0f, db / 20.0f);
}

// Position of 0 VU and of the right end (+3) on the scale.
constexpr float T_ZERO = 0.685714f;
constexpr float T_FIN = 1.0000286f;

void texteCentre (juce::Graphics& g, const juce::String& texte, Point<float> centre, float largeur, float hauteur)
{
    g.drawText (texte, Rectangle<float> (largeur, hauteur).withCentre (centre), juce::Justification::centred, false);
}

void trait (juce::Graphics& g, Point<float> de, Point<float> a, float epaisseur)
{
    g.drawLine ({de, a}, epaisseur);
}

// Fill of a radial gradient of the given radius around c over an ellipse.
ColourGradient radial (Point<float> c, float rayon, Colour dedans, Colour dehors)
{
    // JUCE takes the radius from the distance between the two points, so the second lies exactly
    // rayon to the right.
    return ColourGradient (dedans, c, dehors, c.translated (rayon, 0.0f), true);
}
} // namespace

GeometrieVu::GeometrieVu (Rectangle<float> r)
{
    const float ix = 0.045f * r.getWidth(), iy = 0.085f * r.getHeight();
    face = {r.getX() + ix, r.getY() + iy, std::max (r.getWidth() - 2.0f * ix, 0.0f), std::max (r.getHeight() - 2.0f * iy, 0.0f)};
    vitre = face.expanded (2.5f);
    rayon = 1.22f * face.getWidth();
    // Adding rayon to the height puts the top of the scale arc at 0.42 of the face height whatever
    // the radius. A 200 x 100 rectangle at the origin gives a face of 182 x 83, a radius of about
    // 222 and a pivot at y = 265.4, well below the face.
    pivot = {face.getX() + 0.48f * face.getWidth(), face.getY() + 0.42f * face.getHeight() + rayon};
    demiCourse = DEMI_COURSE_VU;
}

Point<float> GeometrieVu::point (float rho, float phi) const noexcept
{
    return {pivot.x + rho * std::sin (phi), pivot.y - rho * std::cos (phi)};
}

float angleAiguille (float reductionDb) noexcept
{
    const float g = reductionDb > 0.0f ? reductionDb : 0.0f; // NaN and negatives read 0
    // A reduction of 20 dB gives amplitude 0.1 and lands on the tick marked 20, no reduction on
    // the 0 tick. The maximum holds deeper reductions at the left stop.
    const float t = std::max (positionVu (amplitudeDe (-g)), 0.0f);
    return angleDePosition (t);
}

void fondVu (juce::Graphics& g, Rectangle<float> r, int graine)
{
    const GeometrieVu geo (r);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto F = geo.face;
    const float fx = F.getX(), fy = F.getY(), fw = F.getWidth(), fh = F.getHeight();
    const float R = geo.rayon;
    // Every draw advances one shared sequence, so adding, removing or reordering a draw changes
    // the marks after it. Draws go into named locals first because C++ leaves the evaluation order
    // of function arguments open.
    juce::Random alea (graine);

    // Soft shadow under the case.
    const float ecarts[] = {6.6f, 5.5f, 4.4f, 3.3f, 2.2f, 1.1f};
    const float coins[] = {11.0f, 10.0f, 9.0f, 8.0f, 7.0f, 6.0f};
    g.setColour (Colour (0x13000000u));
    // Six translucent layers, widest first, add up to a soft edge: about 7 % black where only the
    // widest lies, about 37 % where all overlap. The offset pushes the shadow right and down, so
    // it reaches 8.8 px past the right of r and 10.2 px below it, and needs that room in the clip.
    for (int i = 0; i < 6; ++i)
    {
        const float d = ecarts[i];
        g.fillRoundedRectangle (x + 2.2f - d, y + 3.6f - d, w + 2.0f * d, h + 2.0f * d, coins[i]);
    }

    // Case and its lit edge.
    g.setGradientFill (ColourGradient (Colour (0xFF2A2A2Eu), x, y, Colour (0xFF09090Bu), x, y + h, false));
    g.fillRoundedRectangle (r, 5.0f);
    g.setGradientFill (ColourGradient (Colour (0x61B9B9BEu), x, y, Colour (0x1F6D6D72u), x + w, y + h, false));
    g.drawRoundedRectangle (x + 0.6f, y + 0.6f, w - 1.2f, h - 1.2f, 4.6f, 1.1f);

    // Seven spots where the case edge is worn through.
    for (int i = 0; i < 7; ++i)
    {
        // All five values are drawn before the branch, so the sequence advances equally for either
        // orientation.
        const bool horizontal = alea.nextBool();
        const float u2 = alea.nextFloat();
        const bool premierBord = alea.nextBool();
        const float u4 = alea.nextFloat();
        const float u5 = alea.nextFloat();
        const float longueur = 2.0f + 6.0f * u4;
        g.setColour (rgbAlpha (0xA9A9ADu, 0.35f + 0.35f * u5));
        if (! horizontal)
        {
            const float bord = premierBord ? x + 0.8f : x + w - 0.8f;
            // On a case taller than 12 px the centre stays 6 px from the corners; as a mark is at
            // most 8 px long, it ends at least 2 px before them.
            const float centre = y + 6.0f + u2 * (h - 12.0f);
            g.fillRoundedRectangle (bord - 0.65f, centre - longueur / 2.0f, 1.3f, longueur, 0.6f);
        }
        else
        {
            const float bord = premierBord ? y + 0.8f : y + h - 0.8f;
            const float centre = x + 6.0f + u2 * (w - 12.0f);
            g.fillRoundedRectangle (centre - longueur / 2.0f, bord - 0.65f, longueur, 1.3f, 0.6f);
        }
    }

    // Five hairline scratches over the whole meter.
    for (int i = 0; i < 5; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
        const float u4 = alea.nextFloat(), u5 = alea.nextFloat();
        const Point<float> s{x + u1 * w, y + u2 * h};
        const float a = 3.14f * u3, l = 5.0f + 14.0f * u4;
        g.setColour (rgbAlpha (0xFFFFFFu, 0.06f + 0.06f * u5));
        trait (g, s, s + Point<float> (std::cos (a), std::sin (a)) * l, 0.5f);
    }

    // Chrome frame and the black gap inside it.
    g.setGradientFill (ColourGradient (Colour (0xFFF1ECE2u), fx, fy - 2.5f, Colour (0xFF6F6A62u), fx, fy + fh + 2.5f, false));
    // 4 px outside the face against 2.5 px for the black gap leaves a chrome ring 1.5 px wide; the
    // gap ends where geo.vitre does.
    g.fillRoundedRectangle (fx - 4.0f, fy - 4.0f, fw + 8.0f, fh + 8.0f, 3.6f);
    g.setColour (Colour (0xFF050505u));
    g.fillRoundedRectangle (fx - 2.5f, fy - 2.5f, fw + 5.0f, fh + 5.0f, 2.5f);

    // The dial, clipped to the face.
    juce::Graphics::ScopedSaveState etat (g);
    g.reduceClipRegion (F.toNearestInt());
    if (fw <= 0.0f || fh <= 0.0f)
        return;

    // Paper, tint and vignette.
    {
        ColourGradient papier = radial ({geo.pivot.x, fy + 0.62f * fh}, 0.66f * fw, Colour (0xFFFFD667u), Colour (0xFFD47B14u));
        papier.addColour (0.5, Colour (0xFFF6AD33u));
        g.setGradientFill (papier);
        g.fillRect (F);
        g.setColour (Colour (0x1A7A4A12u));
        g.fillRect (F);
        ColourGradient vignette =
            radial ({fx + 0.5f * fw, fy + 0.55f * fh}, 0.52f * fw, Colour (0x00000000u), Colour (0x8C6A3208u));
        // The stop at 0.45 keeps its brown at zero alpha, so the middle stays clear out to 0.234
        // of the face width and then darkens to 55 % at the full radius.
        vignette.addColour (0.45, Colour (0x006A3208u));
        g.setGradientFill (vignette);
        g.fillRect (F);
    }

    // The two lamps behind the dial.
    for (const float px : {0.095f, 0.905f})
    {
        // The same centre as lampesX and lampeY in devantVu(); if one changes alone, the glow and
        // the bulb come apart.
        const Point<float> c{fx + px * fw, fy + 0.916f * fh};
        ColourGradient lampe = radial (c, 0.5f * fh, Colour (0xF2FFF6D8u), Colour (0x00FFD27Au));
        lampe.addColour (0.3, Colour (0x99FFE6A0u));
        g.setGradientFill (lampe);
        g.fillEllipse (Rectangle<float> (fh, fh).withCentre (c));
    }

    // Fourteen age spots.
    for (int i = 0; i < 14; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
        const float u4 = alea.nextFloat(), u5 = alea.nextFloat(), u6 = alea.nextFloat();
        const Point<float> c{fx + u1 * fw, fy + (0.05f + 0.8f * u2) * fh};
        // The product of two uniform draws favours small spots: the half-width runs from 0.4 to
        // 1.8 px, with a mean of 0.75.
        const float rho = 0.4f + 1.4f * u3 * u4;
        g.setColour (rgbAlpha (0x6B3C10u, 0.10f + 0.22f * u5));
        g.fillEllipse (Rectangle<float> (2.0f * rho, (0.8f + 0.3f * u6) * 2.0f * rho).withCentre (c));
    }

    // One stain ring.
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
        const Point<float> c{fx + (0.2f + 0.6f * u1) * fw, fy + (0.2f + 0.3f * u2) * fh};
        const float rho = (0.1f + 0.06f * u3) * fh;
        g.setColour (Colour (0x147A4A14u));
        g.drawEllipse (Rectangle<float> (2.0f * rho, 1.7f * rho).withCentre (c), 1.0f);
    }

    // Scale arcs: the black run up to 0 VU, then the red zone.
    {
        Path noir;
        // JUCE measures arc angles clockwise from the top, as GeometrieVu::point() does, so the
        // same angles serve for arcs, ticks and needle.
        noir.addCentredArc (geo.pivot.x, geo.pivot.y, R, R, 0.0f, angleDePosition (0.0f), angleDePosition (T_ZERO), true);
        g.setColour (ENCRE_VU.withAlpha ((juce::uint8)0xED));
        g.strokePath (noir, PathStrokeType (1.1f, PathStrokeType::mitered, PathStrokeType::butt));
        // Half the stroke width inside R, so the 0.07 fh band has its outer edge on the black
        // arc's radius.
        const float rr = R - 0.035f * fh;
        Path rouge;
        rouge.addCentredArc (geo.pivot.x, geo.pivot.y, rr, rr, 0.0f, angleDePosition (T_ZERO), angleDePosition (T_FIN), true);
        g.setColour (ROUGE_VU.withAlpha ((juce::uint8)0xEB));
        g.strokePath (rouge, PathStrokeType (0.07f * fh, PathStrokeType::mitered, PathStrokeType::butt));
    }

    // Ticks and numbers of the VU scale.
    g.setColour (ENCRE_VU.withAlpha ((juce::uint8)0xED));
    g.setFont (police (0.15f * fh, false));
    for (const int n : {-20, -10, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3})
    {
        const float phi = angleDeValeur (amplitudeDe ((float)n));
        if (n == -6 || n == -4)
        {
            trait (g, geo.point (R, phi), geo.point (R + 0.07f * fh, phi), 1.0f);
            continue;
        }
        trait (g, geo.point (R, phi), geo.point (R + 0.11f * fh, phi), 1.3f);
        // Numbers lose their sign here; the large signs at the upper corners tell the two sides
        // apart.
        texteCentre (g, juce::String (std::abs (n)), geo.point (R + 0.21f * fh, phi), 0.3f * fh, 0.17f * fh);
    }

    // Signs at the upper corners.
    g.setFont (police (0.24f * fh, false));
    texteCentre (g, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), {fx + 0.10f * fw, fy + 0.13f * fh}, 0.3f * fh,
                 0.26f * fh);
    texteCentre (g, "+", {fx + 0.88f * fw, fy + 0.13f * fh}, 0.3f * fh, 0.26f * fh);

    // Percentage scale inside the arc.
    g.setFont (police (0.085f * fh, false));
    for (int k = 0; k <= 100; k += 10)
    {
        // k is a percentage of amplitude, so 100 stands at the same angle as 0 VU, and 50, about
        // -6.02 dB, almost on the -6 tick.
        const float phi = angleDeValeur ((float)k / 100.0f);
        const float d = 0.035f * fh;
        g.fillEllipse (Rectangle<float> (d, d).withCentre (geo.point (R - 0.11f * fh, phi)));
        if (k % 20 == 0)
            texteCentre (g, juce::String (k), geo.point (R - 0.2f * fh, phi), 0.3f * fh, 0.1f * fh);
    }

    g.setFont (police (0.21f * fh, false));
    texteCentre (g, "VU", {fx + 0.87f * fw, fy + 0.8f * fh}, 0.2f * fw, 0.24f * fh);

    // Maker's legend.
    const float hl = 0.095f * fh;
    g.setColour (ENCRE_VU.withAlpha ((juce::uint8)0xBF));
    g.setFont (juce::Font ("Futura", hl, juce::Font::bold).withExtraKerningFactor (0.32f));
    texteCentre (g, "TORMISE", {fx + 0.3f * fw, fy + 0.864f * fh}, 12.0f * hl, 1.6f * hl);
}

void devantVu (juce::Graphics& g, Rectangle<float> r, int graine)
{
    const GeometrieVu geo (r);
    const auto F = geo.face;
    const float fx = F.getX(), fy = F.getY(), fw = F.getWidth(), fh = F.getHeight();
    const auto G = geo.vitre;
    const float gx = G.getX(), gy = G.getY(), gw = G.getWidth(), gh = G.getHeight();
    const float lampesX[] = {fx + 0.095f * fw, fx + 0.905f * fw};
    const float lampeY = fy + 0.916f * fh;
    // A generator of its own, so the marks on the glass do not depend on how many draws fondVu()
    // makes.
    juce::Random alea (graine);
    if (F.isEmpty())
        return; // no face, no glass: not even the 5 px of frame around it

    {
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (G.toNearestInt());

        // Inner shadows at the top and the sides.
        g.setGradientFill (ColourGradient (Colour (0x8C000000u), gx, fy - 1.0f, Colour (0x00000000u), gx, fy + 0.2f * fh, false));
        g.fillRect (gx, gy, gw, 2.5f + 0.2f * fh);
        g.setGradientFill (
            ColourGradient (Colour (0x61000000u), fx - 1.0f, gy, Colour (0x00000000u), fx + 0.05f * fw, gy, false));
        g.fillRect (gx, gy, 2.5f + 0.05f * fw, gh);
        g.setGradientFill (
            ColourGradient (Colour (0x61000000u), fx + fw + 1.0f, gy, Colour (0x00000000u), fx + 0.95f * fw, gy, false));
        g.fillRect (fx + 0.95f * fw, gy, 2.5f + 0.05f * fw, gh);

        // Lower lip and its lit top edge.
        const float y1 = fy + 0.922f * fh;
        g.setGradientFill (ColourGradient (Colour (0xE62E1708u), gx, y1, Colour (0xF20E0703u), gx, fy + fh + 1.2f, false));
        g.fillRect (gx, y1, gw, 0.078f * fh + 1.2f);
        if (gw > 0.0f)
        {
            g.setColour (Colour (0x29FFFFFFu));
            // Rounded to a whole coordinate so that, at scale 1, the line does not blur over two
            // rows.
            g.fillRect (gx, (float)juce::roundToInt (y1), gw, 1.0f);
        }

        // The lamps: filament legs, halo, bulb, hot spot.
        for (const float X : lampesX)
        {
            // The lamps sit at 0.916 of the face height, just above the lip's edge at 0.922, and
            // are painted after it so their glow lies over it.
            const float Y = lampeY;
            g.setColour (Colour (0x736A4A2Au));
            trait (g, {X - 1.4f, Y + 1.2f}, {X - 1.4f, Y + 5.0f}, 0.4f);
            trait (g, {X + 1.4f, Y + 1.2f}, {X + 1.4f, Y + 5.0f}, 0.4f);

            ColourGradient halo = radial ({X, Y}, 0.26f * fh, Colour (0xF2FFD48Au), Colour (0x00FF9A3Cu));
            halo.addColour (0.45, Colour (0x8CFFB75Cu));
            g.setGradientFill (halo);
            g.fillEllipse (X - 0.26f * fh, Y - 0.15f * fh, 0.52f * fh, 0.3f * fh);

            g.setGradientFill (radial ({X, Y - 1.0f}, 0.16f * fh, Colour (0xE6FFF3D6u), Colour (0x00FFC878u)));
            g.fillEllipse (X - 0.16f * fh, Y - 1.0f - 0.1f * fh, 0.32f * fh, 0.2f * fh);

            g.setGradientFill (
                ColourGradient (Colour (0xFFFFFFFFu), X - 0.8f, Y - 0.4f, Colour (0xFFFFE0A8u), X + 5.2f, Y, true));
            g.fillEllipse (X - 5.0f, Y - 1.9f, 10.0f, 3.8f);
        }

        // Sixty dust specks.
        for (int i = 0; i < 60; ++i)
        {
            const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
            const float u4 = alea.nextFloat(), u5 = alea.nextFloat();
            const float d = 2.0f * (0.25f + 0.55f * u3 * u4);
            g.setColour (rgbAlpha (0xFFF4DCu, 0.10f + 0.22f * u5));
            g.fillEllipse (Rectangle<float> (d, d).withCentre ({gx + u1 * gw, gy + u2 * gh}));
        }

        // Four fibres: six short segments each, turning at random.
        g.setColour (Colour (0x24FFF4DCu));
        for (int i = 0; i < 4; ++i)
        {
            const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
            Point<float> p{gx + u1 * gw, gy + u2 * gh};
            float cap = 6.28f * u3;
            Path fibre;
            fibre.startNewSubPath (p);
            for (int pas = 0; pas < 6; ++pas)
            {
                // Each step turns by at most 0.45 radian either way, so six steps of 1.1 px make a
                // gentle curve 6.6 px long without a sharp kink.
                cap += 0.9f * (alea.nextFloat() - 0.5f);
                p += Point<float> (std::cos (cap), std::sin (cap)) * 1.1f;
                fibre.lineTo (p);
            }
            g.strokePath (fibre, PathStrokeType (0.4f, PathStrokeType::mitered, PathStrokeType::butt));
        }

        // Three scratches in the glass.
        g.setColour (Colour (0x1AFFFFFFu));
        for (int i = 0; i < 3; ++i)
        {
            const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat(), u4 = alea.nextFloat();
            const Point<float> s{gx + u1 * gw, gy + u2 * gh};
            const float a = 0.8f * u3 - 0.4f, l = 8.0f + 22.0f * u4;
            trait (g, s, s + Point<float> (std::cos (a), std::sin (a)) * l, 0.4f);
        }

        // A fingerprint: nine faint concentric ellipses.
        const juce::uint8 alphasEmpreinte[] = {0x0B, 0x0B, 0x0A, 0x09, 0x08, 0x08, 0x07, 0x06, 0x05};
        const Point<float> centreEmpreinte{fx + 0.8f * fw, fy + 0.62f * fh};
        for (int k = 1; k <= 9; ++k)
        {
            g.setColour (juce::Colours::white.withAlpha (alphasEmpreinte[k - 1]));
            // Sizes are in pixels and do not follow the face: from 4 x 5.2 for the first ellipse
            // to 26.4 x 34 for the ninth, which is also the faintest.
            g.drawEllipse (Rectangle<float> (1.2f + 2.8f * (float)k, 1.6f + 3.6f * (float)k).withCentre (centreEmpreinte), 0.55f);
        }

        // Sheen across the left of the glass.
        Path reflet;
        reflet.startNewSubPath (gx, gy);
        reflet.lineTo (gx + 0.42f * fw, gy);
        reflet.lineTo (gx + 0.22f * fw, gy + gh);
        reflet.lineTo (gx, gy + gh);
        reflet.closeSubPath();
        g.setGradientFill (
            ColourGradient (Colour (0x1FFFFFFFu), gx, gy, Colour (0x00FFFFFFu), gx + 0.3f * fw, gy + 0.4f * fh, false));
        g.fillPath (reflet);
    }

    // The lamps' warm spill reaches beyond the glass.
    if (fh > 0.0f)
        for (const float X : lampesX)
        {
            // Drawn once the glass clip has been restored: the disc's radius of 0.36 fh around a
            // centre at 0.916 fh reaches 0.276 fh below the face.
            g.setGradientFill (radial ({X, lampeY}, 0.36f * fh, Colour (0x4CFFB050u), Colour (0x00FFB050u)));
            g.fillEllipse (Rectangle<float> (0.72f * fh, 0.72f * fh).withCentre ({X, lampeY}));
        }
}

void aiguilleVu (juce::Graphics& g, Rectangle<float> r, float reduction)
{
    const GeometrieVu geo (r);
    const float fh = geo.face.getHeight();
    juce::Graphics::ScopedSaveState etat (g);
    g.reduceClipRegion (geo.face.toNearestInt());
    if (geo.face.isEmpty())
        return;

    const float phi = angleAiguille (reduction);
    const Point<float> n{std::cos (phi), std::sin (phi)}; // across the needle
    // The needle starts 0.4 fh inside the scale arc and not at the pivot, which on a wide meter is
    // off the dial; its tip goes 0.17 fh past the arc, beyond the 0.11 fh of the long ticks.
    const Point<float> pointe = geo.point (geo.rayon + 0.17f * fh, phi);
    const Point<float> base = geo.point (geo.rayon - 0.4f * fh, phi);

    Path aiguille;
    // n is perpendicular to the needle, so these offsets give a taper from 1.1 px at the base to
    // 0.44 px at the tip.
    aiguille.startNewSubPath (base + n * 0.55f);
    aiguille.lineTo (pointe + n * 0.22f);
    aiguille.lineTo (pointe - n * 0.22f);
    aiguille.lineTo (base - n * 0.55f);
    aiguille.closeSubPath();

    g.setColour (Colour (0x2B000000u));
    g.fillPath (aiguille, juce::AffineTransform::translation (2.2f, 1.4f));
    g.setColour (Colour (0xFF120E0Au));
    g.fillPath (aiguille);
}
