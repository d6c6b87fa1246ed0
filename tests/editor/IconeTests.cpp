// The application icon: the shipped PNGs are what the code draws; at every
// size the tile is clear around and opaque inside and the emblem keeps solid
// cherry pixels; the detail follows the physical pixels; the icon sits centred
// in a zone that is not square.

#include "support/Golden.h"

#include "editor/Icone.h"

#include <gtest/gtest.h>

namespace
{
using corvelle::test::conformeAuFichier;
using corvelle::test::ecartMoyen;

// The hicolor theme's sizes, as tools/image/icones.sh makes them.
constexpr int TAILLES[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

juce::File dossierIcones()
{
    return juce::File (CORVELLE_SOURCE_DIR).getChildFile ("editor/assets/icones");
}

// Opaque pixels of the emblem's cherry: red at least 150 and more than 1.7
// times green and blue (the tile's greys and the glow's dark reds are not).
int pixelsCerise (const juce::Image& image)
{
    int n = 0;
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = d.getPixelColour (x, y);
            if (c.getAlpha() == 255 && c.getRed() >= 150 && c.getRed() > 1.7 * c.getGreen() && c.getRed() > 1.7 * c.getBlue())
                ++n;
        }
    return n;
}
} // namespace

TEST (Icone, FichiersLivresCommeLeDessin)
{
    for (int t : TAILLES)
    {
        SCOPED_TRACE (t);
        const auto image = corvelle::imageIcone (t);
        ASSERT_EQ (image.getWidth(), t);
        ASSERT_EQ (image.getHeight(), t);
        EXPECT_TRUE (conformeAuFichier (image, dossierIcones().getChildFile ("corvelle-" + juce::String (t) + ".png"), 0.1));
    }
    // The folder holds these sizes and nothing else.
    juce::StringArray noms;
    for (const auto& f : dossierIcones().findChildFiles (juce::File::findFiles, false, "*.png"))
        if (! f.getFileName().endsWith (".echec.png"))
            noms.add (f.getFileName());
    EXPECT_EQ (noms.size(), (int)std::size (TAILLES)) << noms.joinIntoString (" ").toStdString();
}

TEST (Icone, TuileEtEmblemeATouteTaille)
{
    for (int t : TAILLES)
    {
        SCOPED_TRACE (t);
        const auto image = corvelle::imageIcone (t);
        // Clear outside the rounded tile, opaque inside it.
        for (auto [x, y] : {std::pair (0, 0), {t - 1, 0}, {0, t - 1}, {t - 1, t - 1}})
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
        for (auto [x, y] : {std::pair (t / 2, t / 8 + 1), {t / 4, t / 2}, {3 * t / 4, t / 2}, {t / 2, 7 * t / 8 - 1}})
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;
        // The emblem in solid cherry: 6 to 7 % of the square from 32 to 512 px;
        // 10 % at 16 px, where its widened strokes keep whole pixels (the full
        // emblem there would leave 4 %).
        EXPECT_GE (pixelsCerise (image), t <= 24 ? t * t / 16 : t * t / 20);
        EXPECT_LE (pixelsCerise (image), t * t / 8);
    }
}

TEST (Icone, DetailSelonLesPixelsPhysiques)
{
    // 32 px drawn at twice the scale is the 64 px icon with its full emblem
    // (only the soft shadows differ), not the 32 px one enlarged.
    juce::Image doublee (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (doublee);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        corvelle::dessinerIcone (g, {0.0f, 0.0f, 32.0f, 32.0f});
    }
    juce::Image agrandie (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (agrandie);
        g.drawImage (corvelle::imageIcone (32), juce::Rectangle<float> (64.0f, 64.0f));
    }
    const double versGrande = ecartMoyen (doublee, corvelle::imageIcone (64));
    EXPECT_GE (versGrande, 0.0);
    EXPECT_LT (versGrande, 2.0);
    EXPECT_GT (ecartMoyen (doublee, agrandie), 5.0);
}

TEST (Icone, CentreeDansUneZoneNonCarree)
{
    // 96 x 64: the 64 px icon in the middle, 16 clear columns either side.
    juce::Image large (juce::Image::ARGB, 96, 64, true);
    {
        juce::Graphics g (large);
        corvelle::dessinerIcone (g, large.getBounds().toFloat());
    }
    EXPECT_EQ (ecartMoyen (large.getClippedImage ({16, 0, 64, 64}), corvelle::imageIcone (64)), 0.0);
    for (int x : {0, 15, 80, 95})
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ (large.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // Nothing drawn in an empty zone.
    juce::Image vide (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (vide);
        corvelle::dessinerIcone (g, {4.0f, 4.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ (ecartMoyen (vide, juce::Image (juce::Image::ARGB, 8, 8, true)), 0.0);
}
