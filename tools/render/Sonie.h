#pragma once

// Loudness of a render's input or output, gathered piece by piece by the
// project's meter (tools/sonometre): integrated loudness, loudness range and
// true peak. A mono file is measured as the single channel it is, not as two.
// The meter keeps histograms of its blocks, so its memory does not grow with
// the file.

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace corvelle::sonometre
{
class Sonometre;
}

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
    MesureSonie (int canaux, double frequence); // measures nothing below FREQUENCE_MIN_SONIE
    ~MesureSonie();
    MesureSonie (const MesureSonie&) = delete;
    MesureSonie& operator= (const MesureSonie&) = delete;

    // Frames [0, n) of every channel of `audio`.
    void ajouter (const juce::AudioBuffer<float>& audio, int n);
    Sonie resultat() const;

private:
    std::unique_ptr<sonometre::Sonometre> compteur; // none below FREQUENCE_MIN_SONIE
    int nbCanaux;
};
} // namespace corvelle::rendu
