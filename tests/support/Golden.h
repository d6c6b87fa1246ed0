#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

namespace corvelle::test
{
// Mean absolute difference per channel (0..255, over the four channels) between
// two pictures, or -1 when their sizes differ.
double ecartMoyen (const juce::Image& premiere, const juce::Image& seconde);

// Compares `image` with tests/golden/<sousDossier>/<nom>.png by mean per-pixel
// difference (0..255 over the four channels). CORVELLE_GOLDEN=1 rewrites the
// golden image; on a failure the image is written beside it as <nom>.echec.png.
::testing::AssertionResult conformeAuGolden (const juce::Image& image, const juce::String& sousDossier, const juce::String& nom,
                                             double toleranceMoyenne);

// The same comparison with the PNG `modele`, wherever it is (a picture shipped
// with the product); the failing image is written beside it as <name>.echec.png.
::testing::AssertionResult conformeAuFichier (const juce::Image& image, const juce::File& modele, double toleranceMoyenne);
} // namespace corvelle::test
