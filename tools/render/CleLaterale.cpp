/*
 * Supplies the side-chain file block by block, with silence once it has ended. Construction opens
 * the file and checks its rate against the input's; preparer must then size the buffer for the
 * largest block before lire fills it.
 */
#include "CleLaterale.h"

#include "Erreur.h"
#include "Noms.h"

#include <cmath>

namespace corvelle::rendu
{
namespace
{
    std::unique_ptr<outils::LecteurAudio> ouvrir (const juce::File& fichier)
    {
        try
        {
            return outils::ouvrirAudio (fichier);
        }
        catch (const outils::Erreur& e)
        {
            // The reader names every file it refuses "input".
            juce::String raison (e.what());
            // Six characters go, so "input 'k.wav' does not exist" becomes "side-chain 'k.wav'
            // does not exist".
            if (raison.startsWith ("input "))
                raison = raison.substring (6);
            throw outils::Erreur (("side-chain " + raison).toStdString(), e.code);
        }
    }
} // namespace

CleLaterale::CleLaterale (const juce::File& fichier, double frequenceEntree)
    : lecteur (ouvrir (fichier))
{
    const double fe = lecteur->frequence();
    if (std::abs (fe - frequenceEntree) > 0.5)
        throw outils::Erreur (("side-chain " + outils::cite (fichier) + " is at " +
                               juce::String ((juce::int64)std::llround (fe)) + " Hz and the input at " +
                               juce::String ((juce::int64)std::llround (frequenceEntree)) +
                               " Hz; the side-chain must have the input's sample rate")
                                  .toStdString());
}

void CleLaterale::preparer (int trames)
{
    audio.setSize (canaux(), std::max (1, trames));
}

void CleLaterale::lire (int n)
{
    const int lus = fini ? 0 : lecteur->lire (audio, n);
    // A short read ends the file for good. With n = 512 and 200 frames read, frames 200 to 511 are
    // cleared, so nothing of the previous block remains.
    fini = fini || lus < n;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        audio.clear (c, lus, n - lus);
}
} // namespace corvelle::rendu
