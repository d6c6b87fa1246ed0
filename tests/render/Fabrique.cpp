/*
 * Builds WAV, AIFF and Ogg data as byte strings and writes it to disk, leaving consistency to the
 * caller so that a test can state sizes that do not match. A little-endian appender and a
 * big-endian one lay down the RIFF and AIFF numbers, and riff wraps the chunk contents that fmt
 * and pcm16 return. For Ogg, a stream is cut into pages, then each page gets a new serial number
 * and checksum before it is written.
 */
#include "Fabrique.h"

#include <array>
#include <cmath>

namespace corvelle::test
{
namespace
{
    // Appends the low `octets` bytes of v, least significant first, and drops the higher bits:
    // 0x1234 on 2 bytes gives 34 12.
    void le (std::string& s, std::uint64_t v, int octets)
    {
        for (int i = 0; i < octets; ++i)
            s.push_back ((char)((v >> (8 * i)) & 0xff));
    }
    void be (std::string& s, std::uint64_t v, int octets)
    {
        for (int i = octets - 1; i >= 0; --i)
            s.push_back ((char)((v >> (8 * i)) & 0xff));
    }
} // namespace

std::string riff (const std::vector<Chunk>& chunks, std::optional<std::uint32_t> tailleRiff)
{
    std::string corps = "WAVE";
    for (const auto& c : chunks)
    {
        corps += c.id;
        // A given size changes the header alone; the data below is still written whole.
        le (corps, c.taille.value_or ((std::uint32_t)c.donnees.size()), 4);
        corps += c.donnees;
        // The pad byte follows the real length, not the stated one. Three bytes of data give a
        // size of 3 but take 4 bytes, and the RIFF size counts the fourth.
        if (c.donnees.size() % 2 != 0)
            corps.push_back (0);
    }
    std::string fichier = "RIFF";
    le (fichier, tailleRiff.value_or ((std::uint32_t)corps.size()), 4);
    return fichier + corps;
}

std::string fmt (int canaux, std::uint32_t frequence, int bits, int alignement, int type)
{
    // Bits are rounded up to whole bytes: 2 channels of 12 bits give 2 * 2 = 4.
    if (alignement == 0)
        alignement = canaux * ((bits + 7) / 8);
    std::string s;
    le (s, (std::uint64_t)type, 2);
    le (s, (std::uint64_t)canaux, 2);
    le (s, frequence, 4);
    le (s, (std::uint64_t)frequence * (std::uint64_t)alignement, 4);
    le (s, (std::uint64_t)alignement, 2);
    le (s, (std::uint64_t)bits, 2);
    return s;
}

std::string pcm16 (const std::vector<std::int16_t>& echantillons)
{
    std::string s;
    // A negative sample keeps its two's complement bits: -2 is written FE FF.
    for (auto e : echantillons)
        le (s, (std::uint16_t)e, 2);
    return s;
}

std::string aiff (int canaux, std::uint32_t trames, int bits, double frequence, const std::string& donnees)
{
    std::string comm = "COMM";
    // 18 is 2 + 4 + 2 bytes of fields and 10 of sample rate.
    be (comm, 18, 4);
    be (comm, (std::uint64_t)canaux, 2);
    be (comm, trames, 4);
    be (comm, (std::uint64_t)bits, 2);
    // 80-bit extended: exponent, then the mantissa with its explicit leading 1.
    const int exposant = (int)std::floor (std::log2 (frequence));
    // The frequency must be above zero for its logarithm to be finite. For 48000 the exponent is
    // 15, so 16398 is written, and the mantissa is BB80 followed by six zero bytes.
    be (comm, (std::uint64_t) (16383 + exposant), 2);
    be (comm, (std::uint64_t)std::ldexp (frequence, 63 - exposant), 8);
    std::string ssnd = "SSND";
    // The 8 extra bytes are the offset and block size, both written as zero next.
    be (ssnd, donnees.size() + 8, 4);
    be (ssnd, 0, 8);
    ssnd += donnees;
    const std::string corps = "AIFF" + comm + ssnd;
    std::string fichier = "FORM";
    be (fichier, corps.size(), 4);
    return fichier + corps;
}

void ecrireOctets (const juce::File& f, const std::string& octets)
{
    f.replaceWithData (octets.data(), octets.size());
}

namespace
{
    // Ogg's page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, starting at 0.
    std::uint32_t crcOgg (const std::string& page)
    {
        static const auto table = []
        {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t i = 0; i < 256; ++i)
            {
                std::uint32_t r = i << 24;
                for (int k = 0; k < 8; ++k)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
                t[i] = r;
            }
            return t;
        }();
        std::uint32_t crc = 0;
        for (const char c : page)
            crc = (crc << 8) ^ table[((crc >> 24) ^ (unsigned char)c) & 0xff];
        return crc;
    }
} // namespace

std::vector<std::string> pagesOgg (const std::string& ogg)
{
    // A page: "OggS", version, flags, granule (8), serial (4), sequence (4),
    // checksum (4), segment count, segment table, body.
    std::vector<std::string> pages;
    for (size_t p = 0; p + 27 <= ogg.size();)
    {
        const auto segments = (unsigned char)ogg[p + 26];
        // Header, table, then the sum of the table: segments of 255 and 10 give 27 + 2 + 265 = 294
        // bytes. A last page cut short is kept as it is, since substr stops at the end.
        size_t longueur = 27 + segments;
        for (size_t s = 0; s < segments && p + 27 + s < ogg.size(); ++s)
            longueur += (unsigned char)ogg[p + 27 + s];
        pages.push_back (ogg.substr (p, longueur));
        p += longueur;
    }
    return pages;
}

std::string pageOgg (std::string page, std::uint32_t serie)
{
    for (int i = 0; i < 4; ++i)
    {
        page[(size_t)(14 + i)] = (char)((serie >> (8 * i)) & 0xff);
        // The checksum is computed with its own field at zero, so this must come before crcOgg.
        page[(size_t)(22 + i)] = 0;
    }
    const auto crc = crcOgg (page);
    for (int i = 0; i < 4; ++i)
        page[(size_t)(22 + i)] = (char)((crc >> (8 * i)) & 0xff);
    return page;
}

void ecrireOggEnchaine (const juce::File& f, const std::string& lien, int nbLiens)
{
    const auto pages = pagesOgg (lien);
    // A FileOutputStream on an existing file writes after its content, so the old file has to go
    // first.
    f.deleteFile();
    juce::FileOutputStream sortie (f);
    for (int k = 0; k < nbLiens; ++k)
        for (const auto& page : pages)
        {
            // Every page of one copy gets the same serial number, so `lien` should hold a single
            // logical stream.
            const auto copie = pageOgg (page, 0x1000u + (std::uint32_t)k);
            sortie.write (copie.data(), copie.size());
        }
}

void tronquer (const juce::File& source, const juce::File& cible, juce::int64 n)
{
    juce::MemoryBlock b;
    source.loadFileAsData (b);
    // When n exceeds the file's length, the whole file is copied.
    b.setSize ((size_t)std::min<juce::int64> (n, (juce::int64)b.getSize()));
    cible.replaceWithData (b.getData(), b.getSize());
}
} // namespace corvelle::test
