// The header keys: the Auto button's body, shadow and light line at a smaller
// size, a grey face (cherry when lit) and a label or a triangle.

#include "Touche.h"

#include "Palette.h"

Touche::Touche (juce::String l, Glyphe g)
    : libelle (std::move (l))
    , glyphe (g)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Touche::setLibelle (const juce::String& texte)
{
    // An unchanged text causes no repaint, so the setter can be called repeatedly at no drawing
    // cost.
    if (texte != libelle)
    {
        libelle = texte;
        repaint();
    }
}

void Touche::setAllumee (bool oui)
{
    if (oui != allumee)
    {
        allumee = oui;
        repaint();
    }
}

void Touche::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void Touche::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void Touche::mouseDown (const juce::MouseEvent&)
{
    appui = true;
    repaint();
}

// The pressed state is cleared first and clic runs last, with no member touched after it. JUCE
// sends the release to the component that received the press, so appui is reset even when the
// pointer has left the key.
void Touche::mouseUp (const juce::MouseEvent& e)
{
    appui = false;
    repaint();
    // A release dragged off the key, or a right-click, does nothing.
    if (getLocalBounds().contains (e.getPosition()) && ! e.mods.isPopupMenu() && clic)
        clic();
}

// Painted from back to front. For a zone 24 px high the body spans 1 to 21 and the shadow 3 to 23,
// so 2 px of shadow show beneath; the edge line runs half a pixel outside the body, hence its
// radius of 4.5 against 4.
void dessinerCorps (juce::Graphics& g, juce::Rectangle<float> zone)
{
    const float x = zone.getX(), y = zone.getY(), w = zone.getWidth(), h = zone.getHeight();
    g.setColour (juce::Colour (0x80000000u));
    g.fillRoundedRectangle (x + 1.0f, y + 3.0f, w - 2.0f, h - 4.0f, 4.0f);
    g.setColour (juce::Colour (0xFF0B0B0Du));
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 4.0f, 4.0f);
    g.setColour (juce::Colour (0x1AFFFFFFu));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 3.0f, 4.5f, 1.0f);
}

void Touche::paint (juce::Graphics& g)
{
    using juce::Colour;
    const float w = (float)getWidth(), h = (float)getHeight();
    dessinerCorps (g, {w, h});

    // The face sinks 1 px while pressed.
    const float dy = appui ? 4.0f : 3.0f;
    // At a height of 24 the face spans 3 to 19 inside the body's 1 to 21, and 4 to 20 when
    // pressed, so its size stays the same while the gap above grows from 2 to 3 px.
    const juce::Rectangle<float> face (3.0f, dy, w - 6.0f, h - 8.0f);
    juce::uint8 alphaLigne;
    // Lit takes precedence over hover: a lit key looks the same under the pointer.
    if (allumee)
    {
        g.setGradientFill (juce::ColourGradient (corvelle::ceriseClaire, face.getCentreX(), face.getY(), corvelle::ceriseVive,
                                                 face.getCentreX(), face.getBottom(), false));
        alphaLigne = 0x59;
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (Colour (survol ? 0xFF4E4E57u : 0xFF3A3A41u), face.getCentreX(), face.getY(),
                                                 Colour (0xFF1C1C21u), face.getCentreX(), face.getBottom(), false));
        alphaLigne = survol ? 0x47 : 0x2E;
    }
    g.fillRoundedRectangle (face, 2.5f);

    // Top line of light.
    if (face.getWidth() > 8.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (alphaLigne));
        g.fillRect (juce::Rectangle<float> (face.getX() + 3.0f, dy + 1.0f, face.getWidth() - 6.0f, 1.0f));
    }

    g.setColour (allumee ? juce::Colours::white : F::ecrit);
    if (glyphe == Glyphe::texte)
    {
        g.setFont (police (11.0f, true).withExtraKerningFactor (0.08f));
        g.drawFittedText (libelle, face.toNearestInt(), juce::Justification::centred, 1, 0.8f);
        return;
    }
    // A triangle 7 px wide, 8 px high, centred on the face.
    const auto c = face.getCentre();
    // The sign mirrors the triangle: -1 puts the tip 3.5 px left of the centre and the base 3.5 px
    // right.
    const float sens = glyphe == Glyphe::gauche ? -1.0f : 1.0f;
    juce::Path triangle;
    triangle.addTriangle (c.x + sens * 3.5f, c.y, c.x - sens * 3.5f, c.y - 4.0f, c.x - sens * 3.5f, c.y + 4.0f);
    g.fillPath (triangle);
}
