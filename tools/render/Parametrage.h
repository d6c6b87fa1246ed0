#pragma once

// Settings from the command line: --set ID=VALUE, saved state blocks, and the
// effective settings as a host shows them.

#include "processor/Perso.h"
#include "processor/PluginProcessor.h"

#include <optional>
#include <vector>

namespace corvelle::rendu
{
// Sets one parameter from "ID=VALUE" as a host would: VALUE is a number in the
// parameter's units (an optional unit such as "dB" or "%" may follow it; a
// decimal comma and the minus sign U+2212 are read too) or, for a choice, one
// of its texts (case and spaces ignored) or its index. Values out of range are
// clamped to it. Throws outils::Erreur for an unknown ID or an unreadable value.
void appliquerReglage (CorvelleProcessor& processeur, const juce::String& affectation);

// The seven values of the preset NAME: a factory preset by its identifier or
// its name (case ignored), otherwise one of the user's presets in `dossier` by
// its name. Throws outils::Erreur when there is none of that name (naming the
// factory identifiers) or the user's file is refused.
Valeurs valeursPreset (const juce::String& nom, const juce::File& dossier = perso::dossier());

// Moves the processor's parameters to the preset NAME's values.
void appliquerPreset (CorvelleProcessor& processeur, const juce::String& nom, const juce::File& dossier = perso::dossier());

// --list-presets: the factory presets (identifier, name, values as a host shows
// them), then the names of the user's presets in `dossier`.
juce::String texteListePresets (const juce::File& dossier = perso::dossier());

// Why setStateInformation would ignore this block, or nothing if it would accept
// it: the same checks in the same order (magic, length, XML, root element).
std::optional<juce::String> defautEtat (const juce::MemoryBlock& bloc);

// Reads a saved state file and restores it. Throws outils::Erreur when the file
// cannot be read or the processor would ignore its content.
void restaurerEtat (CorvelleProcessor& processeur, const juce::File& fichier);

struct ReglageEffectif
{
    juce::String id, nom, texte; // texte: value text and unit label, "-18.0 dB", "10:1"
    float valeur;                // in the parameter's own units
};

// The seven parameters in layout order, as the host shows them now.
std::vector<ReglageEffectif> reglagesEffectifs (CorvelleProcessor& processeur);
} // namespace corvelle::rendu
