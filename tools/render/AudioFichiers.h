#pragma once

// Reading the input file into memory and writing the result as WAV.

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvelle::outils
{
struct Audio
{
    juce::AudioBuffer<float> canaux;
    double frequence = 0.0;
    juce::String format; // name of the decoder that read it
};

// Reads a whole WAV, AIFF, FLAC or Ogg file. Throws Erreur when the file is
// missing, unreadable, not audio, or has other than one or two channels.
Audio lireAudio (const juce::File& fichier);

// Writes the buffer as a WAV stream: 16 or 24-bit integer, or 32-bit float.
// Returns false when the stream refused the data.
bool ecrireWav (std::unique_ptr<juce::OutputStream> flux, const juce::AudioBuffer<float>& audio, double frequence, int bits);
} // namespace corvelle::outils
