#pragma once

// The engine's arithmetic over a set of lane operations O (VoiesHighway-inl.h:
// Google Highway's registers of one, two, four or eight doubles in the
// instruction set being compiled). The logarithm and the exponential are
// written once, so that every width computes the same doubles lane by lane, on
// every processor: each operation rounds as the scalar operation does, and the
// engine is built without contraction of a·b + c into fused multiply-adds
// (-ffp-contract=off). Used by the engine's loops, where a library call would
// spill the envelope states.
//
// Nothing here names a standard-library inline function: these templates are
// compiled into each instruction set's unit (QuatreVoies.cpp), whose copies of
// such a function would share one name with every other unit's.

#include <cmath>

// Forces inlining where a call would cost more than the work.
#define CORVELLE_EN_LIGNE __attribute__ ((always_inline))

namespace corvelle::vec
{
// Lane by lane: si where the mask (all ones or all zeros in each lane, as the
// comparisons give) is set, sinon elsewhere.
template <class O>
CORVELLE_EN_LIGNE inline typename O::V choisir (typename O::V masque, typename O::V si, typename O::V sinon) noexcept
{
    return O::choix (masque, si, sinon);
}

template <class O> CORVELLE_EN_LIGNE inline typename O::V valeurAbsolue (typename O::V x) noexcept
{
    return O::etNon (O::val (-0.0), x);
}

// Natural logarithm of positive finite doubles, within one ulp of the exact value
// (+inf gives about 709.8). Zero, negative, subnormal and NaN inputs give
// meaningless finite values: callers mask them out.
// x = 2^k·m with m in [√2/2, √2); with f = m − 1 and s = f/(2 + f),
// ln m = 2·atanh s = f − f²/2 + s·(f²/2 + R(s²)), R a minimax fit.
template <class O> CORVELLE_EN_LIGNE inline typename O::V logarithme (typename O::V x) noexcept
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
template <class O> CORVELLE_EN_LIGNE inline typename O::V logarithmeBibliotheque (typename O::V x) noexcept
{
    double t[O::N];
    O::ranger (t, x);
    for (double& v : t)
        v = std::log (v);
    return O::charger (t);
}

// The C library's exponential of each lane.
template <class O> CORVELLE_EN_LIGNE inline typename O::V exponentielleBibliotheque (typename O::V x) noexcept
{
    double t[O::N];
    O::ranger (t, x);
    for (double& v : t)
        v = std::exp (v);
    return O::charger (t);
}

// e^x, relative error about 1e-15; x is limited to ±700.
// x = k·ln 2 + r with |r| <= ln2/2; e^r by its series to r^12; 2^k built in the
// exponent bits.
template <class O> CORVELLE_EN_LIGNE inline typename O::V exponentielle (typename O::V x) noexcept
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
