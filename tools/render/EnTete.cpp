/*
 * Finds the announced length of a WAV or AIFF file by hopping from one chunk header to the next,
 * without decoding audio. lireAnnonce picks the walker from the first 12 bytes; riff stops at the
 * data chunk, aiff at the COMM chunk. Both give up at the end of the file or after CHUNKS_MAX
 * chunks. An empty Annonce means that no usable length was found, which is not itself reported as
 * a defect.
 */
#include "EnTete.h"

#include "Noms.h"

#include <limits>

namespace corvelle::outils
{
namespace
{
    juce::uint32 le32 (const juce::uint8* p)
    {
        // WAV stores its numbers low byte first, AIFF high byte first; both helpers give the same
        // result on any host.
        return juce::ByteOrder::littleEndianInt (p);
    }
    juce::uint32 be32 (const juce::uint8* p)
    {
        return juce::ByteOrder::bigEndianInt (p);
    }

    bool lireExact (juce::InputStream& flux, void* dest, int n)
    {
        // A short read counts as a failure, so callers never use a partly filled buffer.
        return flux.read (dest, n) == n;
    }

    bool identifiantLisible (const juce::uint8* id)
    {
        // Printable ASCII only, space included, since identifiers such as "fmt " are padded with
        // one.
        for (int i = 0; i < 4; ++i)
            if (id[i] < 0x20 || id[i] > 0x7e)
                return false;
        return true;
    }

    Annonce riff (juce::InputStream& flux, bool rf64)
    {
        Annonce a;
        const auto tailleFichier = flux.getTotalLength();
        juce::uint64 donnees64 = 0; // the ds64 chunk's data size
        int alignement = 0;
        // Past the 12 bytes of the file's own header, where the first chunk starts.
        juce::int64 position = 12;
        for (int n = 0; n < CHUNKS_MAX; ++n)
        {
            juce::uint8 tete[8];
            if (! flux.setPosition (position) || ! lireExact (flux, tete, 8))
                return a; // no data chunk: the decoder refuses the file itself
            const auto taille = le32 (tete + 4);
            const auto id = juce::String (reinterpret_cast<const char*> (tete), 4);
            if (id == "ds64" && taille >= 16)
            {
                // The first 8 bytes are the size of the whole file's RIFF content; the data size
                // follows, low word first.
                juce::uint8 ds[16];
                if (lireExact (flux, ds, 16))
                    donnees64 = (juce::uint64)le32 (ds + 8) | ((juce::uint64)le32 (ds + 12) << 32);
            }
            else if (id == "fmt " && taille >= 14)
            {
                juce::uint8 fmt[14];
                // Bytes per frame over all channels: 6 for 24-bit stereo.
                if (lireExact (flux, fmt, 14))
                    alignement = (int)juce::ByteOrder::littleEndianShort (fmt + 12);
            }
            else if (id == "data")
            {
                // The format chunk has to come before the audio; without a frame size nothing is
                // announced.
                if (alignement <= 0)
                    return a;
                const auto debut = position + 8;
                if (rf64 && taille == 0xffffffffu)
                {
                    // A size too large for a signed 64-bit count leaves octets empty.
                    if (donnees64 < (juce::uint64)std::numeric_limits<juce::int64>::max())
                        a.octets = (juce::int64)donnees64;
                    return a;
                }
                if (taille == 0xffffffffu)
                    return a; // streamed: the audio runs to the end of the file
                // An empty data chunk is suspect only if at least one whole frame could follow it.
                // Readable characters there are taken for the next chunk's identifier.
                if (taille == 0 && tailleFichier - debut >= alignement)
                {
                    // A header never completed, or one that lies: what follows is
                    // either more chunks or audio the size does not cover.
                    juce::uint8 suite[8];
                    if (flux.setPosition (debut) && lireExact (flux, suite, 8) && ! identifiantLisible (suite))
                        a.defaut = "its data chunk says it holds no audio, yet audio follows it (a header never completed)";
                }
                a.octets = (juce::int64)taille;
                return a;
            }
            // Chunk bodies are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
            // The sum is made in 64 bits, so sizes near 4 GB do not wrap.
            position += 8 + (juce::int64)taille + (taille & 1);
            if (position >= tailleFichier)
                return a;
        }
        a.defaut = "it has more than " + juce::String (CHUNKS_MAX) + " chunks before its audio";
        return a;
    }

    Annonce aiff (juce::InputStream& flux)
    {
        Annonce a;
        const auto tailleFichier = flux.getTotalLength();
        juce::int64 position = 12;
        for (int n = 0; n < CHUNKS_MAX; ++n)
        {
            juce::uint8 tete[8];
            if (! flux.setPosition (position) || ! lireExact (flux, tete, 8))
                return a;
            const auto taille = be32 (tete + 4);
            if (juce::String (reinterpret_cast<const char*> (tete), 4) == "COMM" && taille >= 6)
            {
                // Two bytes of channel count, then the number of frames in four.
                juce::uint8 comm[6];
                if (lireExact (flux, comm, 6))
                    a.trames = (juce::int64)be32 (comm + 2);
                return a;
            }
            position += 8 + (juce::int64)taille + (taille & 1);
            if (position >= tailleFichier)
                return a;
        }
        a.defaut = "it has more than " + juce::String (CHUNKS_MAX) + " chunks before its format";
        return a;
    }
} // namespace

Annonce lireAnnonce (const juce::File& fichier)
{
    FluxEntree flux (fichier);
    juce::uint8 tete[12];
    if (! flux.ouvert() || ! lireExact (flux, tete, 12))
        return {};
    const auto magique = juce::String (reinterpret_cast<const char*> (tete), 4);
    const auto type = juce::String (reinterpret_cast<const char*> (tete + 8), 4);
    if ((magique == "RIFF" || magique == "RF64") && type == "WAVE")
        return riff (flux, magique == "RF64");
    if (magique == "FORM" && (type == "AIFF" || type == "AIFC"))
        return aiff (flux);
    return {};
}
} // namespace corvelle::outils
