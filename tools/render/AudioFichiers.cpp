/*
 * Loads a whole audio file into one float buffer, and writes such a buffer out as WAV, through the
 * JUCE format classes. Reading checks the file step by step and throws Erreur at the first
 * obstacle, while writing reports failure by returning false. The two directions share no state.
 */
#include "AudioFichiers.h"

#include "Erreur.h"

#include <cmath>
#include <limits>

namespace corvelle::outils
{
namespace
{
    [[noreturn]] void refuser (const juce::File& f, const juce::String& quoi)
    {
        throw Erreur (("input " + f.getFullPathName().quoted ('\'') + " " + quoi).toStdString());
    }
} // namespace

Audio lireAudio (const juce::File& fichier)
{
    if (! fichier.exists())
        refuser (fichier, "does not exist");
    if (fichier.isDirectory())
        refuser (fichier, "is a directory");
    {
        // Opened only to get the system's reason for a failure: the null reader tested below
        // carries none and would be reported as a bad format.
        juce::FileInputStream essai (fichier);
        if (essai.failedToOpen())
            refuser (fichier, "cannot be opened: " + essai.getStatus().getErrorMessage());
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
    if (lecteur == nullptr)
        refuser (fichier, "is not a readable WAV, AIFF, FLAC or Ogg audio file");

    const auto nbCanaux = (int)lecteur->numChannels;
    if (nbCanaux < 1 || nbCanaux > 2)
        refuser (fichier, "has " + juce::String (nbCanaux) + " channels; only mono and stereo files are supported");
    // NaN compares false with 1.0, so the finite test is what stops it.
    if (! std::isfinite (lecteur->sampleRate) || lecteur->sampleRate < 1.0)
        refuser (fichier, "has an unusable sample rate (" + juce::String (lecteur->sampleRate) + " Hz)");
    // The buffer counts samples in int, so this must come before the cast below.
    if (lecteur->lengthInSamples < 0 || lecteur->lengthInSamples > std::numeric_limits<int>::max())
        refuser (fichier, "is too long to render in one piece");

    Audio audio;
    audio.frequence = lecteur->sampleRate;
    audio.format = lecteur->getFormatName();
    const auto longueur = (int)lecteur->lengthInSamples;
    audio.canaux.setSize (nbCanaux, longueur);
    audio.canaux.clear();
    if (longueur > 0 && ! lecteur->read (&audio.canaux, 0, longueur, 0, true, nbCanaux > 1))
        refuser (fichier, "could not be decoded");
    return audio;
}

bool ecrireWav (std::unique_ptr<juce::OutputStream> flux, const juce::AudioBuffer<float>& audio, double frequence, int bits)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (
        wav.createWriterFor (flux.get(), frequence, (unsigned int)audio.getNumChannels(), bits, {}, 0));
    // A null writer has not taken the stream, so flux still deletes it on this return.
    if (ecrivain == nullptr)
        return false;
    flux.release(); // now owned by the writer

    // Moderate chunks: the writer converts each into a scratch buffer of its own.
    constexpr int morceau = 1 << 16;
    // 150000 frames go out as 65536, 65536 and 18928; an empty buffer writes no chunk and still
    // succeeds.
    for (int debut = 0; debut < audio.getNumSamples(); debut += morceau)
        if (! ecrivain->writeFromAudioSampleBuffer (audio, debut, std::min (morceau, audio.getNumSamples() - debut)))
            return false;
    return true; // the header is completed when the writer is destroyed
}
} // namespace corvelle::outils
