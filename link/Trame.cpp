/*
 * Packs and unpacks the link's frame header and joins it to a payload. Bytes are placed by shifts,
 * so the wire order does not depend on the machine's own.
 */
#include "Trame.h"

#include <cstring>

namespace tormise::reseau
{
namespace
{
    void ecrire32 (std::uint8_t* o, std::uint32_t v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            o[i] = (std::uint8_t) (v >> (8 * i));
    }

    std::uint32_t lire32 (const std::uint8_t* o) noexcept
    {
        return (std::uint32_t)o[0] | ((std::uint32_t)o[1] << 8) | ((std::uint32_t)o[2] << 16) | ((std::uint32_t)o[3] << 24);
    }
} // namespace

Entete entete (std::uint32_t taille) noexcept
{
    Entete e{};
    ecrire32 (e.data(), MAGIE);
    ecrire32 (e.data() + 4, taille);
    return e;
}

LectureEntete lireEntete (const Entete& octets, std::uint32_t& taille) noexcept
{
    if (lire32 (octets.data()) != MAGIE)
        return LectureEntete::mauvaiseMagie;
    // Set before the size check, so a tropGrande result also leaves the announced length in
    // taille; a wrong magic number leaves it untouched.
    taille = lire32 (octets.data() + 4);
    return taille > TAILLE_MAX ? LectureEntete::tropGrande : LectureEntete::valide;
}

juce::MemoryBlock trame (const void* donnees, std::size_t taille)
{
    const auto e = entete ((std::uint32_t)taille);
    juce::MemoryBlock bloc (TAILLE_ENTETE + taille);
    bloc.copyFrom (e.data(), 0, TAILLE_ENTETE);
    // An empty payload gives the bare 8-byte header, and donnees is not read.
    if (taille > 0)
        bloc.copyFrom (donnees, (int)TAILLE_ENTETE, taille);
    return bloc;
}

juce::MemoryBlock trame (const juce::String& texte)
{
    // The length is counted in bytes, not characters: an accented "é" counts as two.
    const auto utf8 = texte.toRawUTF8();
    return trame (utf8, std::strlen (utf8));
}
} // namespace tormise::reseau
