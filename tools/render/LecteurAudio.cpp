/*
 * Holds the part of reading that does not depend on the decoder. ouvrirAudio checks the path,
 * tries the Ogg reader, then the libsndfile one, and hands out a reader only once its channel
 * count and rate are accepted. Each lire gathers pieces from the decoder's lireMorceau, adds them
 * to the running frame count and silences non-finite samples. The warnings compare that count with
 * the announced length, so they hold only once lire has reached the end.
 */
#include "LecteurAudio.h"

#include "Erreur.h"
#include "LecteursInternes.h"
#include "Noms.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

namespace corvelle::outils
{
namespace
{
    // Replaces every sample whose exponent bits are all set (NaN, ±infinity) by 0
    // and returns how many there were. The search is one vectorised pass over the
    // bits; the replacement runs only when it finds something.
    juce::int64 remplacerNonFinis (float* p, int n)
    {
        // The exponent bits of a 32-bit float: 1.0f is 0x3f800000 and fails the test below,
        // infinity is 0x7f800000 and passes it.
        constexpr std::uint32_t EXPOSANT = 0x7f800000u;
        std::uint32_t trouve = 0;
#pragma omp simd reduction(| : trouve)
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            // Copying the bytes reads the float's bits without breaking the aliasing rules.
            std::memcpy (&bits, p + i, sizeof bits);
            trouve |= (bits & EXPOSANT) == EXPOSANT;
        }
        if (trouve == 0)
            return 0;
        juce::int64 compte = 0;
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (p[i]))
            {
                p[i] = 0.0f;
                ++compte;
            }
        return compte;
    }
} // namespace

void refuserEntree (const juce::File& f, const juce::String& quoi)
{
    throw Erreur (("input " + cite (f) + " " + quoi).toStdString());
}

int LecteurAudio::lire (juce::AudioBuffer<float>& dest, int n)
{
    int total = 0;
    // A decoder may deliver less than asked without being at its end: through libsndfile, 10000
    // frames arrive as 4096, 4096 and 1808. Only a piece of 0 ends the loop early.
    while (total < n)
    {
        const int k = lireMorceau (dest, total, n - total);
        if (k <= 0)
            break;
        total += k;
    }
    // Updated after the loop, which is why the decoders add `decalage` to tramesLues in their
    // messages.
    tramesLues += total;
    if (! entiersSeulement)
        for (int c = 0; c < nbCanaux; ++c)
            echantillonsNonFinis += remplacerNonFinis (dest.getWritePointer (c), total);
    return total;
}

juce::StringArray LecteurAudio::avertissements() const
{
    juce::StringArray liste;
    if (const auto fin = avertissementFin())
        liste.add (*fin);
    if (echantillonsNonFinis > 0)
        liste.add ("input " + cite (fichier) + " holds " + juce::String (echantillonsNonFinis) +
                   (echantillonsNonFinis == 1 ? " sample" : " samples") +
                   " that are not finite numbers (NaN or infinite), rendered as silence");
    return liste;
}

std::optional<juce::String> LecteurAudio::avertissementFin() const
{
    const auto nom = cite (fichier);
    const auto duree = [this] (juce::int64 n) { return juce::String ((double)n / frequenceHz, 3) + " s"; };
    // Tested before `coupe`, so a file that is both short and cut gets this one warning, with both
    // lengths.
    if (tramesAnnoncees && tramesLues < *tramesAnnoncees)
    {
        auto texte = "input " + nom + " ends after " + juce::String (tramesLues) + " samples (" + duree (tramesLues) +
                     ") but its header announces " + juce::String (*tramesAnnoncees) + " samples (" + duree (*tramesAnnoncees) +
                     "); only the audio that exists was rendered";
        if (raisonFin.isNotEmpty())
            texte << " (decoder: " << raisonFin << ")";
        return texte;
    }
    if (coupe)
        return "input " + nom + " is cut: its last Ogg page is missing or lacks the end-of-stream mark; the " +
               juce::String (tramesLues) + " samples (" + duree (tramesLues) + ") it holds were rendered";
    return std::nullopt;
}

std::unique_ptr<LecteurAudio> ouvrirAudio (const juce::File& fichier)
{
    struct stat etat
    {
    };
    if (! statOctets (fichier, etat))
        refuserEntree (fichier, "does not exist");
    if (S_ISDIR (etat.st_mode))
        refuserEntree (fichier, "is a directory");
    // Must come before the trial open below: opening a pipe for reading can wait for a writer.
    if (! S_ISREG (etat.st_mode))
        refuserEntree (fichier, PAS_UN_FICHIER);
    {
        FluxEntree essai (fichier);
        if (! essai.ouvert())
            refuserEntree (fichier, "cannot be opened: " + juce::String (std::strerror (essai.erreur())));
    }

    // ouvrirOgg returns null unless the file starts with "OggS". A damaged Ogg file throws there
    // and never reaches libsndfile.
    auto lecteur = ouvrirOgg (fichier);
    if (lecteur == nullptr)
        lecteur = ouvrirSndfile (fichier);
    if (lecteur == nullptr)
        refuserEntree (fichier, "is not a readable WAV, AIFF, FLAC or Ogg audio file");

    const auto nbCanaux = lecteur->canaux();
    // LecteurSndfile allocates its buffers for one or two channels only, so this must precede the
    // first lire.
    if (nbCanaux < 1 || nbCanaux > 2)
        refuserEntree (fichier, "has " + juce::String (nbCanaux) + " channels; only mono and stereo files are supported");
    const auto fe = lecteur->frequence();
    // NaN would pass `fe < 1.0` alone, and the rate is later a divisor in avertissementFin.
    if (! std::isfinite (fe) || fe < 1.0)
        refuserEntree (fichier, "has an unusable sample rate (" + juce::String (fe) + " Hz)");
    if (fe > FREQUENCE_MAX)
        refuserEntree (fichier, "has a sample rate of " + juce::String ((juce::int64)std::llround (fe)) +
                                    " Hz; the highest supported is " + juce::String ((juce::int64)FREQUENCE_MAX) + " Hz");
    return lecteur;
}
} // namespace corvelle::outils
