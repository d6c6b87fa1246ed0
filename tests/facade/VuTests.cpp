// The VU needle: its angle law and its clip to the dial face.

#include "editor/Vu.h"
#include "support/Support.h"

#include <gtest/gtest.h>

TEST (Aiguille, AngleFollowsTheScaleLaw)
{
    // θmax = asin (0.4 / 1.22); 0 dB reads 0 VU at 0.3714 θmax right of vertical.
    const struct
    {
        float reduction;
        double angle;
    } cas[] = {
        {0.0f, 0.12407454290099643},   {3.0f, -0.024587993734273884}, {20.0f, -0.33404684627191344},
        {40.0f, -0.33404684627191344}, {-5.0f, 0.12407454290099643},  {std::nanf (""), 0.12407454290099643},
    };
    for (const auto& c : cas)
        EXPECT_NEAR (angleAiguille (c.reduction), c.angle, 2e-6) << c.reduction;
    EXPECT_NEAR (DEMI_COURSE_VU, 0.33404684627191344, 1e-6);
}

namespace
{
juce::Rectangle<int> encre (const juce::Image& image)
{
    juce::Rectangle<int> zone;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                zone = zone.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : zone.getUnion ({x, y, 1, 1});
    return zone;
}
} // namespace

TEST (Aiguille, DrawnOnlyInsideTheFace)
{
    corvelle::test::assurerJuce();
    const juce::Rectangle<float> r (20, 30, 190, 97);
    const auto face = GeometrieVu (r).face.toNearestInt();
    for (const float reduction : {0.0f, 3.0f, 20.0f, 40.0f})
    {
        juce::Image image (juce::Image::ARGB, 240, 160, true);
        {
            juce::Graphics g (image);
            aiguilleVu (g, r, reduction);
        }
        const auto dessin = encre (image);
        ASSERT_FALSE (dessin.isEmpty()) << reduction;
        EXPECT_TRUE (face.contains (dessin)) << reduction << ": " << dessin.toString();
        // The tip is a quarter of the face height below its top edge: the needle
        // (or its shadow, drawn lower) starts about 0.17 fh from the top, so
        // nothing is drawn within the top 0.15 fh of the face.
        EXPECT_GE (dessin.getY(), face.getY() + (int)(0.15f * face.getHeight())) << reduction;
    }

    // Needle at 0 dB leans right of the vertical through the pivot; at 20 dB left.
    const GeometrieVu geo (r);
    EXPECT_GT (geo.point (geo.rayon, angleAiguille (0.0f)).x, geo.pivot.x);
    EXPECT_LT (geo.point (geo.rayon, angleAiguille (20.0f)).x, geo.pivot.x);
}

TEST (Aiguille, ZeroSizedMeterDrawsNothing)
{
    corvelle::test::assurerJuce();
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        aiguilleVu (g, {10, 10, 0, 0}, 3.0f);
        devantVu (g, {10, 10, 0, 0}, 11);
    }
    EXPECT_TRUE (encre (image).isEmpty()) << encre (image).toString();
}
