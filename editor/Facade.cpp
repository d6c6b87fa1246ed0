// The faceplate's build: the picture and the print, then the ageing, the
// hardware and the glass.

#include "editor/Facade.h"
#include "editor/FacadeInterne.h"

#include "editor/Palette.h"

#if CORVELLE_AVEC_IMAGE
#include "FacadeImprimee.h"
#endif

using juce::AffineTransform;
using juce::Colour;
using juce::ColourGradient;
using juce::Image;
using juce::Rectangle;

namespace facade
{
using interne::Contexte;
using interne::imageVide;

// Coordinates below are in faceplate px; Contexte scales them to the image, so the layout is the
// same at any echelle. The order matters, as the sheen and the ears lie over the picture.
Image peindreBase (int W, int H, float echelle)
{
    auto image = imageVide (W, H, echelle);
    Contexte c (image, echelle);
    auto& g = c.g;
    const float w = (float)W, h = (float)H;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

#if CORVELLE_AVEC_IMAGE
    // The picture fills the faceplate, centred, its excess cropped.
    const auto photo = juce::ImageCache::getFromMemory (facadeimprimee::donnees_jpg, facadeimprimee::donnees_jpgSize);
    if (photo.isValid())
    {
        const float iw = (float)photo.getWidth(), ih = (float)photo.getHeight();
        // The larger ratio makes the picture cover both dimensions. A 1000 × 500 picture on an 800
        // × 600 plate gives 0.8 and 1.2, so it is drawn 1200 × 600 and shifted by -200, losing 200
        // px on each side.
        const float m = std::max (w / iw, h / ih);
        g.drawImageTransformed (photo, AffineTransform::scale (m).translated ((w - iw * m) / 2.0f, (h - ih * m) / 2.0f));
    }
#endif

    // A faint sheen from the upper middle.
    g.setGradientFill (ColourGradient (Colour (0x1AFFFFFFu), 0.3f * w, 0.0f, Colour (0x00FFFFFFu), 0.65f * w, 0.6f * h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    // Rack ears, each with a dark seam.
    const auto oreille = F::oreille.withAlpha ((juce::uint8)0x8C);
    const Colour couture (0x66000000u);
    g.setColour (oreille);
    g.fillRect (0.0f, 1.0f, 30.0f, h - 2.0f);
    g.setColour (couture);
    // On a plate 4 px high or less the seam's top would meet or pass its bottom, so it is left
    // out.
    if (h - 2.0f > 2.0f)
        g.drawVerticalLine (30, 2.0f, h - 2.0f);
    g.setColour (oreille);
    g.fillRect (w - 30.0f, 1.0f, 30.0f, h - 2.0f);
    g.setColour (couture);
    if (h - 2.0f > 2.0f)
        g.drawVerticalLine ((int)(w - 30.0f), 2.0f, h - 2.0f);
    return image;
}

// The print gets its own transparent layer because vieillir takes it apart from the base. Legend
// positions are fixed in faceplate px and do not follow W or H.
Image peindreImpression (int W, int H, const Scene& scene)
{
    auto image = imageVide (W, H, scene.echelle);
    Contexte c (image, scene.echelle);
    auto& g = c.g;
    const auto gauche = juce::Justification::centredLeft;

    g.setColour (F::ecrit);
    g.setFont (police (16.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("CORVELLE", Rectangle<float> (56, 16, 200, 22), gauche, true);

    g.setColour (F::ecrit2);
    g.setFont (police (9.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("STEREO BUS COMPRESSOR", Rectangle<float> (168, 18, 260, 20), gauche, true);
    g.drawText ("TORMISE", Rectangle<float> (864, 20, 60, 16), gauche, true);

    g.setColour (corvelle::cerise);
    g.fillRect (Rectangle<float> (56, 44, 386, 2));

    g.setColour (F::ecrit);
    g.setFont (police (9.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("LEFT", Rectangle<float> (104, 180, 90, 14), juce::Justification::centred, false);
    g.drawText ("RIGHT", Rectangle<float> (304, 180, 90, 14), juce::Justification::centred, false);

    // Calling an empty std::function throws, so a scene without an engraver just gets the fixed
    // legends.
    if (scene.graver)
        scene.graver (g);
    return image;
}

Images construire (const Scene& scene)
{
    const int W = scene.plaque.getWidth(), H = scene.plaque.getHeight();
    if (W <= 0 || H <= 0)
        return {};

    Images images;
    images.fond = peindreBase (W, H, scene.echelle);
    // The order of use is part of the result: preparerUsure draws first and peindreMateriel goes
    // on from where it stopped. One draw more or less in the first shifts every screw speck,
    // scratch, chip and smudge in the second.
    juce::Random alea (7); // the scene generator, shared by the noise set-up and the marks
    {
        // The block ends the life of the print layer and the wear data before the hardware is
        // painted, since both are needed only by vieillir.
        const auto impression = peindreImpression (W, H, scene);
        const auto usure = preparerUsure ((float)W, (float)H, scene.boutons, alea);
        vieillir (images.fond, impression, usure, (float)W, (float)H);
    }
    // Hardware comes after the ageing, so vieillir does not touch the screws and dials. The glass
    // is a separate image because the needles are drawn between the two.
    peindreMateriel (images.fond, scene, alea);
    images.devant = peindreVitre (scene);
    return images;
}
} // namespace facade
