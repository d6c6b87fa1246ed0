// Chooses the four-lane unit of the best instruction set the processor runs,
// once, when the library loads: never on the audio thread. Built for the
// baseline instruction set. The sets are named by Highway's target bits.

#include "QuatreVoies.h"

// For HWY_NAMESPACE and HWY_STATIC_TARGET: this unit is built with the
// baseline's flags, like the baseline's four-lane unit.
#include <hwy/highway.h>

#include <atomic>

namespace corvelle::interne::quatreVoies
{
// The entry points of each unit (QuatreVoies.cpp compiled for one set).
#define CORVELLE_ENTREES(NS)                                                                                                     \
    namespace NS                                                                                                                 \
    {                                                                                                                            \
        void passeIci (float*, float*, int, const Passe&, Enveloppes&) noexcept;                                                 \
        void passeFiltreeIci (const double*, const double*, float*, float*, int, const Passe&, Enveloppes&) noexcept;            \
        double creteIci (const float*, const float*, int) noexcept;                                                              \
        void enDbIci (double*, int) noexcept;                                                                                    \
        void rejouerIci (const double*, int, int, const double*, double, double, double, double, double, double, bool,           \
                         float* const*) noexcept;                                                                                \
    }
#define CORVELLE_TABLE(NS, CIBLE)                                                                                                \
    Table                                                                                                                        \
    {                                                                                                                            \
        CIBLE, NS::passeIci, NS::passeFiltreeIci, NS::creteIci, NS::enDbIci, NS::rejouerIci                                      \
    }

namespace
{
    // One unit's target and entry points, filled by CORVELLE_TABLE in the order of these fields,
    // so the two must change together. The pointer types come from the public functions: a unit
    // whose signature differs does not compile into the table.
    struct Table
    {
        int64_t cible;
        decltype (&quatreVoies::passe) passe;
        decltype (&quatreVoies::passeFiltree) passeFiltree;
        decltype (&quatreVoies::crete) crete;
        decltype (&quatreVoies::enDb) enDb;
        decltype (&quatreVoies::rejouer) rejouer;
    };
} // namespace

#if CORVELLE_AVEC_AVX3
CORVELLE_ENTREES (N_AVX3)
#endif
#if CORVELLE_AVEC_AVX2
CORVELLE_ENTREES (N_AVX2)
#endif
#if CORVELLE_AVEC_SSE4
CORVELLE_ENTREES (N_SSE4)
#endif
CORVELLE_ENTREES (HWY_NAMESPACE)

namespace
{
    // Best first; the last one runs on every processor of the architecture.
    const Table TABLES[] = {
#if CORVELLE_AVEC_AVX3
        CORVELLE_TABLE (N_AVX3, HWY_AVX3),
#endif
#if CORVELLE_AVEC_AVX2
        CORVELLE_TABLE (N_AVX2, HWY_AVX2),
#endif
#if CORVELLE_AVEC_SSE4
        CORVELLE_TABLE (N_SSE4, HWY_SSE4),
#endif
        CORVELLE_TABLE (HWY_NAMESPACE, HWY_STATIC_TARGET),
    };
    // At least 1, since the baseline entry stands outside every #if, and TABLES[NOMBRE - 1] is
    // that entry.
    constexpr int NOMBRE = (int)(sizeof TABLES / sizeof TABLES[0]);

    // What each unit was compiled for, asked of the processor and the system
    // (GCC's checks include the system's saving of the wide registers).
    bool supporte (const Table& t) noexcept
    {
        // Compared by target, not by position, so an earlier entry with the baseline's target
        // passes as well.
        if (t.cible == TABLES[NOMBRE - 1].cible)
            return true; // the architecture's baseline
#if defined(__x86_64__)
        // The first call comes from the initialiser of choisie, while the library loads, when the
        // compiler's processor data may not be filled in yet.
        __builtin_cpu_init();
        const bool sse4 =
            __builtin_cpu_supports ("ssse3") && __builtin_cpu_supports ("sse4.1") && __builtin_cpu_supports ("sse4.2");
        // Each set requires the one below it. With AVX2 but no AVX-512, sse4 and avx2 are true and
        // avx3 false, so meilleure() passes over the AVX3 entry and takes the AVX2 one if it was
        // built.
        const bool avx2 = sse4 && __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("avx2");
        const bool avx3 = avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") &&
                          __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
        return (t.cible == HWY_SSE4 && sse4) || (t.cible == HWY_AVX2 && avx2) || (t.cible == HWY_AVX3 && avx3);
#else
        return false;
#endif
    }

    const Table* meilleure() noexcept
    {
        for (const Table& t : TABLES)
            if (supporte (t))
                return &t;
        return &TABLES[NOMBRE - 1];
    }

    // Points into TABLES, which lives as long as the library, so there is nothing to free. Only
    // imposerJeu changes it afterwards.
    std::atomic<const Table*> choisie{meilleure()};

    const Table& table() noexcept
    {
        // Relaxed order is enough because the tables never change; only the pointer must be read
        // whole. Each call loads it once, so a switch takes effect at the next call.
        return *choisie.load (std::memory_order_relaxed);
    }
} // namespace

// Writes the supported targets to sortie, best first, and returns how many were written, not how
// many exist: with max = 1 it gives the best one and returns 1.
int jeux (int64_t* sortie, int max) noexcept
{
    int n = 0;
    for (const Table& t : TABLES)
        if (supporte (t) && n < max)
            sortie[n++] = t.cible;
    return n;
}

// Forces one set for the calls that follow, or returns to the automatic choice for 0. A target
// that is not built in or not supported returns false and keeps the current choice.
bool imposerJeu (int64_t cible) noexcept
{
    if (cible == 0)
    {
        choisie.store (meilleure());
        return true;
    }
    for (const Table& t : TABLES)
        if (t.cible == cible && supporte (t))
        {
            choisie.store (&t);
            return true;
        }
    return false;
}

void passe (float* gauche, float* droite, int n, const Passe& p, Enveloppes& etats) noexcept
{
    table().passe (gauche, droite, n, p, etats);
}

// The detector's samples come in as doubles, apart from the audio in gauche and droite. Moteur
// calls this in slices of at most 64 samples with the same etats, so the envelopes run on: 100
// samples go as 64, then 36.
void passeFiltree (const double* filtreG, const double* filtreD, float* gauche, float* droite, int n, const Passe& p,
                   Enveloppes& etats) noexcept
{
    table().passeFiltree (filtreG, filtreD, gauche, droite, n, p, etats);
}

double crete (const float* gauche, const float* droite, int n) noexcept
{
    return table().crete (gauche, droite, n);
}

void enDb (double* niveaux, int n) noexcept
{
    table().enDb (niveaux, n);
}

// In the shared template of Interne.h, a null parBloc entry skips that lane's output, and the
// others need room for one value per block, the last one possibly short: 1000 samples in blocks of
// 256 give 4 values, the last block having 232 samples.
void rejouer (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
              double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept
{
    table().rejouer (niveauxDb, longueur, bloc, seuilsDb, slope, kneeDb, R, A, monte, descend, autoRelease, parBloc);
}
} // namespace corvelle::interne::quatreVoies
