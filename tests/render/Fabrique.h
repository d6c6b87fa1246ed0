#pragma once

// Audio files made byte by byte, for the cases no writer produces: sizes that
// lie, chunks out of order, sample formats a decoder may mishandle.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelle::test
{
struct Chunk
{
    Chunk (std::string i, std::string d, std::optional<std::uint32_t> t = {})
        : id (std::move (i))
        , donnees (std::move (d))
        , taille (t)
    {
    }
    std::string id;                      // four characters
    std::string donnees;                 // its bytes (padded to an even length in the file)
    std::optional<std::uint32_t> taille; // the size written in its header, when it is not the true one
};

// "RIFF" size "WAVE" and the chunks; the RIFF size is the true one unless given.
std::string riff (const std::vector<Chunk>& chunks, std::optional<std::uint32_t> tailleRiff = {});

// A PCM or float format chunk's bytes (WAVE_FORMAT_PCM = 1, IEEE float = 3).
std::string fmt (int canaux, std::uint32_t frequence, int bits, int alignement = 0, int type = 1);

// Little-endian 16-bit samples, interleaved.
std::string pcm16 (const std::vector<std::int16_t>& echantillons);

// An AIFF file: COMM (channels, frames, bits, 44.1 or 48 kHz) and SSND with the given bytes.
std::string aiff (int canaux, std::uint32_t trames, int bits, double frequence, const std::string& donnees);

void ecrireOctets (const juce::File& f, const std::string& octets);

// The pages of an Ogg file, and a page given the serial number `serie` (its checksum made anew).
std::vector<std::string> pagesOgg (const std::string& ogg);
std::string pageOgg (std::string page, std::uint32_t serie);

// A chained Ogg file: `nbLiens` copies of the Ogg file `lien` one after another,
// each with serial numbers of its own (its pages' checksums made anew), as
// concatenating files of different streams makes. Written as it is made.
void ecrireOggEnchaine (const juce::File& f, const std::string& lien, int nbLiens);
// The first `n` bytes of a file, as another file.
void tronquer (const juce::File& source, const juce::File& cible, juce::int64 n);
} // namespace corvelle::test
