#pragma once

// Doubles by register. Two lanes here, for the code built for the baseline
// instruction set (SSE2 on x86-64; elsewhere the compiler's generic vectors, which
// it maps to the processor's own registers, NEON on 64-bit ARM); four lanes in
// QuatreVoies.cpp, through Google Highway (VoiesHighway-inl.h) for every
// instruction set it targets, chosen at run time. The
// logarithm and the exponential are written once over a set of lane operations,
// so that every width computes the same doubles lane by lane, on every processor:
// each operation rounds as the scalar operation does, and the engine is built
// without contraction of a·b + c into fused multiply-adds (-ffp-contract=off).
// Used by the engine's main loop, where a library call would spill the envelope
// states.

#if defined(__SSE2__)
#include <emmintrin.h>
#define CORVELLE_SSE2 1
#else
#define CORVELLE_SSE2 0
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

// Forces inlining where a call would cost more than the work.
#define CORVELLE_EN_LIGNE __attribute__ ((always_inline))

namespace corvelle::vec
{
// The lane operations of N doubles in the compiler's generic vectors, each the
// same operation as the x86 instruction it stands for (the minimum and maximum
// return the second operand when either is NaN, as there).
namespace generiques
{
    typedef double Reels2 __attribute__ ((vector_size (16)));
    typedef double Reels4 __attribute__ ((vector_size (32)));
    typedef unsigned long long Entiers2 __attribute__ ((vector_size (16)));
    typedef unsigned long long Entiers4 __attribute__ ((vector_size (32)));
    template <int Largeur> struct Types;
    template <> struct Types<2>
    {
        using V = Reels2;
        using I = Entiers2;
    };
    template <> struct Types<4>
    {
        using V = Reels4;
        using I = Entiers4;
    };
} // namespace generiques

template <int Largeur> struct VoiesGeneriques
{
    static constexpr int N = Largeur;
    using V = typename generiques::Types<Largeur>::V;
    using I = typename generiques::Types<Largeur>::I;

    CORVELLE_EN_LIGNE static V val (double x) noexcept
    {
        V v;
        for (int j = 0; j < N; ++j)
            v[j] = x;
        return v;
    }
    CORVELLE_EN_LIGNE static V plus (V a, V b) noexcept { return a + b; }
    CORVELLE_EN_LIGNE static V moins (V a, V b) noexcept { return a - b; }
    CORVELLE_EN_LIGNE static V fois (V a, V b) noexcept { return a * b; }
    CORVELLE_EN_LIGNE static V divise (V a, V b) noexcept { return a / b; }
    CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept { return choix ((I)(a < b), a, b); }
    CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept { return choix ((I)(a > b), a, b); }
    CORVELLE_EN_LIGNE static V et (V a, V b) noexcept { return (V)((I)a & (I)b); }
    CORVELLE_EN_LIGNE static V etNon (V a, V b) noexcept { return (V)(~(I)a & (I)b); } // ~a & b
    CORVELLE_EN_LIGNE static V ou (V a, V b) noexcept { return (V)((I)a | (I)b); }
    CORVELLE_EN_LIGNE static V choix (V masque, V si, V sinon) noexcept { return ou (et (masque, si), etNon (masque, sinon)); }
    // Masks; false for NaN.
    CORVELLE_EN_LIGNE static V plusGrand (V a, V b) noexcept { return (V)(I)(a > b); }
    CORVELLE_EN_LIGNE static V plusGrandOuEgal (V a, V b) noexcept { return (V)(I)(a >= b); }
    CORVELLE_EN_LIGNE static V plusPetitOuEgal (V a, V b) noexcept { return (V)(I)(a <= b); }
    CORVELLE_EN_LIGNE static V pasPlusGrand (V a, V b) noexcept { return (V) ~(I)(a > b); } // true for NaN

    // 64-bit integer lanes over the same bits.
    CORVELLE_EN_LIGNE static I bits (V x) noexcept { return (I)x; }
    CORVELLE_EN_LIGNE static V reels (I x) noexcept { return (V)x; }
    CORVELLE_EN_LIGNE static I entier (long long x) noexcept
    {
        I v;
        for (int j = 0; j < N; ++j)
            v[j] = (unsigned long long)x;
        return v;
    }
    CORVELLE_EN_LIGNE static I plusEntier (I a, I b) noexcept { return a + b; }
    CORVELLE_EN_LIGNE static I etEntier (I a, I b) noexcept { return a & b; }
    CORVELLE_EN_LIGNE static I ouEntier (I a, I b) noexcept { return a | b; }
    template <int D> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept { return x >> D; }
    template <int D> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept { return x << D; }

    CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept { std::memcpy (p, &x, sizeof x); }
    CORVELLE_EN_LIGNE static V charger (const double* p) noexcept
    {
        V x;
        std::memcpy (&x, p, sizeof x);
        return x;
    }

    // x in the first lane, zeros elsewhere; the first lane alone.
    CORVELLE_EN_LIGNE static V bas (double x) noexcept
    {
        V v{};
        v[0] = x;
        return v;
    }
    CORVELLE_EN_LIGNE static double premier (V x) noexcept { return x[0]; }
    CORVELLE_EN_LIGNE static V chargerUn (const double* p) noexcept { return bas (*p); }
    CORVELLE_EN_LIGNE static void rangerUn (double* p, V x) noexcept { *p = x[0]; }
    // The first k samples (k <= N) widened to doubles, zeros after them; and back
    // to floats, rounded to nearest.
    CORVELLE_EN_LIGNE static V flottants (const float* p, int k) noexcept
    {
        V v{};
        for (int j = 0; j < k; ++j)
            v[j] = (double)p[j];
        return v;
    }
    CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int k) noexcept
    {
        for (int j = 0; j < k; ++j)
            p[j] = (float)x[j];
    }

private:
    CORVELLE_EN_LIGNE static V choix (I masque, V si, V sinon) noexcept { return (V)((masque & (I)si) | (~masque & (I)sinon)); }
};

#if CORVELLE_SSE2
// The lane operations of one register width. Each is one instruction that rounds
// as the scalar operation does, lane by lane.
struct Voies2
{
    using V = __m128d;
    using I = __m128i;
    static constexpr int N = 2;

    CORVELLE_EN_LIGNE static V val (double x) noexcept { return _mm_set1_pd (x); }
    CORVELLE_EN_LIGNE static V plus (V a, V b) noexcept { return _mm_add_pd (a, b); }
    CORVELLE_EN_LIGNE static V moins (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    CORVELLE_EN_LIGNE static V fois (V a, V b) noexcept { return _mm_mul_pd (a, b); }
    CORVELLE_EN_LIGNE static V divise (V a, V b) noexcept { return _mm_div_pd (a, b); }
    CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept { return _mm_min_pd (a, b); }
    CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept { return _mm_max_pd (a, b); }
    CORVELLE_EN_LIGNE static V et (V a, V b) noexcept { return _mm_and_pd (a, b); }
    CORVELLE_EN_LIGNE static V etNon (V a, V b) noexcept { return _mm_andnot_pd (a, b); } // ~a & b
    CORVELLE_EN_LIGNE static V ou (V a, V b) noexcept { return _mm_or_pd (a, b); }
    CORVELLE_EN_LIGNE static V choix (V masque, V si, V sinon) noexcept { return ou (et (masque, si), etNon (masque, sinon)); }
    // Masks; false for NaN.
    CORVELLE_EN_LIGNE static V plusGrand (V a, V b) noexcept { return _mm_cmpgt_pd (a, b); }
    CORVELLE_EN_LIGNE static V plusGrandOuEgal (V a, V b) noexcept { return _mm_cmpge_pd (a, b); }
    CORVELLE_EN_LIGNE static V plusPetitOuEgal (V a, V b) noexcept { return _mm_cmple_pd (a, b); }
    CORVELLE_EN_LIGNE static V pasPlusGrand (V a, V b) noexcept { return _mm_cmpngt_pd (a, b); } // true for NaN

    // 64-bit integer lanes over the same bits.
    CORVELLE_EN_LIGNE static I bits (V x) noexcept { return _mm_castpd_si128 (x); }
    CORVELLE_EN_LIGNE static V reels (I x) noexcept { return _mm_castsi128_pd (x); }
    CORVELLE_EN_LIGNE static I entier (long long x) noexcept { return _mm_set1_epi64x (x); }
    CORVELLE_EN_LIGNE static I plusEntier (I a, I b) noexcept { return _mm_add_epi64 (a, b); }
    CORVELLE_EN_LIGNE static I etEntier (I a, I b) noexcept { return _mm_and_si128 (a, b); }
    CORVELLE_EN_LIGNE static I ouEntier (I a, I b) noexcept { return _mm_or_si128 (a, b); }
    template <int D> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept { return _mm_srli_epi64 (x, D); }
    template <int D> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept { return _mm_slli_epi64 (x, D); }

    CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept { _mm_storeu_pd (p, x); }
    CORVELLE_EN_LIGNE static V charger (const double* p) noexcept { return _mm_loadu_pd (p); }

    // x in the low lane, zero in the high one; the low lane alone.
    CORVELLE_EN_LIGNE static V bas (double x) noexcept { return _mm_set_sd (x); }
    CORVELLE_EN_LIGNE static double premier (V x) noexcept { return _mm_cvtsd_f64 (x); }
    CORVELLE_EN_LIGNE static V chargerUn (const double* p) noexcept { return _mm_load_sd (p); }
    CORVELLE_EN_LIGNE static void rangerUn (double* p, V x) noexcept { _mm_store_sd (p, x); }
    // The first k samples (k = 1 or 2) widened to doubles, zero after them; and
    // back to floats, rounded to nearest.
    CORVELLE_EN_LIGNE static V flottants (const float* p, int k) noexcept
    {
        if (k == 2)
            return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
        return _mm_set_sd ((double)*p);
    }
    CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int k) noexcept
    {
        const __m128 f = _mm_cvtpd_ps (x);
        if (k == 2)
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (f));
        else
            *p = _mm_cvtss_f32 (f);
    }
};
#else
using Voies2 = VoiesGeneriques<2>;
#endif

using V = Voies2::V;

CORVELLE_EN_LIGNE inline V val (double x) noexcept
{
    return Voies2::val (x);
}

// Lane by lane: si where the mask (all ones or all zeros in each lane, as the
// comparisons give) is set, sinon elsewhere.
template <class O = Voies2>
CORVELLE_EN_LIGNE inline typename O::V choisir (typename O::V masque, typename O::V si, typename O::V sinon) noexcept
{
    return O::choix (masque, si, sinon);
}

template <class O = Voies2> CORVELLE_EN_LIGNE inline typename O::V valeurAbsolue (typename O::V x) noexcept
{
    return O::etNon (O::val (-0.0), x);
}

// Natural logarithm of positive finite doubles, within one ulp of the exact value
// (+inf gives about 709.8). Zero, negative, subnormal and NaN inputs give
// meaningless finite values: callers mask them out.
// x = 2^k·m with m in [√2/2, √2); with f = m − 1 and s = f/(2 + f),
// ln m = 2·atanh s = f − f²/2 + s·(f²/2 + R(s²)), R a minimax fit.
template <class O = Voies2> CORVELLE_EN_LIGNE inline typename O::V logarithme (typename O::V x) noexcept
{
    using W = typename O::V;
    // Shifting the bits by 1 − √2/2 of an octave puts the mantissa range at [√2/2, √2).
    const auto decalage = O::entier (0x3ff0000000000000LL - 0x3fe6a09e00000000LL);
    const auto u = O::plusEntier (O::bits (x), decalage);
    const auto exposant = O::template versLaDroite<52> (u);
    const auto mantisse = O::plusEntier (O::etEntier (u, O::entier (0x000fffffffffffffLL)), O::entier (0x3fe6a09e00000000LL));
    // k as a double: 2^52 + biased exponent is exact in the bits, then unbiased.
    const W k =
        O::moins (O::reels (O::ouEntier (exposant, O::entier (0x4330000000000000LL))), O::val (4503599627370496.0 + 1023.0));
    const W f = O::moins (O::reels (mantisse), O::val (1.0));

    // a + b·c, as two rounded operations.
    auto pas = [] (double a, W b, W c) CORVELLE_EN_LIGNE { return O::plus (O::val (a), O::fois (b, c)); };
    const W s = O::divise (f, O::plus (O::val (2.0), f));
    const W z = O::fois (s, s);
    const W w = O::fois (z, z);
    const W pairs =
        O::fois (w, pas (3.999999999940941908e-01, w, pas (2.222219843214978396e-01, w, O::val (1.531383769920937332e-01))));
    const W impairs = O::fois (
        z, pas (6.666666666666735130e-01, w,
                pas (2.857142874366239149e-01, w, pas (1.818357216161805012e-01, w, O::val (1.479819860511658591e-01)))));
    const W R = O::plus (impairs, pairs);
    const W demiCarre = O::fois (O::fois (O::val (0.5), f), f);

    // ln 2 split so that k·ln2Haut is exact.
    const W ln2Haut = O::val (6.93147180369123816490e-01), ln2Bas = O::val (1.90821492927058770002e-10);
    const W interieur = O::plus (O::fois (s, O::plus (demiCarre, R)), O::fois (k, ln2Bas));
    return O::moins (O::fois (k, ln2Haut), O::moins (O::moins (demiCarre, interieur), f));
}

// The C library's logarithm of each lane (exactly rounded as the library does).
template <class O = Voies2> CORVELLE_EN_LIGNE inline typename O::V logarithmeBibliotheque (typename O::V x) noexcept
{
    double t[O::N];
    O::ranger (t, x);
    for (double& v : t)
        v = std::log (v);
    return O::charger (t);
}

// e^x, relative error about 1e-15; x is limited to ±700.
// x = k·ln 2 + r with |r| <= ln2/2; e^r by its series to r^12; 2^k built in the
// exponent bits.
template <class O = Voies2> CORVELLE_EN_LIGNE inline typename O::V exponentielle (typename O::V x) noexcept
{
    using W = typename O::V;
    x = O::mini (O::maxi (x, O::val (-700.0)), O::val (700.0));
    // Adding 1.5·2^52 rounds to an integer and leaves it in the low bits.
    const W magique = O::val (6755399441055744.0);
    const W t = O::plus (O::fois (x, O::val (1.4426950408889634)), magique);
    const W k = O::moins (t, magique);
    const W r = O::moins (O::moins (x, O::fois (k, O::val (6.93147180369123816490e-01))),
                          O::fois (k, O::val (1.90821492927058770002e-10)));

    // The series evaluated by pairs of terms (Estrin), for a short dependency chain.
    auto terme = [] (double a, double b, W r) CORVELLE_EN_LIGNE { return O::plus (O::val (a), O::fois (O::val (b), r)); };
    auto pas = [] (W a, W b, W c) CORVELLE_EN_LIGNE { return O::plus (a, O::fois (b, c)); };
    const W r2 = O::fois (r, r), r4 = O::fois (r2, r2), r8 = O::fois (r4, r4);
    const W a0 = terme (1.0, 1.0, r), a1 = terme (1.0 / 2, 1.0 / 6, r), a2 = terme (1.0 / 24, 1.0 / 120, r);
    const W a3 = terme (1.0 / 720, 1.0 / 5040, r), a4 = terme (1.0 / 40320, 1.0 / 362880, r);
    const W a5 = terme (1.0 / 3628800, 1.0 / 39916800, r), a6 = O::val (1.0 / 479001600);
    const W b0 = pas (a0, a1, r2), b1 = pas (a2, a3, r2), b2 = pas (a4, a5, r2);
    const W d0 = pas (b0, b1, r4), d1 = pas (b2, a6, r4);
    const W p = pas (d0, d1, r8);

    // Low 12 bits of t hold k; shifted into the exponent field and biased they give 2^k.
    const auto deuxK = O::plusEntier (O::template versLaGauche<52> (O::bits (t)), O::entier (1023LL << 52));
    return O::fois (p, O::reels (deuxK));
}
} // namespace corvelle::vec
