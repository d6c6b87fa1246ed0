#pragma once

// Binds a link member to a parameter tree: the analyser sees every ranged
// parameter and can set any of them by its exact ID.

#include "Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tormise::reseau
{
// Installs the member's description, regleValeur and regleBrut, each holding a
// reference to arbre; autreMessage is left alone. Call before the member's
// thread starts.
void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre);

// The parameter list: one object per ranged parameter of arbre's processor, in
// order, with "id", "nom", "valeur", "brut", "texte", "pas".
juce::var listeParametres (juce::AudioProcessorValueTreeState& arbre);

// A parameter's value text, with its label appended after a space when the
// label is not empty and the text does not already end with it.
juce::String texteAvecUnite (const juce::RangedAudioParameter& p);
} // namespace tormise::reseau
