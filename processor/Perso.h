#pragma once

// The user's own presets: one file each in ~/.config/Corvelle/Presets/, named
// after the preset ("Ma batterie.preset"), holding a saved state exactly as the
// plug-in writes it for a host. Every host's instance, the Standalone app and
// corvelle-render share the folder.
//
// The folder is outside input: only regular files of at most TAILLE_MAX bytes
// are read, never waiting on one (a FIFO, a device), at most NOMBRE_MAX entries
// are looked at, and a file that is refused moves no parameter.

#include "Preregles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace corvelle::perso
{
inline constexpr std::size_t TAILLE_MAX = 64u << 10; // a saved state is under 1 kB
inline constexpr int NOMBRE_MAX = 1000;              // folder entries looked at
inline constexpr int LONGUEUR_NOM_MAX = 64;          // characters of a preset's name
inline constexpr const char* EXTENSION = ".preset";

// ~/.config/Corvelle/Presets ($HOME/.config/Corvelle/Presets).
juce::File dossier();

// The name a preset is saved under: the name typed without the characters a
// file name cannot hold or that would hide it ('/', '\', ':', '*', '?', '"',
// '<', '>', '|', control characters, leading dots and spaces), cut to
// LONGUEUR_NOM_MAX characters. Empty when nothing usable is left.
juce::String nomPropre (const juce::String& nom);

struct Entree
{
    juce::String nom; // the file's name without its extension
    juce::File fichier;
};

// The presets in `dossier`, by name (case ignored): its regular files ending
// in EXTENSION. Not read here; a missing folder is an empty list.
std::vector<Entree> lister (const juce::File& dossier);

// The seven values a preset file holds, or an English reason it is refused
// (not a regular file, too large, not a saved state). A parameter the state
// lacks, or holds as no finite number, takes its default, as a restored state does.
struct Lu
{
    std::optional<Valeurs> valeurs;
    juce::String erreur;
    bool absent = false; // chercher(): no preset of that name
};
Lu lire (const juce::File& fichier);

// A preset named on a command line: a factory preset by its identifier or its
// name (case ignored), otherwise one of the user's in `dossier` by its name.
// Absent: an error naming the factory identifiers.
Lu chercher (const juce::String& nom, const juce::File& dossier = perso::dossier());

// Reads the preset file and moves the parameters to its values (each
// differing one as a host-notified gesture; message thread). Returns the
// reason it was refused, empty when applied; a refused file moves nothing.
juce::String appliquer (juce::AudioProcessorValueTreeState& parametres, const juce::File& fichier);

// The preset named `nom` in `dossier` (by its cleaned name, case ignored), or nothing.
std::optional<Entree> trouver (const juce::File& dossier, const juce::String& nom);

// Writes the state block as preset `nom` (cleaned) in `dossier`, created when
// missing, replacing a preset of that name: written whole or not at all.
// Returns the file, or nothing with `erreur` set.
std::optional<juce::File> enregistrer (const juce::File& dossier, const juce::String& nom, const juce::MemoryBlock& etat,
                                       juce::String& erreur);

// Deletes preset `nom` from `dossier`: only a regular file of the list.
bool supprimer (const juce::File& dossier, const juce::String& nom);
} // namespace corvelle::perso
