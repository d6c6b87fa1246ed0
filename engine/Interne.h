#pragma once

// The engine's arithmetic, written once for every width and every instruction
// set, and shared by the engine itself and by the simulator that replays its
// gain stage (Simulateur): constants, the detector, the static curve, the
// envelopes and the output gain, so that all of them compute the same doubles,
// operation for operation. Like Vecteurs.h, the templates here name no
// standard-library inline function: each instruction set's unit compiles them.

#include "PasseHaut.h"
#include "Vecteurs.h"

#include <cmath>

namespace corvelle::interne
{
constexpr double DB_PAR_NEPER = 8.685889638065037;   // 20 / ln 10
constexpr double NEPER_PAR_DB = 0.11512925464970229; // ln 10 / 20
constexpr double SEUIL_DETECTION = 0.001;            // -60 dBFS: quieter input gives no reduction
constexpr double PLAFOND_DB = 120.0;                 // largest gain reduction
constexpr double MOINS_INFINI = -__builtin_inf();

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

// Whether x is finite (x − x is NaN for an infinity or a NaN).
CORVELLE_EN_LIGNE inline bool estFini (double x) noexcept
{
    return x - x == 0.0;
}

// After each block: runaway envelopes are cleared, tiny ones flushed to zero.
// Always inlined: each instruction set's four-lane unit uses it too, and must
// not leave a copy of its own that another unit could link to.
CORVELLE_EN_LIGNE inline void nettoyerEnveloppes (double& gp, double& gs, double& ga, double& go) noexcept
{
    if (! estFini (gp) || ! estFini (gs) || ! estFini (ga) || ! estFini (go))
        gp = gs = ga = go = 0.0;
    else
    {
        gp = gp < 1e-6 ? 0.0 : gp;
        gs = gs < 1e-6 ? 0.0 : gs;
        ga = ga < 1e-6 ? 0.0 : ga;
        go = go < 1e-6 ? 0.0 : go;
    }
}

// The detector's level: the louder of the two channels (their magnitudes), or
// the one channel's. A NaN on the left gives NaN, one on the right the left.
template <class O> CORVELLE_EN_LIGNE inline typename O::V niveauDe (typename O::V gauche) noexcept
{
    return vec::valeurAbsolue<O> (gauche);
}
template <class O> CORVELLE_EN_LIGNE inline typename O::V niveauDe (typename O::V gauche, typename O::V droite) noexcept
{
    return O::maxi (vec::valeurAbsolue<O> (droite), vec::valeurAbsolue<O> (gauche));
}

// The static curve of a register of levels, with the three parts of the curve
// chosen by mask, lane by lane: the engine's one copy of it (the glide's
// carrying of its envelopes across a change of curve included).
template <class O> struct CourbeDe
{
    using W = typename O::V;
    W seuilDb, pente, genou, moinsGenou, demiGenou, deuxGenoux;

    CORVELLE_EN_LIGNE CourbeDe (double thresholdDb, double slope, double kneeDb) noexcept
        : CourbeDe (O::val (thresholdDb), slope, kneeDb)
    {
    }

    // A threshold per lane.
    CORVELLE_EN_LIGNE CourbeDe (W thresholdDb, double slope, double kneeDb) noexcept
        : seuilDb (thresholdDb)
        , pente (O::val (slope))
        , genou (O::val (kneeDb))
        , moinsGenou (O::val (-kneeDb))
        , demiGenou (O::val (kneeDb * 0.5))
        , deuxGenoux (O::val (2.0 * kneeDb))
    {
    }

    // Detector level in dB from its natural logarithm.
    CORVELLE_EN_LIGNE static W enDb (W ln) noexcept { return O::fois (ln, O::val (DB_PAR_NEPER)); }

    // Target gain reduction of levels in dB (-inf gives 0).
    template <bool Sauts = false> CORVELLE_EN_LIGNE W reduction (W niveauDb) const noexcept
    {
        return dessus<Sauts> (O::moins (niveauDb, seuilDb));
    }

    // Target gain reduction of levels x dB above the threshold: 0 below the
    // knee, slope·x above it, the quadratic between, at most PLAFOND_DB (also
    // for NaN). Sauts: when every lane is below the knee, or every lane above
    // it, a branch skips the work whose result is then known (the same doubles,
    // for loops that wait on this result and can predict the branch).
    template <bool Sauts = false> CORVELLE_EN_LIGNE W dessus (W x) const noexcept
    {
        const W deuxX = O::fois (O::val (2.0), x);
        const W sousGenou = O::plusPetitOuEgal (deuxX, moinsGenou);
        const W dessusGenou = O::plusGrandOuEgal (deuxX, genou);
        if constexpr (Sauts)
        {
            if (O::toutes (sousGenou))
                return O::val (0.0);
            if (O::toutes (dessusGenou))
                return O::mini (O::fois (pente, x), O::val (PLAFOND_DB));
        }
        const W y = O::plus (x, demiGenou);
        const W dansGenou = O::divise (O::fois (O::fois (pente, y), y), deuxGenoux);
        W e = vec::choisir<O> (dessusGenou, O::fois (pente, x), dansGenou);
        e = O::etNon (sousGenou, e);
        return O::mini (e, O::val (PLAFOND_DB));
    }

    // Target gain reduction of detector levels (linear, >= 0): the curve of the
    // level in dB, 0 at or below -60 dBFS and for NaN. Bibliotheque takes the C
    // library's logarithm instead of the engine's own (the engine's glide);
    // Sauts as for dessus, and levels all at or below -60 dBFS skip the
    // logarithm.
    template <bool Bibliotheque = false, bool Sauts = false> CORVELLE_EN_LIGNE W cible (W niveau) const noexcept
    {
        if constexpr (Sauts)
            if (O::toutes (O::pasPlusGrand (niveau, O::val (SEUIL_DETECTION))))
                return O::val (0.0);
        return O::et (O::plusGrand (niveau, O::val (SEUIL_DETECTION)),
                      reduction<Sauts> (enDb (logarithme<Bibliotheque> (niveau))));
    }

    // Detector levels in dB, -inf at or below -60 dBFS and for NaN: what the
    // simulator keeps, the threshold not being known yet.
    CORVELLE_EN_LIGNE static W niveauDb (W niveau) noexcept
    {
        return vec::choisir<O> (O::plusGrand (niveau, O::val (SEUIL_DETECTION)), enDb (logarithme<false> (niveau)),
                                O::val (MOINS_INFINI));
    }

private:
    template <bool Bibliotheque> CORVELLE_EN_LIGNE static W logarithme (W niveau) noexcept
    {
        if constexpr (Bibliotheque)
            return vec::logarithmeBibliotheque<O> (niveau);
        else
            return vec::logarithme<O> (niveau);
    }
};

// The output gain for a gain reduction: the wet part with its make-up, plus the
// dry part. Bibliotheque takes the C library's exponential instead of the
// engine's own (the engine's glide).
template <class O> struct GainDe
{
    using W = typename O::V;
    W makeUp, mouille, sec;

    CORVELLE_EN_LIGNE GainDe (double makeUpDb, double mix) noexcept
        : makeUp (O::val (makeUpDb))
        , mouille (O::val (mix))
        , sec (O::val (1.0 - mix))
    {
    }

    template <bool Bibliotheque = false> CORVELLE_EN_LIGNE W operator() (W reductionDb) const noexcept
    {
        const W x = O::fois (O::moins (makeUp, reductionDb), O::val (NEPER_PAR_DB));
        W wet;
        if constexpr (Bibliotheque)
            wet = vec::exponentielleBibliotheque<O> (x);
        else
            wet = vec::exponentielle<O> (x);
        return O::plus (O::fois (mouille, wet), sec);
    }
};

// The envelopes of one sample: peak with instant attack, the AUTO followers, then
// the attack smoothing. Lane by lane: the engine keeps its envelopes in a
// one-lane register; the simulator follows a threshold in each lane.
// "Above the target, follow it down; else take it" has two forms that give the
// same doubles, since a follower from above never falls below its target: the
// maximum of the follower and the target (fewer operations, for loops that are
// short of execution slots), or a choice made on the old value (ParChoix: the
// comparison runs beside the follower's arithmetic instead of after it, which
// shortens the chain each sample waits on, for loops that wait on that chain).
template <class O, bool Auto, bool ParChoix> struct EnveloppesDe
{
    using W = typename O::V;
    W gp, gs, ga, go;
    W R, A, monteCoef, descendCoef;

    // The follower y -> x + (y - x)·c when y > x, else x.
    CORVELLE_EN_LIGNE static W relacher (W y, W x, W c) noexcept
    {
        const W suivi = O::plus (x, O::fois (O::moins (y, x), c));
        if constexpr (ParChoix)
            return vec::choisir<O> (O::plusGrand (y, x), suivi, x);
        else
            return O::maxi (suivi, x);
    }

    CORVELLE_EN_LIGNE W pas (W e) noexcept
    {
        gp = relacher (gp, e, R);
        W u = gp;
        if constexpr (Auto)
        {
            // grSlow rises toward grPeak only while e > 0, falls toward it otherwise.
            const W monte = O::plusGrand (gp, gs);
            const W suivi = O::plus (gp, O::fois (O::moins (gs, gp), vec::choisir<O> (monte, monteCoef, descendCoef)));
            gs = vec::choisir<O> (O::et (monte, O::pasPlusGrand (e, O::val (0.0))), gs, suivi);
            ga = relacher (ga, O::maxi (gs, e), R);
            u = ga;
        }
        go = O::plus (u, O::fois (O::moins (go, u), A));
        return go;
    }
};

// The simulator's replay: the static curve and the envelopes over detector levels
// in dB (longueur samples, both passes, so 2·longueur values), one threshold per
// lane, in blocks of `bloc` samples with the engine's end-of-block clean-up. For
// each lane whose parBloc is not null, the reduction at the end of every block
// of the second pass.
// Always inlined, like every function over lanes: Highway's per-instruction-set
// code can only be inlined into a caller compiled for the same instruction set.
template <class O, bool Auto>
CORVELLE_EN_LIGNE inline void rejouer (const double* niveauxDb, int longueur, int bloc, typename O::V seuilsDb, double slope,
                                       double kneeDb, double R, double A, double monte, double descend,
                                       float* const* parBloc) noexcept
{
    using W = typename O::V;
    const CourbeDe<O> courbe (seuilsDb, slope, kneeDb);
    const W zero = O::val (0.0);
    EnveloppesDe<O, Auto, false> env{zero, zero, zero, zero, O::val (R), O::val (A), O::val (monte), O::val (descend)};

    const int blocs = (longueur + bloc - 1) / bloc;
    const double* niveau = niveauxDb;
    for (int passe = 0; passe < 2; ++passe)
        for (int b = 0; b < blocs; ++b)
        {
            const int reste = longueur - b * bloc;
            const int n = bloc < reste ? bloc : reste;
            for (int j = 0; j < n; ++j)
                env.pas (courbe.reduction (O::val (niveau[j])));
            niveau += n;

            // End of block, as the engine does it, for each lane.
            double gp[O::N], gs[O::N], ga[O::N], go[O::N];
            O::ranger (gp, env.gp);
            O::ranger (gs, env.gs);
            O::ranger (ga, env.ga);
            O::ranger (go, env.go);
            for (int l = 0; l < O::N; ++l)
                nettoyerEnveloppes (gp[l], gs[l], ga[l], go[l]);
            env.gp = O::charger (gp);
            env.gs = O::charger (gs);
            env.ga = O::charger (ga);
            env.go = O::charger (go);
            if (passe == 1)
                for (int l = 0; l < O::N; ++l)
                    if (parBloc[l] != nullptr)
                        parBloc[l][b] = (float)go[l];
        }
}
} // namespace corvelle::interne
