/*
 * Builds the French status text from the reduction and two flags, and draws it on one line with an
 * optional Auto message. Without a message the text has the whole zone; with one, partagerStatut()
 * divides the width and the three parts are drawn side by side. The width is measured with the
 * same font that draws the text, so the two calls to police() must stay equal.
 */
#include "editor/Statut.h"

#include "editor/Palette.h"

#include <cmath>

juce::String texteStatut (float reductionDb, bool relie, bool cleExterne)
{
    juce::String quantite ("0");
    // From 0.05 up, one decimal rounds to at least 0,1, so a minus sign does not stand before 0,0;
    // a NaN fails the test and also reads 0.
    if (reductionDb >= 0.05f)
        quantite =
            juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String (reductionDb, 1).replaceCharacter ('.', ',');

    auto texte = juce::String (juce::CharPointer_UTF8 ("R\xc3\xa9"
                                                       "duction ")) +
                 quantite + juce::String (juce::CharPointer_UTF8 (" dB \xc2\xb7 aucune latence"));
    if (cleExterne)
        texte += juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 cl\xc3\xa9 externe"));
    if (relie)
        texte += juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Pelorane"));
    return texte;
}

PartageStatut partagerStatut (int largeur, const juce::String& statut)
{
    PartageStatut p;
    const int naturelle = (int)std::ceil (police (11.0f, false).getStringWidthFloat (statut)) + 4;
    // In 300 px, a text needing 184 px is held to 100, the separator takes 16 and the message gets
    // the remaining 184.
    p.statut = std::min (std::min (naturelle, largeur / 3), largeur);
    p.separateur = std::min (largeur - p.statut, 16);
    p.message = largeur - p.statut - p.separateur;
    return p;
}

void dessinerStatut (juce::Graphics& g, juce::Rectangle<int> zone, const juce::String& statut, const juce::String& messageAuto,
                     const Palette& palette)
{
    g.setColour (palette.texteDiscret);
    g.setFont (police (11.0f, false));
    if (messageAuto.isEmpty())
    {
        g.drawFittedText (statut, zone, juce::Justification::centredLeft, 1, 0.85f);
        return;
    }

    const auto p = partagerStatut (zone.getWidth(), statut);
    const int x = zone.getX(), y = zone.getY(), h = zone.getHeight();
    g.drawFittedText (statut, {x, y, p.statut, h}, juce::Justification::centredLeft, 1, 0.85f);
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")), juce::Rectangle<int> (x + p.statut, y, p.separateur, h),
                juce::Justification::centred, false);
    g.setColour (palette.texte);
    g.setFont (police (11.5f, true));
    g.drawFittedText (messageAuto, {x + p.statut + p.separateur, y, p.message, h}, juce::Justification::centredLeft, 1, 0.8f);
}
