// On x86-64, built with -mavx2 and without FMA: a fused multiply-add would round
// once where the two-lane code rounds twice, and the engine must give the same
// samples on every processor. Elsewhere the four lanes are the compiler's generic
// vectors (two NEON registers on 64-bit ARM), built without contraction like the
// rest of the engine. Nothing here is called unless disponibles() says so, and
// everything but the entry points has internal linkage, so no code of this unit
// can stand in for another unit's copy of an inline function.

#include "QuatreVoies.h"

#include "Interne.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if ! defined(__AVX2__)
#error "QuatreVoies.cpp is built with -mavx2 on x86"
#endif
#define CORVELLE_AVX2 1
#else
#define CORVELLE_AVX2 0
#endif

#ifdef __FMA__
#error "QuatreVoies.cpp must be built without FMA"
#endif

namespace corvelle::interne::quatreVoies
{
namespace
{
#if CORVELLE_AVX2
    struct Voies4
    {
        using V = __m256d;
        using I = __m256i;
        static constexpr int N = 4;

        CORVELLE_EN_LIGNE static V val (double x) noexcept { return _mm256_set1_pd (x); }
        CORVELLE_EN_LIGNE static V plus (V a, V b) noexcept { return _mm256_add_pd (a, b); }
        CORVELLE_EN_LIGNE static V moins (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
        CORVELLE_EN_LIGNE static V fois (V a, V b) noexcept { return _mm256_mul_pd (a, b); }
        CORVELLE_EN_LIGNE static V divise (V a, V b) noexcept { return _mm256_div_pd (a, b); }
        CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept { return _mm256_min_pd (a, b); }
        CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept { return _mm256_max_pd (a, b); }
        CORVELLE_EN_LIGNE static V et (V a, V b) noexcept { return _mm256_and_pd (a, b); }
        CORVELLE_EN_LIGNE static V etNon (V a, V b) noexcept { return _mm256_andnot_pd (a, b); }
        CORVELLE_EN_LIGNE static V ou (V a, V b) noexcept { return _mm256_or_pd (a, b); }
        // Comparisons as in SSE2: false for NaN, but for pasPlusGrand.
        CORVELLE_EN_LIGNE static V plusGrand (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
        CORVELLE_EN_LIGNE static V plusGrandOuEgal (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
        CORVELLE_EN_LIGNE static V plusPetitOuEgal (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
        CORVELLE_EN_LIGNE static V pasPlusGrand (V a, V b) noexcept { return _mm256_cmp_pd (a, b, _CMP_NGT_UQ); }

        CORVELLE_EN_LIGNE static I bits (V x) noexcept { return _mm256_castpd_si256 (x); }
        CORVELLE_EN_LIGNE static V reels (I x) noexcept { return _mm256_castsi256_pd (x); }
        CORVELLE_EN_LIGNE static I entier (long long x) noexcept { return _mm256_set1_epi64x (x); }
        CORVELLE_EN_LIGNE static I plusEntier (I a, I b) noexcept { return _mm256_add_epi64 (a, b); }
        CORVELLE_EN_LIGNE static I etEntier (I a, I b) noexcept { return _mm256_and_si256 (a, b); }
        CORVELLE_EN_LIGNE static I ouEntier (I a, I b) noexcept { return _mm256_or_si256 (a, b); }
        template <int D> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept { return _mm256_srli_epi64 (x, D); }
        template <int D> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept { return _mm256_slli_epi64 (x, D); }

        CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept { _mm256_storeu_pd (p, x); }
        CORVELLE_EN_LIGNE static V charger (const double* p) noexcept { return _mm256_loadu_pd (p); }

        // Four samples widened to doubles; and back to floats, rounded to nearest.
        CORVELLE_EN_LIGNE static V flottants (const float* p, int) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
        CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (x)); }
    };
#else
    using Voies4 = vec::VoiesGeneriques<4>;
#endif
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
    // The two-lane operations, in this unit's own name: the envelopes built here
    // have internal linkage, like everything else of this unit.
    struct Voies2Ici : vec::Voies2
    {
    };

    template <bool Stereo, bool Auto, bool Ecrire, bool Exacte>
    void passeDe (float* gauche, float* droite, int groupes, const CourbeDe<Voies4>& courbe, const GainDe<Voies4>& gain,
                  EnveloppesDe<Voies2Ici, Auto, true>& etats) noexcept
    {
        using O = Voies2Ici;
        EnveloppesDe<O, Auto, true> env = etats;
        auto cibleDe = [&] (int k, double* e) CORVELLE_EN_LIGNE
        {
            V niveau = valeurAbsolue (charger (gauche + 4 * k));
            if constexpr (Stereo)
                niveau = Voies4::maxi (valeurAbsolue (charger (droite + 4 * k)), niveau);
            Voies4::ranger (e, courbe.cible (niveau, Exacte));
        };
        auto sortieDe = [&] (int k, V reduction) CORVELLE_EN_LIGNE
        {
            const V g = gain (reduction);
            multiplier (gauche + 4 * k, g);
            if constexpr (Stereo)
                multiplier (droite + 4 * k, g);
        };

        // The four reductions of a group put together in registers: a store of
        // four doubles read back as one vector would wait for the stores to retire.
        auto ensemble = [] (typename O::V r0, typename O::V r1, typename O::V r2, typename O::V r3) CORVELLE_EN_LIGNE
        {
#if CORVELLE_AVX2
            return _mm256_set_m128d (_mm_unpacklo_pd (r2, r3), _mm_unpacklo_pd (r0, r1));
#else
            return V{r0[0], r1[0], r2[0], r3[0]};
#endif
        };
        alignas (32) double e[2][4];
        V precedente{};
        cibleDe (0, e[0]);
        for (int k = 0; k < groupes; ++k)
        {
            if (k + 1 < groupes)
                cibleDe (k + 1, e[(k + 1) & 1]);
            const double* ek = e[k & 1];
            const auto r0 = env.pas (O::chargerUn (ek));
            const auto r1 = env.pas (O::chargerUn (ek + 1));
            const auto r2 = env.pas (O::chargerUn (ek + 2));
            const auto r3 = env.pas (O::chargerUn (ek + 3));
            if constexpr (Ecrire)
                if (k > 0)
                    sortieDe (k - 1, precedente);
            precedente = ensemble (r0, r1, r2, r3);
        }
        if constexpr (Ecrire)
            if (groupes > 0)
                sortieDe (groupes - 1, precedente);
        etats = env;
    }
} // namespace

void passe (float* gauche, float* droite, int n, const Passe& p, Enveloppes& etats) noexcept
{
    const CourbeDe<Voies4> courbe (p.thresholdDb, p.slope, p.kneeDb);
    const GainDe<Voies4> gain (p.makeUpDb, p.mix);
    auto avec = [&]<bool Auto>() CORVELLE_EN_LIGNE
    {
        using O = Voies2Ici;
        EnveloppesDe<O, Auto, true> env{O::bas (etats.gp), O::bas (etats.gs), O::bas (etats.ga), O::bas (etats.go),
                                        O::val (p.R),      O::val (p.A),      O::val (p.monte),  O::val (p.descend)};
        auto lancer = [&]<bool Ecrire, bool Exacte>() CORVELLE_EN_LIGNE
        {
            if (droite != nullptr)
                passeDe<true, Auto, Ecrire, Exacte> (gauche, droite, n / 4, courbe, gain, env);
            else
                passeDe<false, Auto, Ecrire, Exacte> (gauche, nullptr, n / 4, courbe, gain, env);
        };
        if (p.ecrire)
            p.exacte ? lancer.template operator()<true, true>() : lancer.template operator()<true, false>();
        else
            p.exacte ? lancer.template operator()<false, true>() : lancer.template operator()<false, false>();
        etats = {O::premier (env.gp), O::premier (env.gs), O::premier (env.ga), O::premier (env.go)};
    };
    p.autoRelease ? avec.template operator()<true>() : avec.template operator()<false>();
}

void enDb (double* niveaux, int n, bool exacte) noexcept
{
    exacte ? enDbDe<true> (niveaux, n) : enDbDe<false> (niveaux, n);
}

void rejouer (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
              double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept
{
    const V seuils = Voies4::charger (seuilsDb);
    if (autoRelease)
        interne::rejouer<Voies4, true> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
    else
        interne::rejouer<Voies4, false> (niveauxDb, longueur, bloc, seuils, slope, kneeDb, R, A, monte, descend, parBloc);
}

void reductions (double* niveaux, int n, double thresholdDb, double slope, double kneeDb, bool exacte) noexcept
{
    const CourbeDe<Voies4> courbe (thresholdDb, slope, kneeDb);
    exacte ? reductionsDe<true> (niveaux, n, courbe) : reductionsDe<false> (niveaux, n, courbe);
}

void cibles (const float* gauche, const float* droite, double* e, int n, double thresholdDb, double slope, double kneeDb,
             bool exacte) noexcept
{
    const CourbeDe<Voies4> courbe (thresholdDb, slope, kneeDb);
    if (droite != nullptr)
        exacte ? ciblesDe<true, true> (gauche, droite, e, n, courbe) : ciblesDe<true, false> (gauche, droite, e, n, courbe);
    else
        exacte ? ciblesDe<false, true> (gauche, droite, e, n, courbe) : ciblesDe<false, false> (gauche, droite, e, n, courbe);
}

void appliquer (float* gauche, float* droite, const double* reductionDb, int n, double makeUpDb, double mix) noexcept
{
    const GainDe<Voies4> gain (makeUpDb, mix);
    droite != nullptr ? appliquerDe<true> (gauche, droite, reductionDb, n, gain)
                      : appliquerDe<false> (gauche, nullptr, reductionDb, n, gain);
}
} // namespace corvelle::interne::quatreVoies
