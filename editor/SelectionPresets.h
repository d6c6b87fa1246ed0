#pragma once

// What the window's preset bar shows and does, without drawing: the preset
// each A/B slot started from (a factory preset or one of the user's), whether
// the knobs have moved from it since, the list the arrows step through
// (factory presets, then the user's) and saving and deleting the user's.
//
// It lives with the plug-in, not with the window, so that closing and opening
// the window keeps the names. A program the host chooses becomes the current
// slot's preset. Message thread.

#include "processor/Perso.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <vector>

class SelectionPresets
{
public:
    explicit SelectionPresets (CorvelleProcessor& p, juce::File dossierPerso = corvelle::perso::dossier());

    // A preset a slot started from.
    struct Choix
    {
        juce::String nom;            // as shown
        bool perso = false;          // one of the user's (else a factory preset)
        corvelle::Valeurs valeurs{}; // the values it set, as the parameters took them
    };

    // An entry of the list: a factory preset (its program index) or one of the user's.
    struct Entree
    {
        juce::String nom;
        int usine = -1; // program index, -1 for the user's
    };

    // Follows the host: a program it chose since the last look becomes the
    // current slot's preset. True when the text shown changed.
    bool suivre();

    const Choix& courant() const;
    // The knobs differ from the current slot's preset.
    bool modifie() const;
    // The name, followed by " *" when modified.
    juce::String texte() const;

    // The factory presets in program order, then the user's by name.
    std::vector<Entree> liste() const;

    // Applies a factory preset as the host's program change does and tells the host.
    void choisirUsine (int index);
    // Applies the user's preset `nom`; false (nothing moved) when it is missing or refused.
    bool choisirPerso (const juce::String& nom);
    // The next or previous entry of liste() from the current one, wrapping around.
    void avancer (int pas);

    // Saves the current settings as the user's preset `nom`, which becomes the
    // current one. Returns the reason it failed (French), empty when saved.
    juce::String enregistrer (const juce::String& nom);
    // A user's preset of that name exists (it would be replaced).
    bool existe (const juce::String& nom) const;
    // Deletes the current slot's user preset; the current program's name is shown again.
    bool supprimerCourant();

    // A/B: shows slot `c`, or copies the current slot into the other.
    void choisirCase (corvelle::ComparaisonAB::Case c);
    void copierVersAutre();

    CorvelleProcessor& processeur() const { return proc; }

    const juce::File dossier;

private:
    Choix& choixCourant();
    void retenir (const juce::String& nom, bool perso);

    CorvelleProcessor& proc;
    std::array<Choix, 2> choix; // per slot, A then B
    int programmeVu = -1;       // the program last followed
};
