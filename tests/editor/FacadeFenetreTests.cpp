// The faceplate in the window: built once per faceplate width, identical from
// one window to the next, untouched by a theme switch; the window's look.

#include "Essai.h"

#include <cstdint>

using namespace corvelle::test;

namespace
{
std::uint64_t empreinte (const juce::Image& image)
{
    std::uint64_t h = 1469598103934665603ull;
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < d.height; ++y)
        for (int i = 0; i < d.width * d.pixelStride; ++i)
            h = (h ^ d.getLinePointer (y)[i]) * 1099511628211ull;
    return h;
}
} // namespace

TEST (FacadeFenetre, BuiltOnceAndTheSameInEveryWindow)
{
    Fenetre a, b;
    const auto& fond = a.essai.imageFond();
    ASSERT_EQ (fond.getWidth(), 1896);
    ASSERT_EQ (fond.getHeight(), 698);
    EXPECT_EQ (empreinte (fond), empreinte (b.essai.imageFond()));
    EXPECT_EQ (empreinte (a.essai.imageDevant()), empreinte (b.essai.imageDevant()));

    const auto* donnees = fond.getPixelData();
    const auto* vitre = a.essai.imageDevant().getPixelData();
    const auto avant = empreinte (fond);

    // A theme switch there and back repaints but does not rebuild.
    a.editeur->appliquerTheme (false);
    a.editeur->appliquerTheme (true);
    EXPECT_EQ (a.essai.imageFond().getPixelData(), donnees);
    EXPECT_EQ (a.essai.imageDevant().getPixelData(), vitre);
    EXPECT_EQ (empreinte (a.essai.imageFond()), avant);

    // A resize that keeps the faceplate width does not rebuild ...
    a.editeur->setSize (980, 560);
    EXPECT_EQ (a.essai.imageFond().getPixelData(), donnees);
    // ... a new width does, both images.
    a.editeur->setSize (1000, 503);
    EXPECT_EQ (a.essai.imageFond().getWidth(), 2 * 968);
    EXPECT_EQ (a.essai.imageDevant().getWidth(), 2 * 968);
    EXPECT_NE (a.essai.imageFond().getPixelData(), donnees);
}
