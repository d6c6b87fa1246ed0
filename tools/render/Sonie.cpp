#include "Sonie.h"

#include "Statistiques.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace corvelle::rendu
{
namespace
{
    ebur128_state* compteur (void* etat)
    {
        return static_cast<ebur128_state*> (etat);
    }
} // namespace

MesureSonie::MesureSonie (int canaux, double frequence)
    : nbCanaux (canaux)
{
    if (frequence < FREQUENCE_MIN_SONIE)
        return;
    etat = ebur128_init ((unsigned int)canaux, (unsigned long)std::lround (frequence),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
    if (etat == nullptr)
        return;
    ebur128_set_channel (compteur (etat), 0, EBUR128_LEFT);
    if (canaux > 1)
        ebur128_set_channel (compteur (etat), 1, EBUR128_RIGHT);
}

MesureSonie::~MesureSonie()
{
    if (auto* e = compteur (etat))
        ebur128_destroy (&e);
}

void MesureSonie::ajouter (const juce::AudioBuffer<float>& audio, int n)
{
    if (etat == nullptr)
        return;
    entrelace.resize ((size_t)n * (size_t)nbCanaux);
    for (int c = 0; c < nbCanaux; ++c)
    {
        const float* x = audio.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            entrelace[(size_t)(i * nbCanaux + c)] = x[i];
    }
    ebur128_add_frames_float (compteur (etat), entrelace.data(), (size_t)n);
}

Sonie MesureSonie::resultat() const
{
    constexpr double moinsInfini = -std::numeric_limits<double>::infinity();
    constexpr double rien = std::numeric_limits<double>::quiet_NaN();
    if (etat == nullptr)
        return {false, rien, rien, rien};
    Sonie s{true, moinsInfini, 0.0, moinsInfini};
    double v = 0.0;
    if (ebur128_loudness_global (compteur (etat), &v) == EBUR128_SUCCESS && std::isfinite (v))
        s.integreLufs = v;
    if (ebur128_loudness_range (compteur (etat), &v) == EBUR128_SUCCESS && std::isfinite (v))
        s.plageLu = v;
    double crete = 0.0;
    for (int c = 0; c < nbCanaux; ++c)
        if (ebur128_true_peak (compteur (etat), (unsigned int)c, &v) == EBUR128_SUCCESS)
            crete = std::max (crete, v);
    s.creteVraieDbtp = versDb (crete);
    return s;
}
} // namespace corvelle::rendu
