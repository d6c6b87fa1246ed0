#pragma once

// Helpers of the renderer's tests: running a built tool with its output
// captured, a scratch folder, and WAV files in and out.

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/Lancement.h"

#include <string>
#include <vector>

namespace corvelle::test
{
// Runs a tool built in this build tree ("tools/render/corvelle-render") with
// the arguments, and waits for it.
Execution executer (const std::string& outil, const std::vector<std::string>& arguments);

inline const std::string RENDER = "tools/render/corvelle-render";
inline const std::string DEMO = "tools/demo/corvelle-demo";

// A fresh folder under the system's temporary folder, removed with the object
// (by the bytes of the names in it, which need not be UTF-8).
struct DossierTemporaire
{
    DossierTemporaire();
    ~DossierTemporaire();
    juce::File operator/ (const char* nom) const { return dossier.getChildFile (nom); }
    // Names of the entries, sorted, hidden ones included.
    std::vector<std::string> contenu() const;
    juce::File dossier;
};

void ecrireAudio (juce::AudioFormat& format, const juce::File& f, const juce::AudioBuffer<float>& audio, double frequence,
                  int bits);
inline void ecrireWav (const juce::File& f, const juce::AudioBuffer<float>& audio, double frequence, int bits = 32)
{
    juce::WavAudioFormat wav;
    ecrireAudio (wav, f, audio, frequence, bits);
}

struct Wav
{
    juce::AudioBuffer<float> audio;
    double frequence = 0.0;
    int bits = 0;
    bool flottant = false;
};
// Any format the tool reads, decoded as the tool decodes it.
Wav lireWav (const juce::File& f);

std::string chemin (const juce::File& f);

// The whole file's bytes.
juce::MemoryBlock octets (const juce::File& f);

// Same channel count, same length, the same samples bit for bit.
bool memesEchantillons (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace corvelle::test
