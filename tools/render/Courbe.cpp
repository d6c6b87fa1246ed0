/*
 * Draws two stacked panels into an image in memory, the input's envelope above the gain reduction,
 * and encodes an image as PNG. tracerCourbe lays out the panels from the size and margin
 * constants, paints their backgrounds, then grids and labels, then the curves, so each layer
 * covers the one before. The helpers choose readable grid steps and print labels with the decimals
 * a step needs. Without audio, or without exactly one column of data per pixel of panel width, the
 * picture keeps its axes and has no curves.
 */
#include "Courbe.h"

#include <cmath>

namespace corvelle::rendu
{
namespace
{
    const juce::Colour FOND{0xff16181c};
    const juce::Colour CADRE{0xff22252b};
    const juce::Colour GRILLE{0xff353a42};
    const juce::Colour TEXTE{0xffd4d6da};
    const juce::Colour ENVELOPPE{0xff5d86b3};
    const juce::Colour REDUCTION{0xffe2683c};

    constexpr int MARGE_GAUCHE = MARGE_GAUCHE_COURBE, MARGE_DROITE = MARGE_DROITE_COURBE, MARGE_HAUT = 44, MARGE_BAS = 56,
                  ECART = 34;
    constexpr double PLANCHER_DBFS = -60.0; // bottom of the envelope panel

    // A "nice" step (1, 2 or 5 times a power of ten) giving at most `nbMax` intervals over `etendue`.
    double pasLisible (double etendue, int nbMax)
    {
        // For 37 s in at most 10 intervals, brut is 3.7 and decade 1: 1 and 2 are too small, so
        // the step is 5. etendue must be above zero for the logarithm to be finite.
        const double brut = etendue / nbMax;
        const double decade = std::pow (10.0, std::floor (std::log10 (brut)));
        for (double m : {1.0, 2.0, 5.0, 10.0})
            if (m * decade >= brut)
                return m * decade;
        // Reached only if rounding in log10 or pow left decade a hair too small for the loop's
        // last try.
        return 10.0 * decade;
    }

    juce::String nombre (double v, double pas)
    {
        // A step of 0.5 gives ceil(0.301) = 1 decimal, 0.05 gives 2. The 1e-9 keeps a rounding
        // error on an exact power of ten from adding a decimal.
        const int decimales = pas >= 1.0 ? 0 : (int)std::ceil (-std::log10 (pas) - 1e-9);
        return juce::String (v, decimales);
    }

    // Horizontal grid lines and their dB labels over [bas, haut] dB.
    void axeDb (juce::Graphics& g, juce::Rectangle<int> zone, double bas, double haut, double pas)
    {
        g.setFont (13.0f);
        // Repeated subtraction drifts a little; the tolerance keeps the lowest line from being
        // lost.
        for (double v = haut; v >= bas - 1e-9; v -= pas)
        {
            const float y = juce::jmap ((float)v, (float)haut, (float)bas, (float)zone.getY(), (float)zone.getBottom());
            g.setColour (GRILLE);
            g.drawHorizontalLine ((int)std::round (y), (float)zone.getX(), (float)zone.getRight());
            g.setColour (TEXTE);
            g.drawText (nombre (v, pas), zone.getX() - 50, (int)y - 8, 44, 16, juce::Justification::centredRight);
        }
    }
} // namespace

juce::Image tracerCourbe (const std::vector<TraceCourbe::Colonne>& colonnes, juce::int64 total, double frequence,
                          const ReleveReduction& reduction, const juce::String& titre)
{
    // The software image type keeps the pixels in ordinary memory, independent of the platform's
    // native renderer.
    juce::Image image (juce::Image::RGB, LARGEUR_COURBE, HAUTEUR_COURBE, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (FOND);

    const double dureeS = (double)total / frequence;
    const auto interieur = juce::Rectangle<int> (MARGE_GAUCHE, MARGE_HAUT, LARGEUR_COURBE - MARGE_GAUCHE - MARGE_DROITE,
                                                 HAUTEUR_COURBE - MARGE_HAUT - MARGE_BAS);
    // 600 - 44 - 56 leaves 500 pixels; less the gap of 34, each panel gets 233.
    const int hauteurPanneau = (interieur.getHeight() - ECART) / 2;
    const auto haut = interieur.withHeight (hauteurPanneau);
    const auto bas = interieur.withTrimmedTop (hauteurPanneau + ECART);
    const int largeur = interieur.getWidth();

    g.setColour (TEXTE);
    g.setFont (16.0f);
    g.drawText (titre, MARGE_GAUCHE, 10, largeur, 22, juce::Justification::centredLeft);
    g.setFont (13.0f);
    g.drawText ("Input envelope (dBFS)", haut.getX(), haut.getY() - 18, 300, 16, juce::Justification::centredLeft);
    g.drawText ("Gain reduction (dB)", bas.getX(), bas.getY() - 18, 300, 16, juce::Justification::centredLeft);
    g.drawText ("max " + juce::String (reduction.maxDb(), 1) + " dB, mean " + juce::String (reduction.moyenneDb(), 1) + " dB",
                bas.getRight() - 300, bas.getY() - 18, 300, 16, juce::Justification::centredRight);
    for (auto zone : {haut, bas})
    {
        g.setColour (CADRE);
        g.fillRect (zone);
    }

    // Time grid, shared by both panels.
    const double pasT = pasLisible (std::max (dureeS, 1e-3), 10);
    for (double t = 0.0; t <= dureeS + 1e-9; t += pasT)
    {
        // An empty input still passes here once, at t = 0; the floor avoids dividing zero by zero.
        const int x = interieur.getX() + (int)std::round (t / std::max (dureeS, 1e-9) * largeur);
        g.setColour (GRILLE);
        for (auto zone : {haut, bas})
            g.drawVerticalLine (x, (float)zone.getY(), (float)zone.getBottom());
        g.setColour (TEXTE);
        g.drawText (nombre (t, pasT), x - 40, bas.getBottom() + 4, 80, 16, juce::Justification::centred);
    }
    g.drawText ("Time (s)", interieur.getX(), bas.getBottom() + 24, largeur, 18, juce::Justification::centred);

    // Reduction scale: at least 6 dB, in whole steps.
    const double pasR = reduction.maxDb() <= 12.0 ? 3.0 : (reduction.maxDb() <= 24.0 ? 6.0 : 12.0);
    // A maximum of 7.2 dB takes steps of 3 and rounds up to a 9 dB scale; no reduction at all
    // still shows 6 dB.
    const double plageR = std::max (6.0, std::ceil (reduction.maxDb() / pasR) * pasR);
    axeDb (g, haut, PLANCHER_DBFS, 0.0, 12.0);
    axeDb (g, bas, -plageR, 0.0, pasR);

    // The size check also keeps the indexing below within colonnes.
    if (total == 0 || (int)colonnes.size() != largeur)
        return image;

    // One column per pixel: the input's peak over its samples, the largest
    // reduction among the blocks it covers.
    juce::Path enveloppe, courbeReduction;
    // The envelope starts and ends on the panel's bottom edge, so that closing it encloses the
    // area under the curve.
    enveloppe.startNewSubPath ((float)haut.getX(), (float)haut.getBottom());
    courbeReduction.startNewSubPath ((float)bas.getX(), (float)bas.getY());
    for (int x = 0; x < largeur; ++x)
    {
        const double db = std::max (PLANCHER_DBFS, versDb (colonnes[(size_t)x].crete));
        // Half a pixel to the right, so the point falls in the middle of its column.
        const float px = (float)(haut.getX() + x) + 0.5f;
        enveloppe.lineTo (px, juce::jmap ((float)db, 0.0f, (float)PLANCHER_DBFS, (float)haut.getY(), (float)haut.getBottom()));

        const float r = colonnes[(size_t)x].reductionDb;
        // Zero sits at the top and reduction grows downwards: 3 dB on a 6 dB scale is halfway
        // down. The clamp keeps a larger value inside the panel.
        courbeReduction.lineTo (
            px, juce::jmap ((float)std::min ((double)r, plageR), 0.0f, (float)plageR, (float)bas.getY(), (float)bas.getBottom()));
    }
    enveloppe.lineTo ((float)haut.getRight(), (float)haut.getBottom());
    enveloppe.closeSubPath();
    g.setColour (ENVELOPPE);
    g.fillPath (enveloppe);

    // The fill closes a copy along the 0 dB edge; closing the curve itself would make the stroke
    // below draw that edge too.
    auto remplissage = courbeReduction;
    remplissage.lineTo ((float)bas.getRight(), (float)bas.getY());
    remplissage.closeSubPath();
    g.setColour (REDUCTION.withAlpha (0.35f));
    g.fillPath (remplissage);
    g.setColour (REDUCTION);
    g.strokePath (courbeReduction, juce::PathStrokeType (1.5f));
    return image;
}

bool ecrirePng (const juce::Image& image, juce::OutputStream& flux)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, flux);
}
} // namespace corvelle::rendu
