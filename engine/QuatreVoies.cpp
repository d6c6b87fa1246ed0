// The four-lane unit over Google Highway. The build compiles this file once for
// each instruction set it carries (on x86-64: the baseline, SSE4, AVX2 and
// AVX-512; on 64-bit ARM: NEON), each time with that set's compiler flags, so
// that Highway's static target, and HWY_NAMESPACE with it, is that set; and so
// that the engine's templated arithmetic (Interne.h, Vecteurs.h) is compiled for
// it too. Aiguillage.cpp calls the best one the processor runs. Four doubles
// are one 256-bit register where the set has them (AVX2, AVX-512), two 128-bit
// registers on SSE4, NEON and x86-64's baseline (SSE2). Every set
// computes the same doubles: the lane operations round as the scalar ones do,
// and nothing is fused (-ffp-contract=off).
//
// Nothing here may be shared with another unit. A function of vague linkage (an
// inline function or a template instantiation emitted out of line) has the same
// name in every unit that emits it, and the linker keeps any one copy for all
// their callers: an AVX-512 unit's std::max<double> could serve the baseline's
// code, on a processor without AVX-512. So everything here is in HWY_NAMESPACE
// (the entry points too) or always inlined, the engine's templates name no
// standard-library inline function, and the build compiles this unit optimised
// in every configuration (Highway's own inline helpers are inlined only then).
// The engine's tests check the compiled objects with nm (symbolesParJeu.sh).

#include <hwy/highway.h>

#include "Interne.h"
#include "QuatreVoies.h"
#include "VoiesHighway-inl.h"

#include <utility>

HWY_BEFORE_NAMESPACE();
namespace corvelle::interne::quatreVoies::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using Voies4 = vec::HWY_NAMESPACE::Quatre;
#if HWY_MAX_BYTES >= 64
// AVX-512: the one-loop pass goes eight samples at a time.
using Voies8 = vec::HWY_NAMESPACE::VoiesHwy<8>;
#endif
// The engine's envelopes, one double each.
using Voies1 = vec::HWY_NAMESPACE::Un;

using V = Voies4::V;

// The larger of a and b (a when they are equal or b is NaN).
CORVELLE_EN_LIGNE inline double maximum (double a, double b) noexcept
{
    return a < b ? b : a;
}

// k values of one array into another.
template <class T> CORVELLE_EN_LIGNE inline void copier (T* vers, const T* depuis, int k) noexcept
{
    for (int j = 0; j < k; ++j)
        vers[j] = depuis[j];
}

// In place over n doubles, four at a time: p[i] = f (p[i]). The last n % 4
// values go through a padded copy; the padding lanes are computed and thrown
// away.
template <class F> CORVELLE_EN_LIGNE inline void surPlace (double* p, int n, F&& f) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        Voies4::ranger (p + i, f (Voies4::charger (p + i)));
    if (i < n)
    {
        alignas (32) double t[4]{};
        copier (t, p + i, n - i);
        Voies4::ranger (t, f (Voies4::charger (t)));
        copier (p + i, t, n - i);
    }
}

// Four samples widened to doubles.
CORVELLE_EN_LIGNE inline V charger (const float* p) noexcept
{
    return Voies4::flottants (p, 4);
}

// Four samples of one channel times four gains.
CORVELLE_EN_LIGNE inline void multiplier (float* p, V gain) noexcept
{
    Voies4::versFlottants (p, Voies4::fois (charger (p), gain), 4);
}

// The largest magnitude of n samples of one or two channels; the maximum keeps
// its second operand when the first is NaN.
template <bool Stereo> double creteDe (const float* gauche, const float* droite, int n) noexcept
{
    V c = Voies4::val (0.0);
    auto ajouter = [&] (const float* g, const float* d) CORVELLE_EN_LIGNE
    {
        c = Voies4::maxi (niveauDe<Voies4> (charger (g)), c);
        if constexpr (Stereo)
            c = Voies4::maxi (niveauDe<Voies4> (charger (d)), c);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
        ajouter (gauche + i, Stereo ? droite + i : nullptr);
    if (i < n)
    {
        alignas (16) float tg[4]{}, td[4]{};
        copier (tg, gauche + i, n - i);
        if constexpr (Stereo)
            copier (td, droite + i, n - i);
        ajouter (tg, td);
    }
    alignas (32) double t[4];
    Voies4::ranger (t, c);
    return maximum (maximum (t[0], t[1]), maximum (t[2], t[3]));
}

// n samples from the detector's input already in doubles (the side-chain
// filter's output, an external key, or the last samples of a pass), in slices
// small enough for two arrays on the stack, each slice in three passes. The
// detector reads one or two channels (Detecteur2), the output gain goes to one
// or two (Sortie2): an external key need not have the input's channels. The target reductions
// depend on the input only and the output gains on the reductions already
// known: those two passes go four samples at a time with no state carried from
// one group to the next, so the processor overlaps them freely. Only the
// envelopes go sample by sample.
template <bool Detecteur2, bool Sortie2, bool Auto, bool Ecrire>
void suiteDe (const double* filtreG, const double* filtreD, float* gauche, float* droite, int n, const CourbeDe<Voies4>& courbe,
              const GainDe<Voies4>& gain, EnveloppesDe<Voies1, Auto, true>& env) noexcept
{
    constexpr int TRANCHE = 64;
    alignas (32) double e[TRANCHE], r[TRANCHE];
    for (int debut = 0; debut < n; debut += TRANCHE)
    {
        const int m = n - debut < TRANCHE ? n - debut : TRANCHE;
        const double* const hg = filtreG + debut;
        const double* const hd = Detecteur2 ? filtreD + debut : nullptr;
        float* const g = gauche + debut;
        float* const d = Sortie2 ? droite + debut : nullptr;

        // 1. Target gain reduction of each sample.
        auto cibles = [&] (const double* pg, const double* pd) CORVELLE_EN_LIGNE
        {
            if constexpr (Detecteur2)
                return courbe.cible (niveauDe<Voies4> (Voies4::charger (pg), Voies4::charger (pd)));
            else
                return courbe.cible (niveauDe<Voies4> (Voies4::charger (pg)));
        };
        int i = 0;
        for (; i + 4 <= m; i += 4)
            Voies4::ranger (e + i, cibles (hg + i, Detecteur2 ? hd + i : nullptr));
        if (i < m)
        {
            alignas (32) double tg[4]{}, td[4]{};
            copier (tg, hg + i, m - i);
            if constexpr (Detecteur2)
                copier (td, hd + i, m - i);
            Voies4::ranger (e + i, cibles (tg, td)); // e has room for the padding
        }

        // 2. Envelopes and attack smoothing, in order: the gain reduction applied.
        for (int j = 0; j < m; ++j)
            Voies1::ranger (r + j, env.pas (Voies1::charger (e + j)));

        // 3. Output.
        if constexpr (Ecrire)
        {
            i = 0;
            for (; i + 4 <= m; i += 4)
            {
                const V facteur = gain (Voies4::charger (r + i));
                multiplier (g + i, facteur);
                if constexpr (Sortie2)
                    multiplier (d + i, facteur);
            }
            if (i < m)
            {
                alignas (32) double tr[4]{};
                alignas (16) float tg[4]{}, td[4]{};
                copier (tr, r + i, m - i);
                const V facteur = gain (Voies4::charger (tr));
                copier (tg, g + i, m - i);
                multiplier (tg, facteur);
                copier (g + i, tg, m - i);
                if constexpr (Sortie2)
                {
                    copier (td, d + i, m - i);
                    multiplier (td, facteur);
                    copier (d + i, td, m - i);
                }
            }
        }
    }
}

// L single envelopes (one double each) put together in one register of L lanes:
// a store of the doubles read back as one vector would wait for the stores to
// retire.
template <class VL> CORVELLE_EN_LIGNE inline typename VL::V ensemble (const typename Voies1::V* r) noexcept
{
#if CORVELLE_VOIES_SSE2
    // The baseline's own SSE2 lanes (Highway's fallback may still hold 16 bytes).
    return typename VL::V{_mm_unpacklo_pd (r[0], r[1]), _mm_unpacklo_pd (r[2], r[3])};
#elif HWY_MAX_BYTES >= 16
    const hn::FixedTag<double, 2> d2;
    const auto r01 = hn::Combine (d2, r[1], r[0]), r23 = hn::Combine (d2, r[3], r[2]);
    if constexpr (VL::N == 8)
    {
#if HWY_MAX_BYTES >= 64
        const hn::FixedTag<double, 4> d4;
        const auto r45 = hn::Combine (d2, r[5], r[4]), r67 = hn::Combine (d2, r[7], r[6]);
        return hn::Combine (hn::FixedTag<double, 8>(), hn::Combine (d4, r67, r45), hn::Combine (d4, r23, r01));
#endif
    }
    else
    {
#if HWY_MAX_BYTES >= 32
        return hn::Combine (hn::FixedTag<double, 4>(), r23, r01);
#else
        return typename VL::V{r01, r23};
#endif
    }
#else
    return typename VL::V{{r[0], r[1]}, {r[2], r[3]}};
#endif
}

// The one-loop pass over `groupes` groups of VL::N samples (4, or 8 where the
// registers hold eight doubles).
template <class VL, bool Stereo, bool Auto, bool Ecrire>
void passeDe (float* gauche, float* droite, int groupes, const CourbeDe<VL>& courbe, const GainDe<VL>& gain,
              EnveloppesDe<Voies1, Auto, true>& etats, double& creteEntree) noexcept
{
    if (groupes <= 0)
        return; // the first group is read ahead of the loop
    using O = Voies1;
    using W = typename VL::V;
    constexpr int L = VL::N;
    EnveloppesDe<O, Auto, true> env = etats;
    auto lire = [] (const float* p) CORVELLE_EN_LIGNE { return VL::flottants (p, L); };
    // The input's peak, from the detector's levels before the output overwrites
    // them; NaN samples leave it alone.
    W crete = VL::val (0.0);
    auto cibleDe = [&] (int k, double* e) CORVELLE_EN_LIGNE
    {
        const W g = lire (gauche + L * k);
        crete = VL::maxi (niveauDe<VL> (g), crete);
        if constexpr (Stereo)
        {
            const W d = lire (droite + L * k);
            crete = VL::maxi (niveauDe<VL> (d), crete);
            VL::ranger (e, courbe.cible (niveauDe<VL> (g, d)));
        }
        else
            VL::ranger (e, courbe.cible (niveauDe<VL> (g)));
    };
    auto multiplier = [&] (float* p, W g) CORVELLE_EN_LIGNE { VL::versFlottants (p, VL::fois (lire (p), g), L); };
    auto sortieDe = [&] (int k, W reduction) CORVELLE_EN_LIGNE
    {
        const W g = gain (reduction);
        multiplier (gauche + L * k, g);
        if constexpr (Stereo)
            multiplier (droite + L * k, g);
    };

    alignas (64) double e[2][L];
    W precedente{};
    cibleDe (0, e[0]);
    for (int k = 0; k < groupes; ++k)
    {
        if (k + 1 < groupes)
            cibleDe (k + 1, e[(k + 1) & 1]);
        const double* ek = e[k & 1];
        // The L envelope steps written out, in order, so that r stays in registers.
        typename O::V r[L];
        [&]<int... J> (std::integer_sequence<int, J...>) CORVELLE_EN_LIGNE
        {
            ((r[J] = env.pas (O::charger (ek + J))), ...);
        }
        (std::make_integer_sequence<int, L>{});
        if constexpr (Ecrire)
            if (k > 0)
                sortieDe (k - 1, precedente);
        precedente = ensemble<VL> (r);
    }
    if constexpr (Ecrire)
        if (groupes > 0)
            sortieDe (groupes - 1, precedente);
    etats = env;
    alignas (64) double c[L];
    VL::ranger (c, crete);
    for (int j = 0; j < L; ++j)
        creteEntree = maximum (creteEntree, c[j]);
}

template <bool Auto>
CORVELLE_EN_LIGNE inline EnveloppesDe<Voies1, Auto, true> enveloppes (const Passe& p, const Enveloppes& e) noexcept
{
    using O = Voies1;
    return {O::val (e.gp), O::val (e.gs), O::val (e.ga),    O::val (e.go),
            O::val (p.R),  O::val (p.A),  O::val (p.monte), O::val (p.descend)};
}

template <bool Auto> CORVELLE_EN_LIGNE inline void rendre (const EnveloppesDe<Voies1, Auto, true>& env, Enveloppes& e) noexcept
{
    e.gp = Voies1::premier (env.gp);
    e.gs = Voies1::premier (env.gs);
    e.ga = Voies1::premier (env.ga);
    e.go = Voies1::premier (env.go);
}

// suiteDe for a detector of one or two channels and an output of one or two,
// writing or not.
template <bool Auto>
CORVELLE_EN_LIGNE inline void suite (const double* filtreG, const double* filtreD, float* gauche, float* droite, int n,
                                     const Passe& p, const CourbeDe<Voies4>& courbe, const GainDe<Voies4>& gain,
                                     EnveloppesDe<Voies1, Auto, true>& env) noexcept
{
    auto lancer = [&]<bool Detecteur2, bool Sortie2>() CORVELLE_EN_LIGNE
    {
        p.ecrire ? suiteDe<Detecteur2, Sortie2, Auto, true> (filtreG, filtreD, gauche, droite, n, courbe, gain, env)
                 : suiteDe<Detecteur2, Sortie2, Auto, false> (filtreG, filtreD, gauche, droite, n, courbe, gain, env);
    };
    if (filtreD != nullptr)
        droite != nullptr ? lancer.template operator()<true, true>() : lancer.template operator()<true, false>();
    else
        droite != nullptr ? lancer.template operator()<false, true>() : lancer.template operator()<false, false>();
}

void passeIci (float* gauche, float* droite, int n, const Passe& p, Enveloppes& etats) noexcept
{
    etats.crete = 0.0;
    auto avec = [&]<bool Auto>() CORVELLE_EN_LIGNE
    {
        auto env = enveloppes<Auto> (p, etats);
        // Groups of VL::N samples from `debut`, `nombre` of them.
        auto groupes = [&]<class VL> (int debut, int nombre) CORVELLE_EN_LIGNE
        {
            const CourbeDe<VL> courbe (p.thresholdDb, p.slope, p.kneeDb);
            const GainDe<VL> gain (p.makeUpDb, p.mix);
            auto lancer = [&]<bool Ecrire>() CORVELLE_EN_LIGNE
            {
                if (droite != nullptr)
                    passeDe<VL, true, Auto, Ecrire> (gauche + debut, droite + debut, nombre, courbe, gain, env, etats.crete);
                else
                    passeDe<VL, false, Auto, Ecrire> (gauche + debut, nullptr, nombre, courbe, gain, env, etats.crete);
            };
            p.ecrire ? lancer.template operator()<true>() : lancer.template operator()<false>();
        };
#if HWY_MAX_BYTES >= 64
        // Eight at a time, then four.
        const int huit = n / 8;
        groupes.template operator()<Voies8> (0, huit);
        int fait = 8 * huit;
        if (n - fait >= 4)
        {
            groupes.template operator()<Voies4> (fait, 1);
            fait += 4;
        }
#else
        groupes.template operator()<Voies4> (0, n / 4);
        const int fait = n - n % 4;
#endif
        // The last n % 4 samples: the detector reads them widened to doubles.
        if (fait < n)
        {
            const int k = n - fait;
            float* const g = gauche + fait;
            float* const d = droite != nullptr ? droite + fait : nullptr;
            double hg[4], hd[4];
            for (int j = 0; j < k; ++j)
            {
                hg[j] = g[j];
                if (d != nullptr)
                    hd[j] = d[j];
            }
            etats.crete = maximum (etats.crete, d != nullptr ? creteDe<true> (g, d, k) : creteDe<false> (g, nullptr, k));
            const CourbeDe<Voies4> courbe (p.thresholdDb, p.slope, p.kneeDb);
            const GainDe<Voies4> gain (p.makeUpDb, p.mix);
            suite<Auto> (hg, d != nullptr ? hd : nullptr, g, d, k, p, courbe, gain, env);
        }
        rendre<Auto> (env, etats);
    };
    p.autoRelease ? avec.template operator()<true>() : avec.template operator()<false>();
}

void passeFiltreeIci (const double* filtreG, const double* filtreD, float* gauche, float* droite, int n, const Passe& p,
                      Enveloppes& etats) noexcept
{
    const CourbeDe<Voies4> courbe (p.thresholdDb, p.slope, p.kneeDb);
    const GainDe<Voies4> gain (p.makeUpDb, p.mix);
    auto avec = [&]<bool Auto>() CORVELLE_EN_LIGNE
    {
        auto env = enveloppes<Auto> (p, etats);
        suite<Auto> (filtreG, filtreD, gauche, droite, n, p, courbe, gain, env);
        rendre<Auto> (env, etats);
    };
    p.autoRelease ? avec.template operator()<true>() : avec.template operator()<false>();
}

double creteIci (const float* gauche, const float* droite, int n) noexcept
{
    return droite != nullptr ? creteDe<true> (gauche, droite, n) : creteDe<false> (gauche, nullptr, n);
}

void enDbIci (double* niveaux, int n) noexcept
{
    surPlace (niveaux, n, [] (V niveau) CORVELLE_EN_LIGNE { return CourbeDe<Voies4>::niveauDb (niveau); });
}

void rejouerIci (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
                 double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept
{
    // Two lanes are enough when the last two are not wanted: one register where
    // four take two (SSE4, the baseline's SSE2).
    auto lancer = [&]<class O>() CORVELLE_EN_LIGNE
    {
        const typename O::V seuils = O::charger (seuilsDb);
        if (autoRelease)
            interne::rejouer<O, true> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
        else
            interne::rejouer<O, false> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
    };
    if (parBloc[2] == nullptr && parBloc[3] == nullptr)
        lancer.template operator()<vec::HWY_NAMESPACE::Deux>();
    else
        lancer.template operator()<Voies4>();
}
} // namespace corvelle::interne::quatreVoies::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
