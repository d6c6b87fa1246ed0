/*
 * Drives the processor offline as a host would. preparerHote fixes the buses, rate and block size
 * and must come before rendre, which pulls pieces from the reader, cuts them into blocks and
 * processes them in place. The callbacks see each piece before and after processing and may stop
 * the render between blocks. rendre releases the processor's resources at its end, so another pass
 * needs preparerHote again.
 */
#include "Rendu.h"

#include "Erreur.h"

namespace corvelle::rendu
{
void preparerHote (CorvelleProcessor& processeur, int canaux, double frequence, int bloc, int canauxCle)
{
    const auto ensemble = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The main buses; the others (the side-chain, off) as they are.
    auto disposition = processeur.getBusesLayout();
    disposition.inputBuses.getReference (0) = ensemble;
    disposition.outputBuses.getReference (0) = ensemble;
    // A processor without a second input bus is left as it is, even when a key is asked for.
    if (disposition.inputBuses.size() > 1)
        disposition.inputBuses.getReference (1) = canauxCle == 0   ? juce::AudioChannelSet::disabled()
                                                  : canauxCle == 1 ? juce::AudioChannelSet::mono()
                                                                   : juce::AudioChannelSet::stereo();
    if (! processeur.setBusesLayout (disposition))
        throw outils::Erreur (("the processor refused a " + ensemble.getDescription() + " layout").toStdString());

    processeur.setNonRealtime (true);
    processeur.setRateAndBufferSizeDetails (frequence, bloc);
    processeur.prepareToPlay (frequence, bloc);
}

juce::int64 rendre (CorvelleProcessor& processeur, outils::LecteurAudio& lecteur, int bloc, const Etapes& etapes,
                    CleLaterale* cle)
{
    // About 16k frames a piece, whole blocks only: the blocks fall where they
    // would if the whole file were in memory.
    const int morceau = bloc * std::max (1, FRAMES_MORCEAU / bloc);
    // With blocks of 1000 frames a piece holds 16 of them, 16000 frames; with blocks of 20000 it
    // holds one.
    const int canaux = lecteur.canaux();
    juce::AudioBuffer<float> audio (canaux, morceau);
    juce::MidiBuffer midi;
    // The input's channels, then the key's.
    const int canauxCle = cle != nullptr ? cle->canaux() : 0;
    if (cle != nullptr)
        cle->preparer (morceau);
    // Room for two input channels and two key channels at most.
    float* pointeurs[4]{};

    juce::int64 fait = 0;
    for (bool suite = true; suite;)
    {
        const int n = lecteur.lire (audio, morceau);
        if (n <= 0)
            break;
        // Called before the loop below, which overwrites the samples.
        if (etapes.entree)
            etapes.entree (audio, n, fait);
        // The key advances by the same n frames, so one offset serves both buffers.
        if (cle != nullptr)
            cle->lire (n);
        int traites = 0;
        while (traites < n && suite)
        {
            const int longueur = std::min (bloc, n - traites);
            for (int c = 0; c < canaux; ++c)
                pointeurs[c] = audio.getWritePointer (c, traites);
            for (int c = 0; c < canauxCle; ++c)
                pointeurs[canaux + c] = cle->tampon().getWritePointer (c, traites);
            // A view on the piece's samples: the processor works on them in place.
            juce::AudioBuffer<float> vue (pointeurs, canaux + canauxCle, longueur);
            processeur.processBlock (vue, midi);
            // The block just processed still counts when the render is stopped here.
            if (etapes.apresBloc && ! etapes.apresBloc (fait + traites, longueur))
                suite = false;
            traites += longueur;
        }
        // After a stop, traites may be less than n, and only the processed frames are handed on.
        if (etapes.sortie)
            etapes.sortie (audio, traites, fait);
        fait += traites;
        // A piece shorter than asked for is taken as the end of the file.
        suite = suite && n == morceau;
    }
    processeur.releaseResources();
    return fait;
}
} // namespace corvelle::rendu
