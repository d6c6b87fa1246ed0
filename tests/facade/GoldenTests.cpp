// The finished faceplate against a stored picture, within a tolerance.
// CORVELLE_GOLDEN=1 rewrites the stored picture; a failing render is written
// beside it as <name>.echec.png for review.

#include "Scene.h"
#include "support/Golden.h"
#include "support/Support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvelle::test;

namespace
{
// The faceplate as the window shows it (logical px), needles at `reduction`.
juce::Image rendrePlaque (const facade::Images& images, const facade::Scene& scene, float reduction,
                          facade::CacheEcran* cache = nullptr, float echelle = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (echelle * (float)scene.plaque.getWidth()),
                       juce::roundToInt (echelle * (float)scene.plaque.getHeight()), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-scene.plaque.getPosition().toFloat()).scaled (echelle));
    facade::dessinerPlaque (g, images.fond, images.devant, scene.plaque, scene.vuGauche, scene.vuDroit, reduction, cache);
    return image;
}
} // namespace

TEST (Golden, Faceplate)
{
    assurerJuce();
    const auto scene = sceneLivree();
    const auto images = facade::construire (scene);
    // Tight enough that a missing needle (a mean of about 0.1) fails.
    EXPECT_TRUE (conformeAuGolden (rendrePlaque (images, scene, 3.0f), "facade", "plaque", 0.05));
}

TEST (Golden, DisplayCopiesGiveTheSamePicture)
{
    assurerJuce();
    const auto scene = sceneLivree();
    const auto images = facade::construire (scene);
    // At 1 (100 % on a plain display) and 1.5 (150 % on it) the copies are
    // blitted; at 2 the images are drawn directly.
    for (const float echelle : {1.0f, 1.5f, 2.0f})
    {
        facade::CacheEcran cache;
        for (const float reduction : {0.0f, 7.5f})
        {
            const auto direct = rendrePlaque (images, scene, reduction, nullptr, echelle);
            const auto viaCache = rendrePlaque (images, scene, reduction, &cache, echelle);
            ASSERT_EQ (cache.echelle, echelle < 2.0f ? echelle : 0.0f);
            // Equal but for rounding in a few hundred channels (a mean well under 1/100 of a level).
            // At 1.5 the copy is resampled once, by another filter than the framework's per-frame
            // path: the same picture within a mean of one level (measured 0.76).
            EXPECT_LT (ecartMoyen (viaCache, direct), echelle == 1.5f ? 1.0 : 0.005) << echelle << " " << reduction;
        }
        if (echelle != 1.0f)
            continue;
        // A rebuild replaces the copies.
        const auto avant = cache.fond;
        const auto autres = facade::construire (scene);
        rendrePlaque (autres, scene, 0.0f, &cache, echelle);
        EXPECT_NE (cache.fond.getPixelData(), avant.getPixelData());
    }
}
