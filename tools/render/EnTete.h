#pragma once

// What a WAV (RIFF, RF64) or AIFF header says about the length of its audio,
// read from the chunk headers alone: a decoder may quietly shorten a length the
// file cannot hold, and the renderer must know when it did.

#include <juce_core/juce_core.h>

#include <optional>

namespace corvelle::outils
{
struct Annonce
{
    // What the header promises: bytes of audio (WAV) or sample frames (AIFF);
    // nothing when it gives no length (another format, or a streamed WAV whose
    // sizes are marked unknown).
    std::optional<juce::int64> octets, trames;
    // Why the file's layout cannot be trusted, if it cannot.
    std::optional<juce::String> defaut;
};

// Walks at most CHUNKS_MAX chunk headers; reads nothing but them, the start of
// the format chunk and the 64-bit sizes of an RF64 file.
Annonce lireAnnonce (const juce::File& fichier);

inline constexpr int CHUNKS_MAX = 4096;
} // namespace corvelle::outils
