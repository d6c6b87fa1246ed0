#include "Statistiques.h"

#include <cmath>
#include <limits>

namespace corvelle::rendu
{
double versDb (double lineaire)
{
    return lineaire > 0.0 ? 20.0 * std::log10 (lineaire) : -std::numeric_limits<double>::infinity();
}

Niveaux mesurer (const juce::AudioBuffer<float>& audio)
{
    double crete = 0.0, carres = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* x = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            crete = std::max (crete, (double)std::abs (x[i]));
            carres += (double)x[i] * x[i];
        }
    }
    const auto n = (double)audio.getNumChannels() * audio.getNumSamples();
    return {versDb (crete), versDb (n > 0 ? std::sqrt (carres / n) : 0.0)};
}

void ReleveReduction::ajouter (int longueur, float reductionDb)
{
    const int debut = liste.empty() ? 0 : liste.back().debut + liste.back().longueur;
    liste.push_back ({debut, longueur, reductionDb});
    maximum = std::max (maximum, (double)reductionDb);
    somme += (double)reductionDb * longueur;
    echantillons += longueur;
}
} // namespace corvelle::rendu
