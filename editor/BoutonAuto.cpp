// The Auto button: label and look from the Auto controller's state, a click
// that calls the operation fitting that state, and the cherry push-button face.

#include "PluginEditor.h"

#include "Outils.h"
#include "Palette.h"

#include <cmath>

using corvelle::utf8;
using tormise::autoreglage::Auto;

CorvelleEditor::BoutonAuto::BoutonAuto (CorvelleProcessor& p)
    : processeur (p)
    , etatAffiche (Auto::repos)
{
}

// Pure function of its three arguments, so suivre can build a label and compare it with the shown
// one before storing anything. States without a case of their own fall to the idle text.
juce::String CorvelleEditor::BoutonAuto::libellePour (int etat, int ecrits, int capacite)
{
    switch (etat)
    {
        case Auto::ecoute:
        {
            // N counts the seconds left down from 6 to 1 as the six-second capture fills.
            const float b = capacite < 1 ? 0.0f : (float)ecrits / (float)capacite;
            // At a quarter full, b is 0.25 and 4.5 rounds up to 5; at half full it gives 3.
            // Rounding up keeps "1 s" on show until the capture is full, and only then does n
            // reach 0. That gives the computing text even if the state still says ecoute. A
            // capacity below 1 counts as empty, which avoids a division by zero.
            const int n = (int)std::ceil ((1.0f - b) * 6.0f);
            if (n < 1)
                return utf8 ("CALCUL\xe2\x80\xa6");
            // Nothing written yet means no audio has come in, so the label asks for playback
            // instead of a frozen 6. The literal is split after \x89 because the C that follows is
            // a hex digit and would be read as part of the escape.
            if (ecrits > 0)
                return utf8 ("\xc3\x89"
                             "COUTE\xe2\x80\xa6 ") +
                       juce::String (n) + " s";
            return utf8 ("LANCE LA LECTURE\xe2\x80\xa6");
        }
        case Auto::calcul:
            return utf8 ("CALCUL\xe2\x80\xa6");
        case Auto::applique:
            return "ANNULER L'AUTO";
        default:
            return "AUTO"; // repos, echec
    }
}

// Compares the controller's present state with what was last stored for painting and repaints only
// on a visible change, so calling it often costs little. paint reads the stored fields, not the
// controller.
void CorvelleEditor::BoutonAuto::suivre()
{
    const auto& controleur = processeur.autoReglage;
    const int etat = controleur.etat();
    const auto texte = libellePour (etat, controleur.ecrits(), controleur.capacite());

    // The state is read again: the audio thread and the controller move on meanwhile.
    const int capacite = controleur.capacite();
    // The fraction is taken only while listening with a capacity of at least 1; otherwise it is 0,
    // which also resets the bar for the next capture.
    const float q = controleur.etat() == Auto::ecoute && capacite >= 1 ? (float)controleur.ecrits() / (float)capacite : 0.0f;

    // The fraction is compared with the last stored one, not the last one read, so small steps add
    // up until they pass 0.003 and get drawn. Over a six-second capture that is about 18 ms.
    if (texte == libelle && etat == etatAffiche && std::abs (q - progression) <= 0.003f)
        return;
    libelle = texte;
    etatAffiche = etat;
    progression = q;
    repaint();
}

void CorvelleEditor::BoutonAuto::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void CorvelleEditor::BoutonAuto::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void CorvelleEditor::BoutonAuto::mouseDown (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that took the press, even when the pointer has left
    // it, so mouseUp clears this flag after a drag too.
    appui = true;
    repaint();
}

void CorvelleEditor::BoutonAuto::mouseUp (const juce::MouseEvent& e)
{
    appui = false;

    // A release outside the button (dragged off it) only redraws the face.
    const auto ici = e.getPosition();
    // Positions are relative to the button and the far edges are excluded: a width of 80 accepts x
    // from 0 to 79.
    if (ici.x >= 0 && ici.y >= 0 && ici.x < getWidth() && ici.y < getHeight())
    {
        auto& controleur = processeur.autoReglage;
        // The controller gets the parameters before its state is read and before any operation
        // starts. This runs on each click released inside, including one that is then ignored.
        controleur.lier (processeur.parametres);
        // The choice rests on the controller's own state, not etatAffiche, which may be behind
        // since the last call to suivre.
        switch (controleur.etat())
        {
            case Auto::repos:
            case Auto::echec:
                controleur.lancer();
                break;
            case Auto::ecoute:
                controleur.arreter();
                break;
            case Auto::applique:
                controleur.revenir();
                break;
            case Auto::calcul:
                break; // a click while computing is ignored
        }
    }

    suivre();
    // suivre returns early when label, state and progress are unchanged, yet the released face
    // must still be redrawn.
    repaint();
}

void CorvelleEditor::BoutonAuto::paint (juce::Graphics& g)
{
    using juce::Colour;
    const float w = (float)getWidth(), h = (float)getHeight();
    const bool actif = etatAffiche == Auto::ecoute || etatAffiche == Auto::calcul || etatAffiche == Auto::applique;

    // Shadow, body and edge.
    g.setColour (Colour (0x80000000u));
    g.fillRoundedRectangle (1.0f, 3.0f, w - 2.0f, h - 4.0f, 5.0f);
    g.setColour (Colour (0xFF0B0B0Du));
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 4.0f, 5.0f);
    g.setColour (Colour (0x1AFFFFFFu));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 3.0f, 5.5f, 1.0f);

    // The face sinks 1 px while pressed.
    const float dy = appui ? 5.0f : 4.0f;
    // A press changes the top but not the height, so the face moves without shrinking: with h at
    // 34 it spans 4 to 28, or 5 to 29 when pressed.
    const juce::Rectangle<float> face (4.0f, dy, w - 8.0f, h - 10.0f);
    juce::uint8 alphaLigne;
    if (actif)
    {
        // The glow is the face grown by 2 px on each side. It must be drawn before the face, which
        // then leaves only its rim visible.
        g.setColour (corvelle::cerise.withAlpha ((juce::uint8)0x59));
        g.fillRoundedRectangle (2.0f, dy - 2.0f, w - 4.0f, h - 6.0f, 4.0f);
        g.setGradientFill (juce::ColourGradient (corvelle::ceriseClaire, face.getCentreX(), face.getY(), corvelle::ceriseVive,
                                                 face.getCentreX(), face.getBottom(), false));
        alphaLigne = 0x59;
    }
    else
    {
        // ceriseNuit darkened: each of red, green and blue times 1/1.35, truncated.
        const auto nuit = corvelle::ceriseNuit;
        const Colour bas ((juce::uint8) (nuit.getRed() * 0.7407407f), (juce::uint8) (nuit.getGreen() * 0.7407407f),
                          (juce::uint8) (nuit.getBlue() * 0.7407407f), (juce::uint8)0xFF);
        g.setGradientFill (juce::ColourGradient (Colour (survol ? 0xFF8F1830u : 0xFF7A1428u), face.getCentreX(), face.getY(), bas,
                                                 face.getCentreX(), face.getBottom(), false));
        alphaLigne = survol ? 0x47 : 0x2E;
    }
    g.fillRoundedRectangle (face, 3.0f);

    // Top line of light.
    if (face.getRight() - 3.0f > 7.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (alphaLigne));
        g.fillRect (juce::Rectangle<float> (7.0f, dy + 1.0f, face.getRight() - 3.0f - 7.0f, 1.0f));
    }

    // Progress bar while listening.
    const bool ecoute = etatAffiche == Auto::ecoute;
    if (ecoute)
    {
        // With w at 100 the face spans 4 to 96 and the bar 10 to 90, 6 px in from both sides. The
        // max keeps the width from going negative on a very narrow button.
        const float bw = std::max (face.getWidth() - 12.0f, 0.0f);
        const float bh = std::min (face.getHeight(), 5.0f);
        const juce::Rectangle<float> barre (10.0f, face.getBottom() - bh - 3.0f, bw, bh);
        g.setColour (corvelle::ceriseNuit.withAlpha ((juce::uint8)0xCC));
        g.fillRoundedRectangle (barre, 1.5f);
        g.setColour (Colour (0xE6FFFFFFu));
        // The filled part lies over the dark track from the left: progress 0.5 on an 80 px track
        // covers 40 px. The clamp keeps it inside the track if more is written than the capacity.
        g.fillRoundedRectangle (barre.withWidth (std::max (0.0f, juce::jlimit (0.0f, 1.0f, progression) * bw)), 1.5f);
    }

    // Label: the long ones at 10.5 px.
    g.setColour (actif ? juce::Colours::white : F::ecrit);
    // The length counts characters, not UTF-8 bytes: the countdown has 11 and stays at 12.5 px,
    // while the cancel label has 14 and takes the smaller size.
    g.setFont (police (libelle.length() < 13 ? 12.5f : 10.5f, true).withExtraKerningFactor (0.14f));
    // Taking 6 px off the text box while listening lifts the centred label by 3 px, away from the
    // bar. The text stays on one line and may be squeezed to 80 % of its width.
    const int hauteur = std::max (0, (int)face.getHeight() - (ecoute ? 6 : 0));
    g.drawFittedText (libelle, 4, (int)dy, (int)face.getWidth(), hauteur, juce::Justification::centred, 1, 0.8f);
}
