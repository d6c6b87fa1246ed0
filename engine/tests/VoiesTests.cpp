// The generic lanes that other processors use give the bits of the x86 lanes,
// operation by operation, on ordinary and special values (NaN, infinities, signed
// zeros, subnormals): on x86-64 both exist and are compared here; on other
// processors the digest test holds the whole engine to the x86 samples.

#include "Interne.h"
#include "Vecteurs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if CORVELLE_SSE2
namespace
{
using namespace corvelle;
using Sse = vec::Voies2;
using Gen = vec::VoiesGeneriques<2>;

std::vector<double> valeurs()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0,      -0.0,   1.0,     -1.0, inf,   -inf,  std::numeric_limits<double>::quiet_NaN(),
                             4.9e-324, 1e-310, -1e-310, 1e-3, 0.001, 700.0, -700.0,
                             1e300,    -1e300, 20.0,    -60.0};
    std::mt19937_64 gen (5);
    std::uniform_real_distribution<double> u (-9.0, 3.0);
    for (int i = 0; i < 20000; ++i)
        v.push_back ((i % 2 ? -1.0 : 1.0) * std::pow (10.0, u (gen)));
    return v;
}

uint64_t bitsDe (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, 8);
    return b;
}

// Runs f on both lane sets over every pair of values and compares the bits.
template <class F> void memesBits (const char* nom, F&& f)
{
    const auto v = valeurs();
    for (size_t i = 0; i + 1 < v.size(); ++i)
    {
        const double a[2] = {v[i], v[i + 1]}, b[2] = {v[v.size() - 1 - i], v[(i * 7) % v.size()]};
        double rs[2], rg[2];
        Sse::ranger (rs, f (Sse{}, Sse::charger (a), Sse::charger (b)));
        Gen::ranger (rg, f (Gen{}, Gen::charger (a), Gen::charger (b)));
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ (bitsDe (rs[k]), bitsDe (rg[k])) << nom << " of " << a[k] << ", " << b[k];
    }
}
} // namespace

TEST (Vecteurs, VoiesGeneriquesCommeSse2)
{
    memesBits ("+", [] (auto o, auto a, auto b) { return decltype (o)::plus (a, b); });
    memesBits ("*", [] (auto o, auto a, auto b) { return decltype (o)::fois (a, b); });
    memesBits ("/", [] (auto o, auto a, auto b) { return decltype (o)::divise (a, b); });
    memesBits ("min", [] (auto o, auto a, auto b) { return decltype (o)::mini (a, b); });
    memesBits ("max", [] (auto o, auto a, auto b) { return decltype (o)::maxi (a, b); });
    memesBits (">", [] (auto o, auto a, auto b) { return decltype (o)::plusGrand (a, b); });
    memesBits (">=", [] (auto o, auto a, auto b) { return decltype (o)::plusGrandOuEgal (a, b); });
    memesBits ("<=", [] (auto o, auto a, auto b) { return decltype (o)::plusPetitOuEgal (a, b); });
    memesBits ("not >", [] (auto o, auto a, auto b) { return decltype (o)::pasPlusGrand (a, b); });
    memesBits ("choice",
               [] (auto o, auto a, auto b)
               {
                   using O = decltype (o);
                   return vec::choisir<O> (O::plusGrand (a, b), O::moins (a, b), b);
               });
    memesBits ("abs", [] (auto o, auto a, auto) { return vec::valeurAbsolue<decltype (o)> (a); });
    memesBits ("ln", [] (auto o, auto a, auto) { return vec::logarithme<decltype (o)> (a); });
    memesBits ("exp", [] (auto o, auto a, auto) { return vec::exponentielle<decltype (o)> (a); });
    memesBits ("curve", [] (auto o, auto a, auto b) { return interne::CourbeDe<decltype (o)> (b, 0.75, 4.0).cible (a, false); });
    memesBits ("gain", [] (auto o, auto a, auto) { return interne::GainDe<decltype (o)> (3.0, 0.6) (a); });

    // The first lane alone, and floats both ways.
    const float f[2] = {0.1f, -3.5e-41f};
    double rs[2], rg[2];
    Sse::ranger (rs, Sse::flottants (f, 2));
    Gen::ranger (rg, Gen::flottants (f, 2));
    EXPECT_EQ (0, std::memcmp (rs, rg, sizeof rs));
    Sse::ranger (rs, Sse::bas (f[0]));
    Gen::ranger (rg, Gen::bas (f[0]));
    EXPECT_EQ (0, std::memcmp (rs, rg, sizeof rs));
    const double d[2] = {0.1, 1e-40};
    float fs[2], fg[2];
    Sse::versFlottants (fs, Sse::charger (d), 2);
    Gen::versFlottants (fg, Gen::charger (d), 2);
    EXPECT_EQ (0, std::memcmp (fs, fg, sizeof fs));
}
#endif
