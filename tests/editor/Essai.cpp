/*
 * Builds mouse events and off-screen renders for the editor tests, with no window or real pointer,
 * and passes renders to the shared golden comparison under "editor".
 */
#include "Essai.h"

namespace corvelle::test
{
juce::MouseEvent souris (juce::Component& cible, juce::Point<float> position, juce::Point<float> appui, int clics, bool glisse,
                         juce::ModifierKeys touches)
{
    // One instant serves as both press and event time, so getLengthOfMousePress() gives 0 even for
    // a drag.
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, touches, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &cible, &cible, t, appui, t, clics, glisse);
}

juce::Image rendu (juce::Component& c, float echelle)
{
    // Cleared to transparent, so unpainted pixels keep alpha 0; 980 x 503 at 2.0 gives 1960 x
    // 1006.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)c.getWidth() * echelle),
                       juce::roundToInt ((float)c.getHeight() * echelle), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (echelle));
    c.paintEntireComponent (g, true);
    return image;
}

::testing::AssertionResult conformeAuModele (const juce::Image& image, const juce::String& nom, double toleranceMoyenne)
{
    return conformeAuGolden (image, "editor", nom, toleranceMoyenne);
}
} // namespace corvelle::test
