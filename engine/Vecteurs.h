#pragma once

#include <cmath>

// Two doubles at a time in an SSE2 register (baseline x86-64, no AVX needed):
// selection by mask, natural logarithm and exponential without a library call.
// Used by the engine's main loop, where a call would spill the envelope states.

#include <emmintrin.h>

#include <cstdint>

// Forces inlining where a call would cost more than the work.
#define CORVELLE_EN_LIGNE __attribute__ ((always_inline))

namespace corvelle::vec
{
using V = __m128d;

CORVELLE_EN_LIGNE inline V val (double x) noexcept
{
    return _mm_set1_pd (x);
}

// Lane by lane: si where the mask is set, sinon elsewhere.
inline V choisir (V masque, V si, V sinon) noexcept
{
    return _mm_or_pd (_mm_and_pd (masque, si), _mm_andnot_pd (masque, sinon));
}

inline V valeurAbsolue (V x) noexcept
{
    return _mm_andnot_pd (_mm_set1_pd (-0.0), x);
}

// Natural logarithm of two positive finite doubles, within one ulp of the exact
// value (+inf gives about 709.8). Zero, negative, subnormal and NaN inputs give
// meaningless finite values: callers mask them out.
// x = 2^k·m with m in [√2/2, √2); with f = m − 1 and s = f/(2 + f),
// ln m = 2·atanh s = f − f²/2 + s·(f²/2 + R(s²)), R a minimax fit.
CORVELLE_EN_LIGNE inline V logarithme (V x) noexcept
{
    // Shifting the bits by 1 − √2/2 of an octave puts the mantissa range at [√2/2, √2).
    const __m128i decalage = _mm_set1_epi64x (0x3ff0000000000000LL - 0x3fe6a09e00000000LL);
    const __m128i u = _mm_add_epi64 (_mm_castpd_si128 (x), decalage);
    const __m128i exposant = _mm_srli_epi64 (u, 52);
    const __m128i mantisse =
        _mm_add_epi64 (_mm_and_si128 (u, _mm_set1_epi64x (0x000fffffffffffffLL)), _mm_set1_epi64x (0x3fe6a09e00000000LL));
    // k as a double: 2^52 + biased exponent is exact in the bits, then unbiased.
    const V k = _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (exposant, _mm_set1_epi64x (0x4330000000000000LL))),
                            val (4503599627370496.0 + 1023.0));
    const V f = _mm_sub_pd (_mm_castsi128_pd (mantisse), val (1.0));

    const V s = _mm_div_pd (f, _mm_add_pd (val (2.0), f));
    const V z = _mm_mul_pd (s, s);
    const V w = _mm_mul_pd (z, z);
    const V pairs = _mm_mul_pd (w, _mm_add_pd (val (3.999999999940941908e-01),
                                               _mm_mul_pd (w, _mm_add_pd (val (2.222219843214978396e-01),
                                                                          _mm_mul_pd (w, val (1.531383769920937332e-01))))));
    const V impairs = _mm_mul_pd (
        z, _mm_add_pd (val (6.666666666666735130e-01),
                       _mm_mul_pd (w, _mm_add_pd (val (2.857142874366239149e-01),
                                                  _mm_mul_pd (w, _mm_add_pd (val (1.818357216161805012e-01),
                                                                             _mm_mul_pd (w, val (1.479819860511658591e-01))))))));
    const V R = _mm_add_pd (impairs, pairs);
    const V demiCarre = _mm_mul_pd (_mm_mul_pd (val (0.5), f), f);

    // ln 2 split so that k·ln2Haut is exact.
    const V ln2Haut = val (6.93147180369123816490e-01), ln2Bas = val (1.90821492927058770002e-10);
    const V interieur = _mm_add_pd (_mm_mul_pd (s, _mm_add_pd (demiCarre, R)), _mm_mul_pd (k, ln2Bas));
    return _mm_sub_pd (_mm_mul_pd (k, ln2Haut), _mm_sub_pd (_mm_sub_pd (demiCarre, interieur), f));
}

// The C library's logarithm of each lane (exactly rounded as the library does).
inline V logarithmeBibliotheque (V x) noexcept
{
    alignas (16) double t[2];
    _mm_store_pd (t, x);
    return _mm_set_pd (std::log (t[1]), std::log (t[0]));
}

// e^x for two doubles, relative error about 1e-15; x is limited to ±700.
// x = k·ln 2 + r with |r| <= ln2/2; e^r by its series to r^12; 2^k built in the
// exponent bits.
CORVELLE_EN_LIGNE inline V exponentielle (V x) noexcept
{
    x = _mm_min_pd (_mm_max_pd (x, val (-700.0)), val (700.0));
    // Adding 1.5·2^52 rounds to an integer and leaves it in the low bits.
    const V magique = val (6755399441055744.0);
    const V t = _mm_add_pd (_mm_mul_pd (x, val (1.4426950408889634)), magique);
    const V k = _mm_sub_pd (t, magique);
    const V r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (k, val (6.93147180369123816490e-01))),
                            _mm_mul_pd (k, val (1.90821492927058770002e-10)));

    // The series evaluated by pairs of terms (Estrin), for a short dependency chain.
    auto terme = [] (double a, double b, V r) CORVELLE_EN_LIGNE { return _mm_add_pd (val (a), _mm_mul_pd (val (b), r)); };
    const V r2 = _mm_mul_pd (r, r), r4 = _mm_mul_pd (r2, r2), r8 = _mm_mul_pd (r4, r4);
    const V a0 = terme (1.0, 1.0, r), a1 = terme (1.0 / 2, 1.0 / 6, r), a2 = terme (1.0 / 24, 1.0 / 120, r);
    const V a3 = terme (1.0 / 720, 1.0 / 5040, r), a4 = terme (1.0 / 40320, 1.0 / 362880, r);
    const V a5 = terme (1.0 / 3628800, 1.0 / 39916800, r), a6 = val (1.0 / 479001600);
    const V b0 = _mm_add_pd (a0, _mm_mul_pd (a1, r2)), b1 = _mm_add_pd (a2, _mm_mul_pd (a3, r2));
    const V b2 = _mm_add_pd (a4, _mm_mul_pd (a5, r2));
    const V d0 = _mm_add_pd (b0, _mm_mul_pd (b1, r4)), d1 = _mm_add_pd (b2, _mm_mul_pd (a6, r4));
    const V p = _mm_add_pd (d0, _mm_mul_pd (d1, r8));

    // Low 12 bits of t hold k; shifted into the exponent field and biased they give 2^k.
    const __m128i deuxK = _mm_add_epi64 (_mm_slli_epi64 (_mm_castpd_si128 (t), 52), _mm_set1_epi64x (1023LL << 52));
    return _mm_mul_pd (p, _mm_castsi128_pd (deuxK));
}
} // namespace corvelle::vec
