#pragma once

// An output file that is either complete or absent. A regular file (or a name
// that does not exist yet) is written to a hidden temporary file beside it,
// which replaces the target only when publier() is called; the temporary file
// is removed if the object dies first (on any error). A device or a pipe (for
// example /dev/null) has no file to half-write: the data goes to it as it comes,
// and the stream cannot be rewound (see continu()).

#include <juce_core/juce_core.h>

#include <memory>

namespace corvelle::outils
{
class FichierSortie
{
public:
    // Opens the file for writing. `role` names it in error messages ("output",
    // "plot"...). Throws Erreur when it cannot be created.
    FichierSortie (const juce::File& cible, const juce::String& role);
    // Writes to a copy of an open descriptor (standard output), as to a pipe;
    // messages name it by its role alone ("output closed by the reader").
    FichierSortie (int descripteur, const juce::String& role);
    ~FichierSortie();

    FichierSortie (const FichierSortie&) = delete;
    FichierSortie& operator= (const FichierSortie&) = delete;

    // A stream writing to the file; it may be handed to a writer that deletes it.
    // Write errors are recorded here and reported by terminer().
    std::unique_ptr<juce::OutputStream> flux();

    // Writes a whole block of bytes.
    void ecrire (const void* donnees, size_t taille);

    // Flushes the data to disk and closes the file; throws Erreur if any write
    // failed. Nothing is visible under the target's name yet.
    void terminer();

    // Moves the finished temporary file onto the target (an atomic rename).
    void publier();

    const juce::File& cible() const noexcept { return fichierCible; }

    // A device or a pipe: written in order, never rewound.
    bool continu() const noexcept { return direct(); }

private:
    friend class FluxFichier;
    bool direct() const noexcept { return provisoire == juce::File(); }
    bool ecrireBrut (const void* donnees, size_t taille);
    bool ecrireFd (const void* donnees, size_t taille);
    bool positionner (juce::int64 position);
    [[noreturn]] void echouer (const juce::String& quoi, int numeroErreur = 0) const;

    juce::File fichierCible;
    juce::String role;
    juce::String nomAffiche; // in messages, quoted; empty for a descriptor
    juce::File provisoire;   // empty when writing to a device or a pipe
    int fd = -1;
    juce::int64 position = 0;
    int erreurEcriture = 0; // errno of the first failed write
    bool publie = false;
};
} // namespace corvelle::outils
