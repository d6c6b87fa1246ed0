// The faceplate on screen: the two images around the needles, from copies at
// the size they land on when that is smaller.

#include "editor/Facade.h"

#include "editor/Vu.h"

using juce::AffineTransform;
using juce::Image;
using juce::Rectangle;

namespace facade
{
namespace
{
    void preparerCache (CacheEcran& cache, const Image& fond, const Image& devant, float echelle)
    {
        if (cache.source == fond.getPixelData() && cache.echelle == echelle)
            return;
        cache = {};
        const int w = juce::roundToInt ((float)fond.getWidth() * echelle / 2.0f);
        const int h = juce::roundToInt ((float)fond.getHeight() * echelle / 2.0f);
        auto reduire = [w, h] (const Image& source, Image::PixelFormat format)
        {
            Image copie (format, w, h, true, juce::SoftwareImageType());
            juce::Graphics g (copie);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            if (source.isValid())
                g.drawImage (source, Rectangle<float> ((float)w, (float)h));
            return copie;
        };
        cache.fond = reduire (fond, Image::RGB); // opaque: blits as a plain copy
        cache.devant = reduire (devant, Image::ARGB);
        cache.source = fond.getPixelData();
        cache.echelle = echelle;
    }
} // namespace

void dessinerPlaque (juce::Graphics& g, const Image& fond, const Image& devant, Rectangle<int> plaque, Rectangle<int> vuGauche,
                     Rectangle<int> vuDroit, float reduction, CacheEcran* cache)
{
    juce::Graphics::ScopedSaveState etat (g);
    juce::Path coins;
    coins.addRoundedRectangle (plaque.toFloat(), 5.0f);
    g.reduceClipRegion (coins);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    const float physique = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool copies = cache != nullptr && physique > 0.0f && physique < 2.0f && fond.isValid() &&
                        fond.getWidth() == 2 * plaque.getWidth() && fond.getHeight() == 2 * plaque.getHeight() &&
                        fond.getWidth() > 1 && fond.getHeight() > 1;
    if (copies)
        preparerCache (*cache, fond, devant, physique);
    const Image& dessous = copies ? cache->fond : fond;
    const Image& dessus = copies ? cache->devant : devant;

    // A copy maps one of its pixels to one physical pixel (its last row or
    // column may hang over the faceplate's edge by less than a pixel).
    auto poser = [&] (const Image& image)
    {
        if (copies && physique != 1.0f)
            g.drawImageTransformed (
                image, AffineTransform::scale (1.0f / physique).translated ((float)plaque.getX(), (float)plaque.getY()));
        else
            g.drawImage (image, plaque.toFloat());
    };
    if (dessous.isValid())
        poser (dessous);
    aiguilleVu (g, vuGauche.toFloat(), reduction);
    aiguilleVu (g, vuDroit.toFloat(), reduction);
    g.setOpacity (1.0f);
    if (dessus.isValid())
        poser (dessus);
}
} // namespace facade
