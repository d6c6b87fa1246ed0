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
    bool sortieStandard = false;        // OUT is "-": the audio goes to standard output (sortie is /dev/stdout)
    std::vector<juce::String> reglages; // "ID=VALUE", in command-line order
    std::optional<juce::File> etat;     // --state: restored before the --set values
    std::optional<juce::String> preset; // --preset: applied after --state, before the --set values
    bool listerPresets = false;         // --list-presets: print them and do nothing else
    std::optional<juce::File> sauverEtat;
    std::optional<juce::File> courbe; // --gr-plot
    std::optional<juce::File> cle;    // --sidechain: the detector's key
    int bloc = 512;
    int bits = 32;
    bool bitsDonnes = false;           // --bits was given (FLAC is 24-bit unless it says 16)
    bool autoReglage = false;          // --auto: an Auto run sets the parameters first
    std::optional<juce::String> piste; // --track: the host's name for the track
    bool json = false;
    bool silencieux = false;
    bool aide = false;    // --help: print the usage and do nothing else
    bool version = false; // --version: print the program's version and do nothing else

    // Batch: every input rendered into dossierSortie, `taches` at a time (0: one per core).
    std::vector<juce::File> entrees;
    std::optional<juce::File> dossierSortie; // --out-dir
    int taches = 0;                          // -j
    bool flac = false;                       // --format flac
    // Internal: the descriptor a batch's child reports its progress on.
    int fdProgression = -1;
    // Internal: everything on one thread (a batch running several renders at once).
    bool unSeulFil = false;
};

inline constexpr int BLOC_MAX = 65536;
inline constexpr int TACHES_MAX = 256;

// Parses the arguments (without the program name). Throws outils::Erreur with
// CODE_USAGE for an unknown option, a missing or malformed value, or a missing
// or extra file argument. Value options take "--opt VALUE" or "--opt=VALUE".
// With --out-dir every file argument is an input (entrees); without it there
// are exactly two, entree and sortie.
Options analyserOptions (const juce::StringArray& arguments);

juce::String texteUsage();
} // namespace corvelle::rendu
