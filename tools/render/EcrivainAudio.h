#pragma once

// Writing the result piece by piece: WAV (16 or 24-bit integer, 32-bit float)
// or FLAC (16 or 24-bit), through JUCE's writers, into a FichierSortie. To a
// device or a pipe, which cannot be rewound to complete a header, the WAV
// header goes first with its size fields marked unknown (0xFFFFFFFF).

#include "FichierSortie.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvelle::outils
{
enum class FormatSortie
{
    wav,
    flac
};

class FluxContinu;

class EcrivainAudio
{
public:
    // Throws Erreur when the writer cannot be made for these settings.
    EcrivainAudio (FichierSortie& sortie, FormatSortie format, double frequence, int canaux, int bits);
    ~EcrivainAudio();

    // Writes frames [debut, debut + n) of every channel; false when the stream refused them.
    bool ecrire (const juce::AudioBuffer<float>& audio, int debut, int n);

    // Completes the file's header. Nothing can be written after it.
    void finir();

private:
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    FluxContinu* continu = nullptr; // owned by the writer, for a device or a pipe
};

// A whole buffer as WAV, in moderate pieces.
bool ecrireWav (FichierSortie& sortie, const juce::AudioBuffer<float>& audio, double frequence, int bits);
} // namespace corvelle::outils
