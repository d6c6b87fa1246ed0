// The console knob: interaction through an invisible slider, a knob painted
// live (skirt, knurl, fluted cap, pointer, read-out) and the legend engraved
// into the faceplate.

#include "PluginEditor.h"

#include "Outils.h"
#include "Palette.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float deuxPi = juce::MathConstants<float>::twoPi;

// The knob's own geometry: a 128 x 118 component centred on (64, 56).
constexpr float cx = 64.0f, cy = 56.0f;

// The point at radius r and angle theta (clockwise from 12 o'clock) around the knob's centre.
juce::Point<float> P (float r, float theta)
{
    return {cx + r * std::sin (theta), cy - r * std::cos (theta)};
}

juce::Colour noir (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

juce::Colour blanc (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// The slider's look: it draws nothing, the knob paints itself.
struct SansDessin : juce::LookAndFeel_V4
{
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};

// Shared by every knob's slider.
SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}

// The fluted cap outline: a circle of radius 21.6 with 24 sharp flutes up to
// 2.16 px deep between the ribs, turning with the knob.
juce::Path contourChapeau (float a)
{
    juce::Path p;
    for (int k = 0; k <= 384; ++k)
    {
        const float theta = (float)k * deuxPi / 384.0f;
        const float creux = std::pow (std::cos ((theta - a) * 24.0f + pi) * 0.5f + 0.5f, 8.0f);
        const auto point = P ((1.0f - 0.1f * creux) * 21.6f, theta);
        if (k == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    p.closeSubPath();
    return p;
}

// A polyline arc of radius r around the centre from angle de to a, in steps of 0.05 rad.
juce::Path arcPolyligne (float r, float de, float a)
{
    juce::Path p;
    const int pas = juce::roundToInt ((a - de) / 0.05f);
    for (int i = 0; i <= pas; ++i)
    {
        const auto point = P (r, de + (float)i * 0.05f);
        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    return p;
}
} // namespace

CorvelleEditor::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const char* n,
                                std::vector<Repere> r, std::function<juce::String (double)> texte)
{
    curseur.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    curseur.setRotaryParameters (1.25f * pi, 2.75f * pi, true); // 7:30 to 4:30
    curseur.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    if (auto* parametre = arbre.getParameter (id))
        curseur.setDoubleClickReturnValue (true, parametre->convertFrom0to1 (parametre->getDefaultValue()));
    curseur.setLookAndFeel (&sansDessin());
    curseur.setMouseDragSensitivity (260); // px of vertical drag for the whole range
    curseur.onValueChange = [this] { repaint(); };
    addAndMakeVisible (curseur);

    attache = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, id, curseur);

    nom = n;
    reperes = std::move (r);
    texteValeur = std::move (texte);

    setInterceptsMouseClicks (false, true); // only the slider's square takes the mouse
}

CorvelleEditor::Bouton::~Bouton()
{
    curseur.setLookAndFeel (nullptr);
}

void CorvelleEditor::Bouton::resized()
{
    curseur.setBounds (28, 20, 71, 71);
}

void CorvelleEditor::Bouton::setTooltip (const juce::String& texte)
{
    SettableTooltipClient::setTooltip (texte);
    curseur.setTooltip (texte); // the slider is what lies under the mouse
}

float CorvelleEditor::Bouton::angleDe (double valeur)
{
    return corvelle::angleBouton (curseur.valueToProportionOfLength (valeur));
}

float CorvelleEditor::Bouton::angle()
{
    return angleDe (curseur.getValue());
}

std::vector<float> CorvelleEditor::Bouton::anglesMineurs()
{
    if (crante)
        return {};
    std::vector<float> anglesReperes;
    for (const auto& repere : reperes)
        anglesReperes.push_back (angleDe (repere.valeur));
    return corvelle::graduationsMineures (anglesReperes);
}

void CorvelleEditor::Bouton::paint (juce::Graphics& g)
{
    using juce::Colour;
    const float a = angle();

    // 1. Drop shadow.
    {
        juce::ColourGradient ombre (Colour (0x9E000000u), 66.43f, 60.05f, Colour (0x00000000u), 99.37f, 60.05f, true);
        ombre.addColour (0.78, Colour (0x7A000000u));
        g.setGradientFill (ombre);
        g.fillEllipse (33.49f, 27.11f, 65.88f, 65.88f);
    }

    // 2. Skirt: 96 shaded segments lit from the upper left; the light does not turn.
    for (int i = 0; i < 96; ++i)
    {
        const float a0 = (float)i * deuxPi / 96.0f;
        const float a1 = a0 + 0.0654498488f + 0.01f; // a small overlap hides the seams
        const float m = (a0 + a1) * 0.5f;
        const float l = std::pow (std::cos (m + 0.785f) * 0.5f + 0.5f, 2.6f);
        const float t = juce::jlimit (0.0f, 1.0f, (std::cos (m - pi) * 0.5f + 0.5f) * 0.04f + 0.9f * l * l + 0.1f);
        juce::Path segment;
        segment.addCentredArc (cx, cy, 27.0f, 27.0f, 0.0f, a0, a1, true);
        segment.addCentredArc (cx, cy, 21.0f, 21.0f, 0.0f, a1, a0, false);
        segment.closeSubPath();
        g.setColour (Colour (0xFF272729u).interpolatedWith (Colour (0xFFF7F5EFu), t));
        g.fillPath (segment);
    }

    // 3. Skirt outlines.
    g.setColour (noir (0x8C));
    g.drawEllipse (37.45f, 29.45f, 53.1f, 53.1f, 0.9f);
    g.setColour (noir (0x4C));
    g.drawEllipse (38.3f, 30.3f, 51.4f, 51.4f, 1.0f);

    // 4. Knurl, turning with the knob: every third line dark, the others faintly lit.
    for (int j = 0; j < 90; ++j)
    {
        const float phi = (float)j * deuxPi / 90.0f + a;
        g.setColour (j % 3 == 0 ? noir (0x1A) : blanc (0x09));
        g.drawLine ({P (22.4f, phi), P (25.8f, phi)}, 0.6f);
    }

    // 5. Skirt index.
    g.setColour (Colour (0xE6070605u));
    g.drawLine ({P (22.4f, a), P (26.7f, a)}, 1.2f);

    // 6. Cap shadow.
    g.setColour (noir (0x4C));
    g.fillEllipse (40.9f, 33.3f, 47.6f, 47.6f);
    g.setColour (noir (0x8C));
    g.fillEllipse (41.9f, 34.2f, 45.2f, 45.2f);

    // 7. Fluted cap.
    const auto chapeau = contourChapeau (a);
    g.setGradientFill (juce::ColourGradient (Colour (0xFF57504Au), 49.15f, 35.75f, Colour (0xFF080707u), 74.8f, 72.74f, false));
    g.fillPath (chapeau);

    // 8. Flutes: a dark groove and a lit edge for each of the 24.
    for (int j = 0; j < 24; ++j)
    {
        const float theta = ((float)j + 0.5f) * pi / 12.0f + a;
        g.setColour (noir (0xB8));
        corvelle::trait (g, P (16.6f, theta), P (21.0f, theta), 1.35f);

        const float bord = theta + pi / 24.0f;
        const float c = std::cos (bord + 0.785f) * 0.5f + 0.5f;
        const float alpha = c * c * 0.2f + 0.02f;
        const int octet = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : corvelle::auPlusPres (alpha * 255.0f));
        g.setColour (blanc ((juce::uint8)octet));
        corvelle::trait (g, P (17.4f, bord - 0.0418879f), P (20.0f, bord - 0.0314159f), 2.025f);
    }

    // 9. Cap rim light.
    g.setGradientFill (juce::ColourGradient (blanc (0x4C), 50.5f, 37.1f, blanc (0x00), 64.0f, 58.7f, false));
    g.strokePath (chapeau, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // 10. Cap top bevel.
    g.setColour (noir (0xA6));
    g.drawEllipse (47.7f, 40.0f, 33.2f, 33.2f, 1.4f);

    // 11. Cap top.
    {
        juce::ColourGradient dessus (Colour (0xFF332F2Cu), 58.33f, 48.71f, Colour (0xFF141211u), 78.58f, 70.58f, true);
        dessus.addColour (0.45, Colour (0xFF24201Eu));
        g.setGradientFill (dessus);
        g.fillEllipse (47.8f, 39.8f, 32.4f, 32.4f);
    }

    // 12. Cap highlights, fixed at the upper left.
    const juce::PathStrokeType arrondi (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (blanc (0x29));
    g.strokePath (arcPolyligne (14.6f, -1.45f, -0.25f), arrondi);
    g.setColour (blanc (0x6B));
    g.strokePath (arcPolyligne (14.6f, -1.05f, -0.60f),
                  juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // 13. Pointer and its shadow, flat ends.
    const auto I = P (3.51f, a);
    const auto O = P (14.445f, a);
    const juce::Point<float> decalage (0.4f, 0.7f);
    g.setColour (noir (0x73));
    g.drawLine ({I + decalage, O + decalage}, 2.565f);
    g.setColour (Colour (0xFFF0E1BFu));
    g.drawLine ({I, O}, 2.295f);

    // 14. Wear on the pointer: three small dark dots.
    const auto d = O - I;
    const juce::Point<float> n (std::cos (a), std::sin (a));
    g.setColour (Colour (0x733A2F22u));
    for (const auto centre : {I + d * 0.28f - n * 0.2f, I + d * 0.55f + n * 0.25f, I + d * 0.81f - n * 0.1f})
        g.fillEllipse (centre.x - 0.35f, centre.y - 0.35f, 0.7f, 0.7f);

    // 15. Read-out.
    const float w = (float)getWidth();
    g.setColour (F::ecrit);
    g.setFont (chasse (10.5f, true));
    g.drawText (texteValeur ? texteValeur (curseur.getValue()) : juce::String(),
                juce::Rectangle<float> (64.0f - w / 2.0f, 98.70177f, w, 14.0f), juce::Justification::centred, true);
}

void CorvelleEditor::Bouton::graver (juce::Graphics& g, juce::Point<float> c)
{
    auto Q = [c] (float r, float theta) { return juce::Point<float> (c.x + r * std::sin (theta), c.y - r * std::cos (theta)); };

    // Name above the knob.
    g.setColour (F::ecrit);
    g.setFont (police (11.5f, true).withExtraKerningFactor (0.14f));
    g.drawText (nom, juce::Rectangle<float> (c.x - 84.0f, c.y - 62.0588f - 8.0f, 168.0f, 16.0f), juce::Justification::centred,
                false);

    // Minor ticks between the marks.
    g.setColour (F::ecrit2);
    for (const float theta : anglesMineurs())
        g.drawLine ({Q (33.7353f, theta), Q (38.2353f, theta)}, 1.1f);

    // Marks and their labels; a label sits further out the wider it is along the radius.
    const auto fonte = police (10.5f, true);
    g.setFont (fonte);
    g.setColour (F::ecrit);
    for (const auto& repere : reperes)
    {
        const float theta = angleDe (repere.valeur);
        g.drawLine ({Q (33.7353f, theta), Q (39.7353f, theta)}, 1.5f);

        const juce::String etiquette (repere.etiquette != nullptr ? repere.etiquette : "");
        const float w = fonte.getStringWidthFloat (etiquette);
        const float h = fonte.getHeight();
        const auto centre = Q (42.2353f + 0.5f * w * std::abs (std::sin (theta)) + 0.5f * h * std::abs (std::cos (theta)), theta);
        g.drawText (etiquette, juce::Rectangle<float> (w + 4.0f, h + 2.0f).withCentre (centre), juce::Justification::centred,
                    false);
    }
}
