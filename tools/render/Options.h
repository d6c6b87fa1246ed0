#pragma once

// The command line of corvelle-render, parsed into one record. Parsing only:
// nothing here touches the files or the processor.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace corvelle::rendu
{
struct Options
{
    juce::File entree, sortie;
    std::vector<juce::String> reglages; // "ID=VALUE", in command-line order
    std::optional<juce::File> etat;     // --state: restored before the --set values
    std::optional<juce::File> sauverEtat;
    std::optional<juce::File> courbe; // --gr-plot
    int bloc = 512;
    int bits = 32;
    bool autoReglage = false;          // --auto: an Auto run sets the parameters first
    std::optional<juce::String> piste; // --track: the host's name for the track
    bool json = false;
    bool silencieux = false;
    bool aide = false; // --help: print the usage and do nothing else
};

inline constexpr int BLOC_MAX = 65536;

// Parses the arguments (without the program name). Throws outils::Erreur with
// CODE_USAGE for an unknown option, a missing or malformed value, or a missing
// or extra file argument. Value options take "--opt VALUE" or "--opt=VALUE".
Options analyserOptions (const juce::StringArray& arguments);

juce::String texteUsage();
} // namespace corvelle::rendu
