/*
 * Feeds the samples to a loudness meter, or does nothing and reports the result as not measured
 * when the sample rate is below FREQUENCE_MIN_SONIE.
 */
#include "Sonie.h"

#include "Sonometre.h"
#include "Statistiques.h"

#include <limits>

namespace corvelle::rendu
{
MesureSonie::MesureSonie (int canaux, double frequence)
    : nbCanaux (canaux)
{
    if (frequence >= FREQUENCE_MIN_SONIE)
        compteur = std::make_unique<sonometre::Sonometre> (canaux, frequence);
}

// Defined where Sonometre is a complete type, as deleting it through unique_ptr requires.
MesureSonie::~MesureSonie() = default;

void MesureSonie::ajouter (const juce::AudioBuffer<float>& audio, int n)
{
    if (compteur == nullptr)
        return;
    // In mono the second pointer repeats the first, so both are valid.
    const float* canaux[2] = {audio.getReadPointer (0), audio.getReadPointer (nbCanaux > 1 ? 1 : 0)};
    compteur->ajouter (canaux, n);
}

Sonie MesureSonie::resultat() const
{
    constexpr double rien = std::numeric_limits<double>::quiet_NaN();
    if (compteur == nullptr)
        return {false, rien, rien, rien};
    return {true, compteur->integreLufs(), compteur->plageLu(), versDb (compteur->creteVraie())};
}
} // namespace corvelle::rendu
