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
    taille = lire32 (octets.data() + 4);
    return taille > TAILLE_MAX ? LectureEntete::tropGrande : LectureEntete::valide;
}

juce::String texteJson (const juce::var& message)
{
    return juce::JSON::toString (message, true, 15);
}

bool jsonBorne (const char* texte, std::size_t taille) noexcept
{
    auto blanc = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto chiffre = [] (char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; };
    int profondeur = 0;
    int valeurs = 0;
    std::size_t i = 0;
    while (i < taille)
    {
        const char c = texte[i];
        if (c == '{' || c == '[')
        {
            if (++profondeur > JSON_PROFONDEUR_MAX || ++valeurs > JSON_VALEURS_MAX)
                return false;
            ++i;
        }
        else if (c == '}' || c == ']')
        {
            profondeur = profondeur > 0 ? profondeur - 1 : 0;
            ++i;
        }
        else if (c == '"' || c == '\'')
        {
            // A string in either quote (the reader takes both); a backslash
            // escapes the next character.
            for (++i; i < taille && texte[i] != c; ++i)
                if (texte[i] == '\\')
                    ++i;
            ++i;
            auto j = i;
            while (j < taille && blanc (texte[j]))
                ++j;
            // A property name is not a value.
            if ((j >= taille || texte[j] != ':') && ++valeurs > JSON_VALEURS_MAX)
                return false;
        }
        else if (chiffre (c))
        {
            const auto debut = i;
            while (i < taille && chiffre (texte[i]))
                ++i;
            if (i - debut > (std::size_t)JSON_NOMBRE_MAX || ++valeurs > JSON_VALEURS_MAX)
                return false;
        }
        else
        {
            // true, false and null count once, at their first letter.
            if ((c == 't' || c == 'f' || c == 'n') && ++valeurs > JSON_VALEURS_MAX)
                return false;
            ++i;
            while (i < taille && texte[i] >= 'a' && texte[i] <= 'z')
                ++i;
        }
    }
    return true;
}

juce::var lireJson (const juce::MemoryBlock& charge)
{
    const auto* octets = static_cast<const char*> (charge.getData());
    const auto taille = (int)charge.getSize();
    // The check stays within the block, so a multi-byte sequence cut by the end
    // of the payload is never read past it.
    // The check stops at a zero byte, which JSON text never carries anyway.
    if (taille == 0 || std::memchr (octets, 0, (size_t)taille) != nullptr ||
        ! juce::CharPointer_UTF8::isValidString (octets, taille) || ! jsonBorne (octets, (std::size_t)taille))
        return {};
    return juce::JSON::parse (juce::String::fromUTF8 (octets, taille));
}

juce::MemoryBlock trame (const void* donnees, std::size_t taille)
{
    const auto e = entete ((std::uint32_t)taille);
    juce::MemoryBlock bloc (TAILLE_ENTETE + taille);
    bloc.copyFrom (e.data(), 0, TAILLE_ENTETE);
    if (taille > 0)
        bloc.copyFrom (donnees, (int)TAILLE_ENTETE, taille);
    return bloc;
}

juce::MemoryBlock trame (const juce::String& texte)
{
    const auto utf8 = texte.toRawUTF8();
    return trame (utf8, std::strlen (utf8));
}
} // namespace tormise::reseau
