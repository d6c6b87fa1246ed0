/*
 * Carries raw file-name bytes into juce::String and back without loss, and makes the system calls
 * that need the exact bytes. texteDepuisOctets encodes what is not valid; octets undoes that just
 * before stat, realpath or open, and afficheOctets turns it into readable escapes. The round trip
 * holds because sequenceValide rejects the very sequences octetSubstitue recognises, so the two
 * must change together. FluxEntree reads through one descriptor and keeps its own position in step
 * with it.
 */
#include "Noms.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace corvelle::outils
{
namespace
{
    constexpr unsigned SUBSTITUT = 0xDC00; // + the byte: U+DC80..U+DCFF

    // The length of the valid UTF-8 sequence starting at s[i], or 0 when the byte
    // there starts none (overlong forms, surrogates and code points above U+10FFFF
    // are not valid).
    size_t sequenceValide (std::string_view s, size_t i)
    {
        // Past the end this yields 0, which no continuation range accepts, so a sequence cut short
        // by the end of the text is refused without reading out of bounds.
        const auto octet = [&] (size_t k) { return i + k < s.size() ? (unsigned char)s[i + k] : 0u; };
        const auto suite = [&] (size_t k, unsigned bas = 0x80, unsigned haut = 0xBF)
        { return octet (k) >= bas && octet (k) <= haut; };
        const unsigned b = octet (0);
        if (b < 0x80)
            return 1;
        if (b >= 0xC2 && b <= 0xDF)
            return suite (1) ? 2 : 0;
        if (b >= 0xE0 && b <= 0xEF)
        {
            // After E0 a second byte under A0 would be overlong, and after ED one over 9F would be
            // a surrogate. Thus ED B3 A9 already present in the input is not valid here: its three
            // bytes are substituted one by one and come back too.
            const unsigned bas = b == 0xE0 ? 0xA0 : 0x80, haut = b == 0xED ? 0x9F : 0xBF;
            return suite (1, bas, haut) && suite (2) ? 3 : 0;
        }
        if (b >= 0xF0 && b <= 0xF4)
        {
            const unsigned bas = b == 0xF0 ? 0x90 : 0x80, haut = b == 0xF4 ? 0x8F : 0xBF;
            return suite (1, bas, haut) && suite (2) && suite (3) ? 4 : 0;
        }
        return 0;
    }

    // The byte a three-byte sequence at s[i] stands for, when it encodes U+DC80..U+DCFF.
    int octetSubstitue (std::string_view s, size_t i)
    {
        // U+DC80..U+DCBF is ED B2 80..BF, U+DCC0..U+DCFF is ED B3 80..BF.
        if (i + 2 >= s.size() || (unsigned char)s[i] != 0xED)
            return -1;
        const auto deuxieme = (unsigned char)s[i + 1], troisieme = (unsigned char)s[i + 2];
        if ((deuxieme != 0xB2 && deuxieme != 0xB3) || (troisieme & 0xC0) != 0x80)
            return -1;
        // The low bit of the second byte selects the upper half: ED B3 A9 gives (0x40 | 0x29) +
        // 0x80 = 0xE9.
        return (int)(((deuxieme & 1u) << 6) | (troisieme & 0x3Fu)) + 0x80;
    }

    // The view points into the string's own storage, so `texte` must outlive it.
    std::string_view utf8 (const juce::String& texte)
    {
        return {texte.toRawUTF8(), texte.getNumBytesAsUTF8()};
    }

    // Each substituted byte of `texte` given to `remplacer`, every other byte kept.
    template <typename Remplacer> std::string transformer (const juce::String& texte, Remplacer remplacer)
    {
        const auto s = utf8 (texte);
        std::string r;
        r.reserve (s.size());
        for (size_t i = 0; i < s.size();)
        {
            if (const int b = octetSubstitue (s, i); b >= 0)
            {
                remplacer (r, (unsigned char)b);
                i += 3;
            }
            else
                r += s[i++];
        }
        return r;
    }
} // namespace

juce::String texteDepuisOctets (std::string_view s)
{
    std::string r;
    r.reserve (s.size());
    for (size_t i = 0; i < s.size();)
    {
        if (const auto n = sequenceValide (s, i); n > 0)
        {
            r.append (s.substr (i, n));
            i += n;
            continue;
        }
        // Only one byte is consumed, so the next gets its own chance to start a valid sequence.
        // For 0xE9, point is 0xDCE9, written as ED B3 A9.
        const unsigned point = SUBSTITUT + (unsigned char)s[i++];
        r += (char)(0xE0 | (point >> 12));
        r += (char)(0x80 | ((point >> 6) & 0x3F));
        r += (char)(0x80 | (point & 0x3F));
    }
    return juce::String::fromUTF8 (r.data(), (int)r.size());
}

std::string octets (const juce::String& texte)
{
    return transformer (texte, [] (std::string& r, unsigned char b) { r += (char)b; });
}

juce::String afficheOctets (std::string_view s)
{
    std::string r;
    r.reserve (s.size());
    const auto echapper = [&r] (unsigned char b)
    {
        r += "\\x";
        r += "0123456789ABCDEF"[b >> 4];
        r += "0123456789ABCDEF"[b & 15];
    };
    for (size_t i = 0; i < s.size();)
    {
        // Substitutes must be caught before the last branch, which would escape their three
        // encoding bytes: ED B3 A9 shows as \xE9, not \xED\xB3\xA9.
        if (const int b = octetSubstitue (s, i); b >= 0)
        {
            echapper ((unsigned char)b);
            i += 3;
        }
        else if (const auto n = sequenceValide (s, i); n > 0)
        {
            r.append (s.substr (i, n));
            i += n;
        }
        else
            echapper ((unsigned char)s[i++]);
    }
    return juce::String::fromUTF8 (r.data(), (int)r.size());
}

juce::String affiche (const juce::String& texte)
{
    return afficheOctets (utf8 (texte));
}

juce::File fichierDepuisArgument (const juce::String& chemin)
{
    if (chemin.startsWithChar ('/'))
        return juce::File (chemin);
    juce::String dossier = "/";
    // Given a null buffer, getcwd allocates the result, hence the free. If it fails, the path is
    // taken from the root.
    if (char* courant = ::getcwd (nullptr, 0); courant != nullptr)
    {
        dossier = texteDepuisOctets (courant);
        std::free (courant);
    }
    return enfant (juce::File (dossier), chemin);
}

juce::File enfant (const juce::File& dossier, const juce::String& nom)
{
    // JUCE takes a leading '~' for the home folder; here it is part of the name.
    return dossier.getChildFile (nom.startsWithChar ('~') ? "./" + nom : nom);
}

bool statOctets (const juce::File& f, struct stat& etat)
{
    return ::stat (octets (f).c_str(), &etat) == 0;
}

bool lstatOctets (const juce::File& f, struct stat& etat)
{
    return ::lstat (octets (f).c_str(), &etat) == 0;
}

std::optional<juce::File> reel (const juce::File& f)
{
    // realpath allocates its result too. It fails when the path does not exist, so a file not yet
    // created gives nothing.
    char* chemin = ::realpath (octets (f).c_str(), nullptr);
    if (chemin == nullptr)
        return std::nullopt;
    juce::File r (texteDepuisOctets (chemin));
    std::free (chemin);
    return r;
}

FluxEntree::FluxEntree (const juce::File& fichier)
{
    do
        fd = ::open (octets (fichier).c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        numeroErreur = errno;
}

FluxEntree::~FluxEntree()
{
    if (fd >= 0)
        ::close (fd);
}

juce::int64 FluxEntree::getTotalLength()
{
    struct stat etat
    {
    };
    return fd >= 0 && ::fstat (fd, &etat) == 0 ? (juce::int64)etat.st_size : -1;
}

bool FluxEntree::isExhausted()
{
    // A stream that failed to open has length -1 and position 0, so it counts as exhausted.
    return position >= getTotalLength();
}

int FluxEntree::read (void* dest, int n)
{
    if (fd < 0 || n <= 0)
        return 0;
    auto* octetsLus = static_cast<char*> (dest);
    int total = 0;
    // The system may return fewer bytes than asked, so the loop goes on until n bytes, end of file
    // or an error; in the last two cases the caller gets the shorter count.
    while (total < n)
    {
        const auto k = ::read (fd, octetsLus + total, (size_t)(n - total));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        total += (int)k;
    }
    position += total;
    return total;
}

bool FluxEntree::setPosition (juce::int64 p)
{
    // The position changes only once the descriptor has moved, so a failed seek leaves both where
    // they were.
    if (fd < 0 || p < 0 || ::lseek (fd, (off_t)p, SEEK_SET) < 0)
        return false;
    position = p;
    return true;
}
} // namespace corvelle::outils
