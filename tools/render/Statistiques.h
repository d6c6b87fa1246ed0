#pragma once

// Level and gain-reduction figures of a render, gathered piece by piece.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvelle::rendu
{
struct Niveaux
{
    double creteDbfs; // largest |sample| over all channels; -inf for silence
    double rmsDbfs;   // root mean square over all samples of all channels (a full-scale sine reads -3.01)
};

class MesureNiveaux
{
public:
    // Frames [0, n) of every channel of `audio`.
    void ajouter (const juce::AudioBuffer<float>& audio, int n);
    Niveaux niveaux() const;

private:
    double crete = 0.0;
    std::array<double, 2> carres{}; // one sum per channel
    juce::int64 valeurs = 0;
};

// The engine's gain reduction (moteur.reductionDb) read after each block.
class ReleveReduction
{
public:
    void ajouter (int longueur, float reductionDb);

    double maxDb() const noexcept { return maximum; }
    // Mean over time: each block weighs as many samples as it holds.
    double moyenneDb() const noexcept { return echantillons > 0 ? somme / (double)echantillons : 0.0; }

private:
    double maximum = 0.0, somme = 0.0;
    juce::int64 echantillons = 0;
};

// dBFS of a linear magnitude; -inf for 0.
double versDb (double lineaire);
} // namespace corvelle::rendu
