// The four-lane unit over Google Highway. The build compiles this file once for
// each instruction set it carries (on x86-64: the baseline, SSE4, AVX2 and
// AVX-512; on 64-bit ARM: NEON), each time with that set's compiler flags, so
// that Highway's static target, and HWY_NAMESPACE with it, is that set; and so
// that the engine's templated arithmetic, which the baseline code shares, is
// compiled for it too. Aiguillage.cpp calls the best one the processor runs. Four
// doubles are one 256-bit register where the set has them (AVX2, AVX-512), two
// 128-bit registers on SSE4 and NEON, four single lanes on the baseline. Every
// set computes the same doubles: the lane operations round as the scalar ones
// do, and nothing is fused (-ffp-contract=off). Nothing here is called unless
// the processor runs this unit's set; the entry points live in HWY_NAMESPACE,
// and everything else is a template of this unit's own types or always inlined,
// so no code of this unit can stand in for another unit's copy of a function.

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
using Voies1 = vec::HWY_NAMESPACE::VoiesHwy<1>;

using V = Voies4::V;

// The last n % 4 values go through a padded copy; the padding lanes are
// computed and thrown away.
template <class Quatre> CORVELLE_EN_LIGNE inline void parQuatre (int n, Quatre&& quatre) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        quatre (i, 4);
    if (i < n)
        quatre (i, n - i);
}

// In place over n doubles, four at a time: p[i] = f (p[i]).
template <class F> CORVELLE_EN_LIGNE inline void surPlace (double* p, int n, F&& f) noexcept
{
    parQuatre (n,
               [&] (int i, int k) CORVELLE_EN_LIGNE
               {
                   if (k == 4)
                       Voies4::ranger (p + i, f (Voies4::charger (p + i)));
                   else
                   {
                       alignas (32) double t[4]{};
                       for (int j = 0; j < k; ++j)
                           t[j] = p[i + j];
                       Voies4::ranger (t, f (Voies4::charger (t)));
                       for (int j = 0; j < k; ++j)
                           p[i + j] = t[j];
                   }
               });
}

template <bool Exacte> void reductionsDe (double* niveaux, int n, const CourbeDe<Voies4>& courbe) noexcept
{
    surPlace (niveaux, n, [&] (V niveau) CORVELLE_EN_LIGNE { return courbe.cible (niveau, Exacte); });
}

template <bool Exacte> void enDbDe (double* niveaux, int n) noexcept
{
    surPlace (niveaux, n, [] (V niveau) CORVELLE_EN_LIGNE { return CourbeDe<Voies4>::niveauDb (niveau, Exacte); });
}

// Four samples widened to doubles.
CORVELLE_EN_LIGNE inline V charger (const float* p) noexcept
{
    return Voies4::flottants (p, 4);
}

CORVELLE_EN_LIGNE inline V valeurAbsolue (V x) noexcept
{
    return vec::valeurAbsolue<Voies4> (x);
}

template <bool Stereo, bool Exacte>
void ciblesDe (const float* gauche, const float* droite, double* e, int n, const CourbeDe<Voies4>& courbe) noexcept
{
    // The detector level: the louder channel.
    auto niveaux = [] (const float* g, const float* d) CORVELLE_EN_LIGNE
    {
        const V niveau = valeurAbsolue (charger (g));
        if constexpr (Stereo)
            return Voies4::maxi (valeurAbsolue (charger (d)), niveau);
        return niveau;
    };
    parQuatre (n,
               [&] (int i, int k) CORVELLE_EN_LIGNE
               {
                   if (k == 4)
                       Voies4::ranger (e + i, courbe.cible (niveaux (gauche + i, Stereo ? droite + i : nullptr), Exacte));
                   else
                   {
                       alignas (16) float tg[4]{}, td[4]{};
                       for (int j = 0; j < k; ++j)
                       {
                           tg[j] = gauche[i + j];
                           if constexpr (Stereo)
                               td[j] = droite[i + j];
                       }
                       alignas (32) double t[4];
                       Voies4::ranger (t, courbe.cible (niveaux (tg, td), Exacte));
                       for (int j = 0; j < k; ++j)
                           e[i + j] = t[j];
                   }
               });
}

// Four samples of one channel times four gains.
CORVELLE_EN_LIGNE inline void multiplier (float* p, V gain) noexcept
{
    Voies4::versFlottants (p, Voies4::fois (charger (p), gain), 4);
}

template <bool Stereo>
void appliquerDe (float* gauche, float* droite, const double* reductionDb, int n, const GainDe<Voies4>& gain) noexcept
{
    parQuatre (n,
               [&] (int i, int k) CORVELLE_EN_LIGNE
               {
                   if (k == 4)
                   {
                       const V g = gain (Voies4::charger (reductionDb + i));
                       multiplier (gauche + i, g);
                       if constexpr (Stereo)
                           multiplier (droite + i, g);
                   }
                   else
                   {
                       alignas (32) double r[4]{};
                       alignas (16) float tg[4]{}, td[4]{};
                       for (int j = 0; j < k; ++j)
                       {
                           r[j] = reductionDb[i + j];
                           tg[j] = gauche[i + j];
                           if constexpr (Stereo)
                               td[j] = droite[i + j];
                       }
                       const V g = gain (Voies4::charger (r));
                       multiplier (tg, g);
                       if constexpr (Stereo)
                           multiplier (td, g);
                       for (int j = 0; j < k; ++j)
                       {
                           gauche[i + j] = tg[j];
                           if constexpr (Stereo)
                               droite[i + j] = td[j];
                       }
                   }
               });
}
// L single envelopes (one double each) put together in one register of L lanes:
// a store of the doubles read back as one vector would wait for the stores to
// retire.
template <class VL> CORVELLE_EN_LIGNE inline typename VL::V ensemble (const typename Voies1::V* r) noexcept
{
#if HWY_MAX_BYTES >= 16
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
template <class VL, bool Stereo, bool Auto, bool Ecrire, bool Exacte>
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
    auto absolue = [] (W x) CORVELLE_EN_LIGNE { return vec::valeurAbsolue<VL> (x); };
    // The input's peak, from the detector's levels before the output overwrites
    // them; NaN samples leave it alone.
    W crete = VL::val (0.0);
    auto cibleDe = [&] (int k, double* e) CORVELLE_EN_LIGNE
    {
        W niveau = absolue (lire (gauche + L * k));
        crete = VL::maxi (niveau, crete);
        if constexpr (Stereo)
        {
            const W droit = absolue (lire (droite + L * k));
            crete = VL::maxi (droit, crete);
            niveau = VL::maxi (droit, niveau);
        }
        VL::ranger (e, courbe.cible (niveau, Exacte));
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
        creteEntree = std::max (creteEntree, c[j]);
}

void passeIci (float* gauche, float* droite, int n, const Passe& p, Enveloppes& etats) noexcept
{
    etats.crete = 0.0;
    auto avec = [&]<bool Auto>() CORVELLE_EN_LIGNE
    {
        using O = Voies1;
        EnveloppesDe<O, Auto, true> env{O::val (etats.gp), O::val (etats.gs), O::val (etats.ga), O::val (etats.go),
                                        O::val (p.R),      O::val (p.A),      O::val (p.monte),  O::val (p.descend)};
        // Groups of VL::N samples from `debut`, `nombre` of them.
        auto groupes = [&]<class VL> (int debut, int nombre) CORVELLE_EN_LIGNE
        {
            const CourbeDe<VL> courbe (p.thresholdDb, p.slope, p.kneeDb);
            const GainDe<VL> gain (p.makeUpDb, p.mix);
            auto lancer = [&]<bool Ecrire, bool Exacte>() CORVELLE_EN_LIGNE
            {
                if (droite != nullptr)
                    passeDe<VL, true, Auto, Ecrire, Exacte> (gauche + debut, droite + debut, nombre, courbe, gain, env,
                                                             etats.crete);
                else
                    passeDe<VL, false, Auto, Ecrire, Exacte> (gauche + debut, nullptr, nombre, courbe, gain, env, etats.crete);
            };
            if (p.ecrire)
                p.exacte ? lancer.template operator()<true, true>() : lancer.template operator()<true, false>();
            else
                p.exacte ? lancer.template operator()<false, true>() : lancer.template operator()<false, false>();
        };
#if HWY_MAX_BYTES >= 64
        // Eight at a time, then the last four alone.
        const int huit = n / 8;
        groupes.template operator()<Voies8> (0, huit);
        if (n % 8 != 0)
            groupes.template operator()<Voies4> (8 * huit, 1);
#else
        groupes.template operator()<Voies4> (0, n / 4);
#endif
        etats.gp = O::premier (env.gp);
        etats.gs = O::premier (env.gs);
        etats.ga = O::premier (env.ga);
        etats.go = O::premier (env.go);
    };
    p.autoRelease ? avec.template operator()<true>() : avec.template operator()<false>();
}

void enDbIci (double* niveaux, int n, bool exacte) noexcept
{
    exacte ? enDbDe<true> (niveaux, n) : enDbDe<false> (niveaux, n);
}

void rejouerIci (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
                 double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept
{
    const V seuils = Voies4::charger (seuilsDb);
    if (autoRelease)
        interne::rejouer<Voies4, true> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
    else
        interne::rejouer<Voies4, false> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
}

void reductionsIci (double* niveaux, int n, double thresholdDb, double slope, double kneeDb, bool exacte) noexcept
{
    const CourbeDe<Voies4> courbe (thresholdDb, slope, kneeDb);
    exacte ? reductionsDe<true> (niveaux, n, courbe) : reductionsDe<false> (niveaux, n, courbe);
}

void ciblesIci (const float* gauche, const float* droite, double* e, int n, double thresholdDb, double slope, double kneeDb,
                bool exacte) noexcept
{
    const CourbeDe<Voies4> courbe (thresholdDb, slope, kneeDb);
    if (droite != nullptr)
        exacte ? ciblesDe<true, true> (gauche, droite, e, n, courbe) : ciblesDe<true, false> (gauche, droite, e, n, courbe);
    else
        exacte ? ciblesDe<false, true> (gauche, droite, e, n, courbe) : ciblesDe<false, false> (gauche, droite, e, n, courbe);
}

void appliquerIci (float* gauche, float* droite, const double* reductionDb, int n, double makeUpDb, double mix) noexcept
{
    const GainDe<Voies4> gain (makeUpDb, mix);
    droite != nullptr ? appliquerDe<true> (gauche, droite, reductionDb, n, gain)
                      : appliquerDe<false> (gauche, nullptr, reductionDb, n, gain);
}
} // namespace corvelle::interne::quatreVoies::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
