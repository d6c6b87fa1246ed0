#pragma once

// Loudness of a render's input or output, gathered piece by piece with
// libebur128: integrated loudness, loudness range and true peak. A mono file
// is measured as the single channel it is, not as two. The meter keeps a
// histogram of its blocks, so its memory does not grow with the file.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace corvelle::rendu
{
// Below this rate the weighting filter has no meaning: nothing is measured.
inline constexpr double FREQUENCE_MIN_SONIE = 8000.0;

struct Sonie
{
    bool mesuree = false;  // false below FREQUENCE_MIN_SONIE: every figure is then null
    double integreLufs;    // -inf when everything is below the absolute gate
    double plageLu;        // loudness range
    double creteVraieDbtp; // largest true peak over the channels; -inf for silence
};

class MesureSonie
{
public:
    MesureSonie (int canaux, double frequence); // measures nothing if the meter cannot be made at this rate
    ~MesureSonie();
    MesureSonie (const MesureSonie&) = delete;
    MesureSonie& operator= (const MesureSonie&) = delete;

    // Frames [0, n) of every channel of `audio`.
    void ajouter (const juce::AudioBuffer<float>& audio, int n);
    Sonie resultat() const;

private:
    void* etat = nullptr; // the meter's ebur128_state
    int nbCanaux;
    std::vector<float> entrelace;
};
} // namespace corvelle::rendu
