// The lanes give the same bits whatever carries them, on ordinary and special
// values (NaN, infinities, signed zeros, subnormals): the four-lane passes over
// Google Highway in every instruction set compiled in, against the baseline two
// lanes (SSE2 on x86-64, generic vectors elsewhere); and on x86-64, operation by
// operation, the generic vectors that other processors use against SSE2.

#include "Interne.h"
#include "QuatreVoies.h"
#include "Vecteurs.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace corvelle::essai
{
constexpr int OPERATIONS = 15;

// Operation k of the list on two lanes of a and b, into r.
template <class O> CORVELLE_EN_LIGNE inline void operation (int k, const double* a, const double* b, double* r) noexcept
{
    using W = typename O::V;
    const W x = O::charger (a), y = O::charger (b);
    W z;
    switch (k)
    {
        case 0:
            z = O::plus (x, y);
            break;
        case 1:
            z = O::fois (x, y);
            break;
        case 2:
            z = O::divise (x, y);
            break;
        case 3:
            z = O::mini (x, y);
            break;
        case 4:
            z = O::maxi (x, y);
            break;
        case 5:
            z = O::plusGrand (x, y);
            break;
        case 6:
            z = O::plusGrandOuEgal (x, y);
            break;
        case 7:
            z = O::plusPetitOuEgal (x, y);
            break;
        case 8:
            z = O::pasPlusGrand (x, y);
            break;
        case 9:
            z = vec::choisir<O> (O::plusGrand (x, y), O::moins (x, y), y);
            break;
        case 10:
            z = vec::valeurAbsolue<O> (x);
            break;
        case 11:
            z = vec::logarithme<O> (x);
            break;
        case 12:
            z = vec::exponentielle<O> (x);
            break;
        case 13:
            z = interne::CourbeDe<O> (y, 0.75, 4.0).cible (x, false);
            break;
        default:
            z = interne::GainDe<O> (3.0, 0.6) (x);
            break;
    }
    O::ranger (r, z);
}

// Every operation over pairs of values, then floats both ways: the bits of all
// the results, in order.
template <class O> CORVELLE_EN_LIGNE inline void toutes (const double* a, const double* b, size_t n, double* r) noexcept
{
    for (int k = 0; k < OPERATIONS; ++k)
        for (size_t i = 0; i + 2 <= n; i += 2, r += 2)
            operation<O> (k, a + i, b + i, r);
    const float f[2] = {0.1f, -3.5e-41f};
    O::ranger (r, O::flottants (f, 2));
    O::ranger (r + 2, O::flottants (f, 1));
    float g[2] = {};
    O::versFlottants (g, O::charger (a), 2);
    r[4] = g[0];
    r[5] = g[1];
}
} // namespace corvelle::essai

namespace
{
using namespace corvelle;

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

// Pairs (a, b) of every value with another, as two arrays.
struct Paires
{
    std::vector<double> a, b;
    Paires()
    {
        const auto v = valeurs();
        for (size_t i = 0; i + 1 < v.size(); ++i)
        {
            a.push_back (v[i]);
            b.push_back (v[v.size() - 1 - i]);
        }
        if (a.size() % 2 != 0)
        {
            a.pop_back();
            b.pop_back();
        }
    }
    size_t resultats() const { return (size_t)essai::OPERATIONS * a.size() + 6; }
};

// Where two lists of results first differ, as a message.
[[maybe_unused]] std::string ecart (const Paires& p, const std::vector<double>& attendu, const std::vector<double>& obtenu)
{
    for (size_t j = 0; j < attendu.size(); ++j)
        if (bitsDe (attendu[j]) != bitsDe (obtenu[j]))
        {
            const size_t n = p.a.size(), k = j / n, i = j % n;
            if (k >= (size_t)essai::OPERATIONS)
                return "floats, result " + std::to_string (j - essai::OPERATIONS * n);
            return "operation " + std::to_string (k) + " of " + std::to_string (p.a[i]) + ", " + std::to_string (p.b[i]) + ": " +
                   std::to_string (attendu[j]) + " against " + std::to_string (obtenu[j]);
        }
    return {};
}
} // namespace

// The four-lane passes of every instruction set compiled in and run here, on
// the special values too, against the baseline two lanes: the curve with the
// engine's logarithm, the detector in dB, and the output gain with its
// exponential, applied to float samples.
TEST (Vecteurs, JeuxCommeLaBase)
{
    const Paires p;
    const size_t n = p.a.size();
    const interne::CourbeV courbe (-18.0, 0.75, 4.0);
    const interne::GainDe<vec::Voies2> gain (3.0, 0.6);
    std::vector<double> cible (n), db (n);
    std::vector<float> sortie (n);
    for (size_t i = 0; i < n; i += 2)
    {
        vec::Voies2::ranger (cible.data() + i, courbe.cible (vec::Voies2::charger (p.a.data() + i), false));
        vec::Voies2::ranger (db.data() + i, interne::CourbeV::niveauDb (vec::Voies2::charger (p.a.data() + i), false));
        const vec::V g = gain (vec::Voies2::charger (p.b.data() + i));
        const float f[2] = {(float)p.a[i], (float)p.a[i + 1]};
        vec::Voies2::versFlottants (sortie.data() + i, vec::Voies2::fois (vec::Voies2::flottants (f, 2), g), 2);
    }

    int64_t jeux[8];
    const int nombre = interne::quatreVoies::jeux (jeux, 8);
    ASSERT_GT (nombre, 0);
    for (int j = 0; j < nombre; ++j)
    {
        ASSERT_TRUE (interne::quatreVoies::imposerJeu (jeux[j]));
        SCOPED_TRACE (hwy::TargetName (jeux[j]));
        std::vector<double> c = p.a, d = p.a;
        // An odd count: the last value goes through the padded copy.
        interne::quatreVoies::reductions (c.data(), (int)n - 1, -18.0, 0.75, 4.0, false);
        interne::quatreVoies::enDb (d.data(), (int)n - 1, false);
        std::vector<float> g (n), vide (n);
        for (size_t i = 0; i < n; ++i)
            g[i] = (float)p.a[i];
        interne::quatreVoies::appliquer (g.data(), nullptr, p.b.data(), (int)n - 1, 3.0, 0.6);
        for (size_t i = 0; i + 1 < n; ++i)
        {
            ASSERT_EQ (bitsDe (cible[i]), bitsDe (c[i])) << "curve of " << p.a[i];
            ASSERT_EQ (bitsDe (db[i]), bitsDe (d[i])) << "dB of " << p.a[i];
            ASSERT_EQ (0, std::memcmp (&sortie[i], &g[i], sizeof (float))) << "gain " << p.b[i] << " on " << (float)p.a[i];
        }
    }
    interne::quatreVoies::imposerJeu (0);
}

#if CORVELLE_SSE2
TEST (Vecteurs, VoiesGeneriquesCommeSse2)
{
    const Paires p;
    std::vector<double> attendu (p.resultats()), obtenu (p.resultats());
    essai::toutes<vec::Voies2> (p.a.data(), p.b.data(), p.a.size(), attendu.data());
    essai::toutes<vec::VoiesGeneriques<2>> (p.a.data(), p.b.data(), p.a.size(), obtenu.data());
    EXPECT_EQ ("", ecart (p, attendu, obtenu));
}
#endif
