#include "Logo.h"
#include "LogoLettres.h"
#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvelle
{
namespace
{
    // A stylised VU meter pivoting at P = (50, 84), every shape wound clockwise
    // so that the non-zero fill unites them:
    // - the scale: a band between radius 38 and 46, 58 degrees either side of vertical;
    // - five ticks 3.2 wide from radius 29 to 35, at -50, -25, 0, +25 and +50 degrees;
    // - the needle, leaning 32 degrees left, 4.4 wide at radius 7.5 and 1.76 wide at radius 50;
    // - the pivot, a disc of radius 7.
    constexpr const char* EMBLEME_SVG = "M10.99 59.624 A46 46 0 0 1 89.01 59.624 L82.226 63.863 A38 38 0 0 0 17.774 63.863 Z "
                                        "M22.16 62.728 L24.217 60.277 L28.813 64.133 L26.756 66.585 Z "
                                        "M33.758 52.955 L36.658 51.603 L39.194 57.041 L36.294 58.393 Z "
                                        "M48.4 49 L51.6 49 L51.6 55 L48.4 55 Z "
                                        "M63.342 51.603 L66.242 52.955 L63.706 58.393 L60.806 57.041 Z "
                                        "M75.783 60.277 L77.84 62.728 L73.244 66.585 L71.187 64.133 Z "
                                        "M44.16 78.805 L22.758 42.064 L24.25 41.131 L47.891 76.474 Z "
                                        "M43 84 A7 7 0 1 1 57 84 A7 7 0 1 1 43 84 Z";
} // namespace

const Traces& lesTraces()
{
    static const Traces traces{juce::Drawable::parseSVGPath (EMBLEME_SVG), juce::Drawable::parseSVGPath (LETTRES_SVG)};
    return traces;
}

void dessinerLogo (juce::Graphics& g, juce::Point<float> ancre, float taille, juce::Colour couleur)
{
    const auto& traces = lesTraces();

    // Emblem: design point (4.5, 50) lands on the anchor; 1.5 x taille per 80 units.
    const float k = 1.5f * taille / 80.0f;
    auto embleme = traces.embleme;
    embleme.applyTransform (juce::AffineTransform::scale (k).translated (ancre.x - 4.5f * k, ancre.y - 50.0f * k));
    const auto cadre = embleme.getBounds();
    g.setGradientFill (juce::ColourGradient (ceriseClaire, cadre.getBottomLeft(), ceriseFoncee, cadre.getTopRight(), false));
    g.setOpacity (1.0f);
    g.fillPath (embleme);

    // Wordmark: left edge 91k + 0.35 taille right of the anchor, baseline half a
    // capital height below it, so the capitals are centred on the anchor.
    const float s = taille / 750.0f;
    auto lettres = traces.lettres;
    lettres.applyTransform (
        juce::AffineTransform::scale (s).translated (ancre.x + 91.0f * k + 0.35f * taille - 73.0f * s, ancre.y + 0.5f * taille));
    g.setColour (couleur);
    g.fillPath (lettres);
}
} // namespace corvelle
