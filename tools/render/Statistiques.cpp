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
        double somme = carres[(size_t)c];
        for (int i = 0; i < n; ++i)
        {
            crete = std::max (crete, (double)std::abs (x[i]));
            somme += (double)x[i] * x[i];
        }
        carres[(size_t)c] = somme;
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
    somme += (double)reductionDb * longueur;
    echantillons += longueur;
}
} // namespace corvelle::rendu
