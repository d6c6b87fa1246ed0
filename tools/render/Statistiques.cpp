/*
 * Accumulates peak, squares and weighted gain reduction block by block, and works out the figures
 * only when asked, so a render can arrive in pieces of varying size.
 */
#include "Statistiques.h"

#include <cmath>
#include <limits>

namespace corvelle::rendu
{
double versDb (double lineaire)
{
    return lineaire > 0.0 ? 20.0 * std::log10 (lineaire) : -std::numeric_limits<double>::infinity();
}

void MesureNiveaux::ajouter (const juce::AudioBuffer<float>& audio, int n)
{
    for (int c = 0; c < std::min (audio.getNumChannels(), 2); ++c)
    {
        const float* x = audio.getReadPointer (c);
        // Sums and maxima in separate lanes, so that the loop runs on vectors.
        double somme = 0.0;
        float plus = 0.0f;
#pragma omp simd reduction(+ : somme) reduction(max : plus)
        for (int i = 0; i < n; ++i)
        {
            plus = std::max (plus, std::abs (x[i]));
            somme += (double)x[i] * x[i];
        }
        crete = std::max (crete, (double)plus);
        carres[(size_t)c] += somme;
        // Counts samples, not frames: 100 stereo frames add 200, to match the two channel sums
        // pooled in niveaux().
        valeurs += n;
    }
}

Niveaux MesureNiveaux::niveaux() const
{
    const double total = carres[0] + carres[1];
    return {versDb (crete), versDb (valeurs > 0 ? std::sqrt (total / (double)valeurs) : 0.0)};
}

void ReleveReduction::ajouter (int longueur, float reductionDb)
{
    maximum = std::max (maximum, (double)reductionDb);
    // 100 samples at 6 dB and 300 at 2 dB make 1200 / 400, a mean of 3 dB.
    somme += (double)reductionDb * longueur;
    echantillons += longueur;
}
} // namespace corvelle::rendu
