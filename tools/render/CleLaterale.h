#pragma once

// The side-chain file of a render (--sidechain): read piece by piece beside the
// input, its samples the detector's key. Shorter than the input, it is followed
// by silence; longer, the rest is never read.

#include "LecteurAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace corvelle::rendu
{
class CleLaterale
{
public:
    // Opens and checks the file: readable audio, mono or stereo, at the input's
    // sample rate. Throws outils::Erreur (one line naming the side-chain file).
    CleLaterale (const juce::File& fichier, double frequenceEntree);

    int canaux() const noexcept { return lecteur->canaux(); }

    // Room for pieces of up to `trames` frames.
    void preparer (int trames);

    // The next n frames (n <= the prepared length) into tampon(), zeros after
    // the file's end.
    void lire (int n);

    juce::AudioBuffer<float>& tampon() noexcept { return audio; }

    // What the side-chain file's reader found amiss (its samples that were not
    // finite numbers, audio shorter than its header announces).
    juce::StringArray avertissements() const { return lecteur->avertissements(); }

private:
    std::unique_ptr<outils::LecteurAudio> lecteur;
    juce::AudioBuffer<float> audio;
    bool fini = false;
};
} // namespace corvelle::rendu
