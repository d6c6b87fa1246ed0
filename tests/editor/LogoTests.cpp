// The logo: the emblem's geometry and the proportions of the drawn logo.

#include "Essai.h"

#include "editor/Logo.h"

namespace
{
// Bounds of the pixels with some ink in `image`.
juce::Rectangle<int> encre (const juce::Image& image)
{
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (d.getPixelColour (x, y).getAlpha() > 40)
            {
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
} // namespace

TEST (Logo, traces)
{
    const auto embleme = corvelle::lesTraces().embleme.getBounds();
    EXPECT_NEAR (embleme.getX(), 10.99f, 0.01f);
    EXPECT_NEAR (embleme.getRight(), 89.01f, 0.01f);
    EXPECT_NEAR (embleme.getY(), 38.0f, 0.05f);
    EXPECT_NEAR (embleme.getBottom(), 91.0f, 0.01f);
    // Every shape is filled: the pivot, a tick, the scale band and the needle's tip.
    const auto& e = corvelle::lesTraces().embleme;
    for (auto p : {juce::Point<float> (50, 84), {50, 52}, {50, 42}, {24, 42}})
        EXPECT_TRUE (e.contains (p)) << p.toString();
    EXPECT_FALSE (e.contains ({50, 60})); // between the ticks and the pivot

    const auto lettres = corvelle::lesTraces().lettres.getBounds();
    EXPECT_NEAR (lettres.getX(), 73.0f, 0.5f);
    EXPECT_NEAR (lettres.getRight(), 5669.0f, 0.5f);
    EXPECT_NEAR (lettres.getBottom(), 13.6f, 1.0f); // round letters overshoot the baseline
    EXPECT_LT (lettres.getY(), -750.0f);            // the l rises above the capitals
}

TEST (Logo, proportionsALEchelle)
{
    for (float taille : {15.0f, 30.0f})
    {
        const float f = taille / 15.0f;
        juce::Image image (juce::Image::ARGB, (int)(200 * f), (int)(40 * f), true);
        {
            juce::Graphics g (image);
            corvelle::dessinerLogo (g, {10.0f, 20.0f * f}, taille, juce::Colours::white);
        }
        const auto r = encre (image);
        // The emblem starts 1.8 px (at 15 px) right of the anchor, the wordmark ends about 143 px right of it.
        EXPECT_NEAR (r.getX(), 10 + 1.8 * f, 1.0) << taille;
        EXPECT_NEAR (r.getRight(), 10 + 142.8 * f, 1.5) << taille;
        // The emblem runs from 3.4 px above the anchor to 11.5 px below it (at 15 px).
        EXPECT_NEAR (r.getY(), 20 * f - 8.2 * f, 1.5) << taille; // the tall l of the wordmark
        EXPECT_NEAR (r.getBottom(), 20 * f + 11.5 * f, 1.0) << taille;
    }
}
