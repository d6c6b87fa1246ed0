#pragma once

// The header's preset bar: the previous and next keys around a small window
// holding the current preset's name (" *" once the knobs moved from it). A
// click on the name opens the menu: the factory presets, the user's, "save
// as" (the name is typed in place of the window's text) and "delete" for a
// user's preset.

#include "SelectionPresets.h"
#include "Touche.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BarrePresets : public juce::Component
{
public:
    explicit BarrePresets (SelectionPresets& s);

    // Brings the name up to date (the host's program, the knobs); repaints when it changed.
    void suivre();

    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The menu's item IDs: a factory preset is its program index + 1, a user's
    // PERSO + its index in the list; then the two actions.
    enum : int
    {
        PERSO = 1000,
        ENREGISTRER = 900,
        SUPPRIMER = 901
    };
    juce::PopupMenu menu() const;
    // What a menu choice does (0, the menu dismissed, nothing).
    void choisir (int id);

    // "Save as": the name typed in place of the preset's name (Return saves,
    // Escape or a click elsewhere gives up); saving asks before replacing.
    void commencerSaisie();
    void validerSaisie (const juce::String& nom);
    bool saisieOuverte() const { return saisie.isVisible(); }

    // The text shown in the window.
    const juce::String& texteAffiche() const { return affiche; }

    // The name window: a click opens the menu.
    struct Fenetre : juce::Component, juce::SettableTooltipClient
    {
        explicit Fenetre (BarrePresets& b)
            : barre (b)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        BarrePresets& barre;
    };

    SelectionPresets& selection;
    Touche precedent{{}, Touche::Glyphe::gauche}, suivant{{}, Touche::Glyphe::droite};
    Fenetre fenetre{*this};
    juce::TextEditor saisie;

private:
    void montrerMenu();
    void enregistrerSous (const juce::String& nom);
    void avertir (const juce::String& texte);

    juce::String affiche;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarrePresets)
};
