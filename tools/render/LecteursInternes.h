#pragma once

// The decoders behind ouvrirAudio. Each returns nothing when the file is not of
// its kind, and throws Erreur when it is but cannot be read faithfully.

#include "LecteurAudio.h"

namespace corvelle::outils
{
std::unique_ptr<LecteurAudio> ouvrirSndfile (const juce::File& fichier);
std::unique_ptr<LecteurAudio> ouvrirOgg (const juce::File& fichier);

// "input '/path/in.wav' " + quoi, as an Erreur.
[[noreturn]] void refuserEntree (const juce::File& fichier, const juce::String& quoi);

// Why a pipe, a device or a socket is refused: each decoder opens the file to
// look at it, and a pipe emptied by the first look would make the next wait forever.
inline constexpr const char* PAS_UN_FICHIER =
    "is not a regular file (a pipe, a device or a socket); save the audio to a file first";
} // namespace corvelle::outils
