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

    // A layout that keeps the faceplate width does not rebuild ...
    a.essai.contenu().setSize (980, 560);
    a.essai.disposer();
    EXPECT_EQ (a.essai.imageFond().getPixelData(), donnees);
    // ... a new width does, both images.
    a.essai.contenu().setSize (1000, 503);
    a.essai.disposer();
    EXPECT_EQ (a.essai.imageFond().getWidth(), 2 * 968);
    EXPECT_EQ (a.essai.imageDevant().getWidth(), 2 * 968);
    EXPECT_NE (a.essai.imageFond().getPixelData(), donnees);
}

TEST (FacadeFenetre, WindowMatchesItsPictureInBothThemes)
{
    // The whole window at two gain reductions, dark then light; the faceplate
    // is the same in both, only the background and the texts change.
    const struct
    {
        bool sombre;
        float reduction;
        const char* nom;
    } cas[] = {{true, 3.2f, "fenetre_sombre_3dB"}, {false, 12.0f, "fenetre_claire_12dB"}};
    for (const auto& c : cas)
    {
        Fenetre f;
        f.editeur->appliquerTheme (c.sombre);
        f.essai.reductionAffichee() = c.reduction;
        EXPECT_TRUE (conformeAuModele (rendu (*f.editeur, 1.0f), c.nom, 0.05));
    }
}
