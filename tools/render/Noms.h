#pragma once

// File names are bytes. The system takes any bytes but '/' and NUL in a name,
// and names written on older systems are often Latin-1 ("caf\xe9.wav"), which
// is not UTF-8. JUCE's strings must hold valid UTF-8 (an invalid byte makes its
// string code read and write past the end of its buffers), so the tools keep a
// path in a juce::String in which each byte that is not part of valid UTF-8
// stands as one code point U+DC80..U+DCFF (0xDC00 + the byte). No valid UTF-8
// name can hold those code points (they are UTF-16 surrogates), so the bytes
// come back unchanged, by octets(), at each system call.
//
// For people (messages, the text summary, the JSON), a name is shown as it is
// when it is valid UTF-8, and each byte that is not part of valid UTF-8 as \xHH
// with two capital hex digits: "caf\xE9.wav".

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace corvelle::outils
{
// Bytes (a command-line argument, a name from the system) as a string that keeps them all.
juce::String texteDepuisOctets (std::string_view octets);

// The bytes a string made by texteDepuisOctets stands for.
std::string octets (const juce::String& texte);
inline std::string octets (const juce::File& f)
{
    return octets (f.getFullPathName());
}

// A path given on the command line (any bytes), relative to the working folder
// unless it starts with '/'. A leading '~' is a name like any other.
juce::File fichierDepuisArgument (const juce::String& chemin);

// `nom` (a name or a relative path) in `dossier`, even when it starts with '~'.
juce::File enfant (const juce::File& dossier, const juce::String& nom);

// As shown to people: every byte that is not part of valid UTF-8 as \xHH.
// Showing a shown text again changes nothing.
juce::String affiche (const juce::String& texte);
// The same for bytes that may hold the UTF-8 of such a string (a message built
// from one) as well as bytes that are not UTF-8 at all.
juce::String afficheOctets (std::string_view octets);
inline juce::String affiche (const juce::File& f)
{
    return affiche (f.getFullPathName());
}
// The path shown, in single quotes: 'caf\xE9.wav'.
inline juce::String cite (const juce::File& f)
{
    return affiche (f).quoted ('\'');
}

// stat() and lstat() of the file's bytes; false when it fails (errno set).
bool statOctets (const juce::File& f, struct stat& etat);
bool lstatOctets (const juce::File& f, struct stat& etat);

// The file with its symbolic links, "." and ".." resolved (realpath), or
// nothing when that fails.
std::optional<juce::File> reel (const juce::File& f);

// An input stream on a file named by its bytes (JUCE's own opens the UTF-8 of
// the name, which would be another file).
class FluxEntree final : public juce::InputStream
{
public:
    explicit FluxEntree (const juce::File& fichier);
    ~FluxEntree() override;
    FluxEntree (const FluxEntree&) = delete;
    FluxEntree& operator= (const FluxEntree&) = delete;

    bool ouvert() const noexcept { return fd >= 0; }
    int erreur() const noexcept { return numeroErreur; } // errno of the failed open

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    int numeroErreur = 0;
    juce::int64 position = 0;
};
} // namespace corvelle::outils
