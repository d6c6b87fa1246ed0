#pragma once

// Which file a path really names, so that no output replaces an input or another
// output of the same run, and which format an output path asks for.

#include "EcrivainAudio.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace corvelle::rendu
{
struct FichierNomme
{
    juce::File fichier;
    juce::String role; // "input", "output", "plot"...
};

// Throws outils::Erreur (one line) when one of `sorties` is, through links, ".."
// or hard links, the same file as one of `entrees` or as another of `sorties`.
// Devices other than pipes (/dev/null) may be shared by several outputs.
void verifierChemins (const std::vector<FichierNomme>& entrees, const std::vector<FichierNomme>& sorties);

// A device or a pipe rather than a regular file or a name still free.
bool estFlux (const juce::File& f);

// The format the output's name asks for: .flac gives FLAC, .wav or no extension
// WAV, a device or a pipe always WAV. Throws outils::Erreur (usage) for any other
// extension, and for FLAC with 32 bits.
outils::FormatSortie formatSortie (const juce::File& sortie, int bits);
} // namespace corvelle::rendu
