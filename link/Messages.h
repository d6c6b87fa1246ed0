#pragma once

// The messages the plug-in sends to the analyser, each a JSON object whose
// first property is "type", with its properties in a fixed order.

#include "Membre.h"

namespace tormise::reseau
{
// {"type": "bonjour", "id", "plugin", "role", "version", "piste", "logiciel", "parametres"}
juce::var messageBonjour (const Membre& membre, const juce::String& piste, const juce::var& parametres);

// {"type": "parametres", "parametres"}
juce::var messageParametres (const juce::var& parametres);

// {"type": "piste", "piste"}
juce::var messagePiste (const juce::String& piste);

// {"type": "mesures", "reduction", "entree"}
juce::var messageMesures (float reductionDb, float entreeDb);

// Input level of a report: 20 log10(peak) in single precision, not below -150;
// -150 for a peak of 0.
float niveauEntreeDb (float crete) noexcept;
} // namespace tormise::reseau
