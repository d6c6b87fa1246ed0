/*
 * Compares pictures with reference PNGs by their mean difference per channel. The golden variant
 * only builds a path in the source tree and hands over to the file variant, which either rewrites
 * the reference or loads it, checks the size, then measures the difference. A failed comparison
 * leaves the picture beside the reference, and a later success or rewrite removes it.
 */
#include "Golden.h"

#include <cmath>

namespace corvelle::test
{
double ecartMoyen (const juce::Image& premiere, const juce::Image& seconde)
{
    // A caller must rule out this -1 before testing against a tolerance, since it would pass as a
    // tiny difference; conformeAuFichier compares the sizes first.
    if (premiere.getBounds() != seconde.getBounds())
        return -1.0;
    // Bringing both to ARGB lets pictures stored in different formats be compared on the same four
    // channels.
    const auto imageA = premiere.convertedToFormat (juce::Image::ARGB);
    const auto imageB = seconde.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData a (imageA, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (imageB, juce::Image::BitmapData::readOnly);
    double somme = 0.0;
    for (int y = 0; y < imageA.getHeight(); ++y)
        for (int x = 0; x < imageA.getWidth(); ++x)
        {
            const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
            somme += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed()) +
                     std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    // For a picture of 2 by 1 where one red value is off by 8, this gives 8 / (4 * 2 * 1) = 1.
    return somme / (4.0 * imageA.getWidth() * imageA.getHeight());
}

::testing::AssertionResult conformeAuGolden (const juce::Image& image, const juce::String& sousDossier, const juce::String& nom,
                                             double toleranceMoyenne)
{
    const auto dossier = juce::File (CORVELLE_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (sousDossier);
    return conformeAuFichier (image, dossier.getChildFile (nom + ".png"), toleranceMoyenne);
}

::testing::AssertionResult conformeAuFichier (const juce::Image& image, const juce::File& modele, double toleranceMoyenne)
{
    const auto dossier = modele.getParentDirectory();
    const auto nom = modele.getFileNameWithoutExtension();
    const auto echec = dossier.getChildFile (nom + ".echec.png");
    auto ecrire = [] (const juce::Image& im, const juce::File& f)
    {
        // FileOutputStream appends to an existing file, so the old picture has to go first.
        f.deleteFile();
        juce::FileOutputStream flux (f);
        juce::PNGImageFormat png;
        return flux.openedOk() && png.writeImageToStream (im, flux);
    };

    // In this mode nothing is compared: success means only that the file could be written.
    if (juce::SystemStats::getEnvironmentVariable ("CORVELLE_GOLDEN", {}) == "1")
    {
        dossier.createDirectory();
        echec.deleteFile();
        return ecrire (image, modele) ? ::testing::AssertionSuccess() << "rewritten"
                                      : ::testing::AssertionFailure() << "cannot write " << modele.getFullPathName();
    }

    const auto attendu = juce::ImageFileFormat::loadFrom (modele);
    if (! attendu.isValid())
        return ::testing::AssertionFailure()
               << "no golden image " << modele.getFullPathName() << " (CORVELLE_GOLDEN=1 writes it)";
    if (attendu.getBounds() != image.getBounds())
    {
        ecrire (image, echec);
        return ::testing::AssertionFailure() << nom << ": size " << image.getWidth() << "x" << image.getHeight() << ", golden "
                                             << attendu.getWidth() << "x" << attendu.getHeight();
    }

    const double moyenne = ecartMoyen (attendu, image);
    if (moyenne <= toleranceMoyenne)
    {
        // The mean may equal the tolerance. Removing the picture of an earlier failure keeps it
        // from passing for a current one.
        echec.deleteFile();
        return ::testing::AssertionSuccess();
    }
    ecrire (image, echec);
    return ::testing::AssertionFailure() << nom << ": mean difference " << moyenne << " > " << toleranceMoyenne
                                         << ", image written to " << echec.getFullPathName();
}
} // namespace corvelle::test
