#pragma once

// The engine's arithmetic shared by the engine itself and by the simulator that
// replays its gain stage (Simulateur): constants, the side-chain filter step, the
// static curve and the envelopes, written once so that both compute the same
// doubles, operation for operation.

#include "PasseHaut.h"
#include "Vecteurs.h"

#include <cmath>

namespace corvelle::interne
{
constexpr double DB_PAR_NEPER = 8.685889638065037;   // 20 / ln 10
constexpr double NEPER_PAR_DB = 0.11512925464970229; // ln 10 / 20
constexpr double SEUIL_DETECTION = 0.001;            // -60 dBFS: quieter input gives no reduction
constexpr double PLAFOND_DB = 120.0;                 // largest gain reduction

// Time constants of the AUTO release's followers, in seconds.
constexpr double AUTO_RAPIDE_S = 0.12, AUTO_LENT_DESCENTE_S = 1.5, AUTO_LENT_MONTEE_S = 0.5;

// Coefficient of a one-pole follower with this time constant.
inline double coefficient (double secondes, double sampleRate) noexcept
{
    return std::exp (-1.0 / (secondes * sampleRate));
}

// After each block: non-finite states, or both states below 1e-30, are cleared.
inline void nettoyerEtatsFiltre (double& s1, double& s2) noexcept
{
    if (! std::isfinite (s1) || ! std::isfinite (s2) || (std::abs (s1) < 1e-30 && std::abs (s2) < 1e-30))
        s1 = s2 = 0.0;
}

// After each block: runaway envelopes are cleared, tiny ones flushed to zero.
inline void nettoyerEnveloppes (double& gp, double& gs, double& ga, double& go) noexcept
{
    if (! std::isfinite (gp) || ! std::isfinite (gs) || ! std::isfinite (ga) || ! std::isfinite (go))
        gp = gs = ga = go = 0.0;
    else
    {
        for (double* v : {&gp, &gs, &ga, &go})
            if (*v < 1e-6)
                *v = 0.0;
    }
}

// The static curve of two levels at once, with the three parts of the curve
// chosen by mask: the same operations as courbeStatique.
struct CourbeV
{
    vec::V seuilDb, pente, genou, moinsGenou, demiGenou, deuxGenoux;

    CourbeV (double thresholdDb, double slope, double kneeDb) noexcept
        : CourbeV (vec::val (thresholdDb), slope, kneeDb)
    {
    }

    // A threshold per lane.
    CourbeV (vec::V thresholdDb, double slope, double kneeDb) noexcept
        : seuilDb (thresholdDb)
        , pente (vec::val (slope))
        , genou (vec::val (kneeDb))
        , moinsGenou (vec::val (-kneeDb))
        , demiGenou (vec::val (kneeDb * 0.5))
        , deuxGenoux (vec::val (2.0 * kneeDb))
    {
    }

    // Detector level in dB from its natural logarithm.
    CORVELLE_EN_LIGNE static vec::V enDb (vec::V ln) noexcept { return _mm_mul_pd (ln, vec::val (DB_PAR_NEPER)); }

    // Target gain reduction of two levels in dB (-inf gives 0).
    CORVELLE_EN_LIGNE vec::V reduction (vec::V niveauDb) const noexcept
    {
        const vec::V x = _mm_sub_pd (niveauDb, seuilDb);
        const vec::V deuxX = _mm_mul_pd (vec::val (2.0), x);
        const vec::V y = _mm_add_pd (x, demiGenou);
        const vec::V dansGenou = _mm_div_pd (_mm_mul_pd (_mm_mul_pd (pente, y), y), deuxGenoux);
        vec::V e = vec::choisir (_mm_cmpge_pd (deuxX, genou), _mm_mul_pd (pente, x), dansGenou);
        e = _mm_andnot_pd (_mm_cmple_pd (deuxX, moinsGenou), e);
        return _mm_min_pd (e, vec::val (PLAFOND_DB));
    }
};

// The envelopes of one sample: peak with instant attack, the AUTO followers, then
// the attack smoothing. Each "if above, follow, else take" is written as a
// maximum, which gives the same doubles. Lane by lane: the engine keeps its
// envelopes in the low lane; the simulator follows two thresholds at once.
template <bool Auto> struct EnveloppesV
{
    vec::V gp, gs, ga, go;
    vec::V R, A, monteCoef, descendCoef;

    CORVELLE_EN_LIGNE vec::V pas (vec::V e) noexcept
    {
        gp = _mm_max_pd (_mm_add_pd (e, _mm_mul_pd (_mm_sub_pd (gp, e), R)), e);
        vec::V u = gp;
        if constexpr (Auto)
        {
            // grSlow rises toward grPeak only while e > 0, falls toward it otherwise.
            const vec::V monte = _mm_cmpgt_pd (gp, gs);
            const vec::V suivi = _mm_add_pd (gp, _mm_mul_pd (_mm_sub_pd (gs, gp), vec::choisir (monte, monteCoef, descendCoef)));
            gs = vec::choisir (_mm_and_pd (monte, _mm_cmpngt_pd (e, _mm_setzero_pd())), gs, suivi);
            const vec::V m = _mm_max_pd (gs, e);
            ga = _mm_max_pd (_mm_add_pd (m, _mm_mul_pd (_mm_sub_pd (ga, m), R)), m);
            u = ga;
        }
        go = _mm_add_pd (u, _mm_mul_pd (_mm_sub_pd (go, u), A));
        return go;
    }
};
} // namespace corvelle::interne
