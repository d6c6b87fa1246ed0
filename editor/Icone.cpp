#include "Icone.h"
#include "Logo.h"
#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace corvelle
{
namespace
{
    // Below these many physical pixels across, the icon drops its shadow, glow
    // and sheen (and keeps whole pixels of margin), and the emblem its ticks.
    constexpr float SEUIL_RELIEF = 40.0f;
    constexpr float SEUIL_TRAITS_FINS = 56.0f;

    // The emblem's ink in its design space, and its pivot.
    const juce::Rectangle<float> ENCRE_EMBLEME{10.99f, 38.0f, 78.02f, 53.0f};
    const juce::Point<float> PIVOT{50.0f, 84.0f};

    // The tile: the faceplate's dark charcoal with a hint of its violet.
    const juce::Colour HAUT_TUILE{0xFF322E39u};
    const juce::Colour BAS_TUILE{0xFF0F0E12u};

    // The point at `rayon` design units from the pivot, `degres` clockwise from vertical.
    juce::Point<float> autourDuPivot (float rayon, float degres)
    {
        const float a = juce::degreesToRadians (degres);
        return {PIVOT.x + rayon * std::sin (a), PIVOT.y - rayon * std::cos (a)};
    }

    // The emblem for small sizes, in design units, `px` design units to the
    // pixel (the pivot on the middle of a pixel): the scale band (outer radius
    // about 46, at least 2 px wide), the needle (a little bolder than the logo's,
    // at least 1.4 px at the pivot and 1 px at the tip) and the pivot (radius 8,
    // at least 1.3 px). The needle stops a pixel short of the band, so the two
    // stay apart at 16 px.
    std::vector<juce::Path> emblemeSimple (float px)
    {
        std::vector<juce::Path> formes (3);

        // The band's width in whole pixels and its outer edge half a pixel off
        // the pivot's centre: the top of the arc falls on a pixel boundary.
        const float bande = std::max (1.0f, std::round (std::max (8.0f / px, 1.7f))) * px;
        const float exterieur = (std::floor (46.0f / px) + 0.5f) * px;
        juce::Path arc;
        arc.addCentredArc (PIVOT.x, PIVOT.y, exterieur - bande / 2.0f, exterieur - bande / 2.0f, 0.0f,
                           juce::degreesToRadians (-58.0f), juce::degreesToRadians (58.0f), true);
        juce::PathStrokeType (bande, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (formes[0], arc);

        // The needle leans 32 degrees left, tapering from the pivot.
        const float base = std::max (6.0f, 1.4f * px) / 2.0f, pointe = std::max (2.4f, 1.0f * px) / 2.0f;
        const auto b = autourDuPivot (0.0f, -32.0f), t = autourDuPivot (exterieur - bande - px, -32.0f);
        const auto travers = autourDuPivot (1.0f, 58.0f) - PIVOT; // unit vector across the needle
        formes[1].startNewSubPath (b - travers * base);
        formes[1].lineTo (t - travers * pointe);
        formes[1].lineTo (t + travers * pointe);
        formes[1].lineTo (b + travers * base);
        formes[1].closeSubPath();

        const float r = std::max (8.0f, 1.3f * px);
        formes[2].addEllipse (PIVOT.x - r, PIVOT.y - r, 2.0f * r, 2.0f * r);
        return formes;
    }

    void remplirEmbleme (juce::Graphics& g, const std::vector<juce::Path>& formes)
    {
        juce::Rectangle<float> cadre;
        for (const auto& f : formes)
            cadre = cadre.isEmpty() ? f.getBounds() : cadre.getUnion (f.getBounds());
        g.setGradientFill (juce::ColourGradient (ceriseClaire, cadre.getBottomLeft(), ceriseFoncee, cadre.getTopRight(), false));
        for (const auto& f : formes)
            g.fillPath (f);
    }
} // namespace

void dessinerIcone (juce::Graphics& g, juce::Rectangle<float> zone)
{
    const float cote = std::min (zone.getWidth(), zone.getHeight());
    if (! (cote > 0.0f))
        return;
    const auto carre = zone.withSizeKeepingCentre (cote, cote);
    const float pixels = cote * g.getInternalContext().getPhysicalPixelScaleFactor();
    const float unPixel = cote / pixels;
    const bool relief = pixels >= SEUIL_RELIEF;
    const bool complet = pixels >= SEUIL_TRAITS_FINS;

    // The tile: a sixteenth of the side around it for the shadow; small icons
    // keep whole pixels of margin (1 px at 16 px) so their edges stay sharp.
    const float marge = relief ? cote / 16.0f : std::round (pixels / 16.0f) * unPixel;
    const auto tuile = carre.reduced (marge);
    juce::Path forme;
    forme.addRoundedRectangle (tuile, 0.2f * tuile.getWidth());

    juce::Graphics::ScopedSaveState etat (g);
    if (relief)
        juce::DropShadow (juce::Colour (0x70000000u), juce::roundToInt (cote / 40.0f), {0, juce::roundToInt (cote / 80.0f)})
            .drawForPath (g, forme);

    g.setGradientFill (juce::ColourGradient (HAUT_TUILE, tuile.getTopLeft(), BAS_TUILE, tuile.getBottomLeft(), false));
    g.fillPath (forme);

    // The emblem, its ink centred on the tile.
    const float part = relief ? 0.74f : 0.84f;
    const float k = part * tuile.getWidth() / ENCRE_EMBLEME.getWidth(); // px per design unit
    auto versTuile = juce::AffineTransform::translation (-ENCRE_EMBLEME.getCentre()).scaled (k).translated (tuile.getCentre());
    if (! complet)
    {
        // The pivot on the middle of a pixel: its disc and the band's curve come out even.
        const auto p = PIVOT.transformedBy (versTuile);
        const auto milieu = [unPixel] (float v) { return (std::floor (v / unPixel) + 0.5f) * unPixel; };
        versTuile = versTuile.translated (milieu (p.x) - p.x, milieu (p.y) - p.y);
    }

    if (relief)
    {
        juce::Graphics::ScopedSaveState dedans (g);
        g.reduceClipRegion (forme);
        // A warm glow from behind the emblem, as from the VU lamps.
        const auto centre = juce::Point<float> (50.0f, 62.0f).transformedBy (versTuile); // under the scale
        g.setGradientFill (juce::ColourGradient (cerise.withAlpha (0.22f), centre, cerise.withAlpha (0.0f),
                                                 centre.translated (0.5f * tuile.getWidth(), 0.0f), true));
        g.fillPath (forme);
        // The faceplate's faint sheen from the upper left.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x1CFFFFFFu), tuile.getTopLeft(), juce::Colour (0x00FFFFFFu),
                                                 tuile.getRelativePoint (0.55f, 0.55f), false));
        g.fillPath (forme);
    }

    // A rim, lit from above: it outlines the tile on dark panels too.
    const float rim = std::max (unPixel, cote / 128.0f);
    juce::Path bord;
    bord.addRoundedRectangle (tuile.reduced (rim / 2.0f), 0.2f * tuile.getWidth() - rim / 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (relief ? 0x47FFFFFFu : 0x38FFFFFFu), tuile.getTopLeft(),
                                             juce::Colour (0x0AFFFFFFu), tuile.getBottomLeft(), false));
    g.strokePath (bord, juce::PathStrokeType (rim));

    std::vector<juce::Path> formes;
    if (complet)
        formes.push_back (lesTraces().embleme);
    else
        formes = emblemeSimple (unPixel / k);
    for (auto& f : formes)
        f.applyTransform (versTuile);
    if (relief)
    {
        // The emblem lifted off the tile by a soft shadow below it.
        juce::Path ensemble;
        for (const auto& f : formes)
            ensemble.addPath (f);
        juce::DropShadow (juce::Colour (0x8C000000u), std::max (1, juce::roundToInt (cote / 96.0f)),
                          {0, juce::roundToInt (cote / 192.0f)})
            .drawForPath (g, ensemble);
    }
    remplirEmbleme (g, formes);
}

juce::Image imageIcone (int taille)
{
    taille = juce::jlimit (1, 4096, taille);
    juce::Image image (juce::Image::ARGB, taille, taille, true);
    {
        juce::Graphics g (image);
        dessinerIcone (g, image.getBounds().toFloat());
    }
    return image;
}
} // namespace corvelle
