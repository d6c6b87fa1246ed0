// Every instruction set gives the same bits as the baseline, on ordinary and
// special values (NaN, infinities, signed zeros, subnormals): each entry point
// of the four-lane units (QuatreVoies.h) in every set compiled in that this
// processor runs, against the baseline's unit (Highway's portable one-lane code
// on x86-64), which every processor runs.

#include "QuatreVoies.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace corvelle::interne;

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

// Everything one set computes from the values: a list of bit patterns.
struct Resultats
{
    std::vector<uint64_t> bits;
    template <class T> void ajouter (const T* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            uint64_t b = 0;
            std::memcpy (&b, p + i, sizeof (T));
            bits.push_back (b);
        }
    }
    void ajouter (const quatreVoies::Enveloppes& e)
    {
        const double d[5] = {e.gp, e.gs, e.ga, e.go, e.crete};
        ajouter (d, 5);
    }
};

// The values as detector levels in dB, and the simulator's replay of those; as
// the side-chain filter's output (left
// and right) with the samples as floats, through the whole pass from there; the
// floats through the whole pass without the filter and their peak. One and two
// channels, AUTO release and a fixed one; an odd count, so that the last values
// go through the padded group.
Resultats calculer (const std::vector<double>& a, const std::vector<double>& b)
{
    Resultats r;
    const int n = (int)a.size() - 1;
    std::vector<double> db = a;
    quatreVoies::enDb (db.data(), n);
    r.ajouter (db.data(), (size_t)n);

    // The simulator's replay over those levels in dB (both passes: n values, so
    // n / 2 each): four thresholds, then two, in blocks of 7, AUTO release then
    // a fixed one.
    const double seuils[4] = {-30.0, -12.5, 0.0, 6.0};
    const int longueur = n / 2, blocs = (longueur + 6) / 7;
    for (int k = 0; k < 4; ++k)
    {
        std::vector<float> lues[4];
        float* sorties[4]{};
        for (int l = 0; l < (k < 2 ? 4 : 2); ++l)
        {
            lues[l].resize ((size_t)blocs);
            sorties[l] = lues[l].data();
        }
        quatreVoies::rejouer (db.data(), longueur, 7, seuils, 0.75, 4.0, 0.9, 0.5, 0.99, 0.999, k % 2 == 0, sorties);
        for (const auto& l : lues)
            r.ajouter (l.data(), l.size());
    }

    for (int k = 0; k < 4; ++k)
    {
        const bool stereo = k % 2 == 0, autoRelease = k < 2;
        const quatreVoies::Passe p{-18.0, 0.75, 4.0, 3.0, 0.6, 0.9, 0.5, 0.99, 0.999, autoRelease, true};
        std::vector<float> g (a.begin(), a.end()), d (b.begin(), b.end());
        quatreVoies::Enveloppes env{0.0, 0.0, 0.0, 0.0};
        quatreVoies::passeFiltree (a.data(), stereo ? b.data() : nullptr, g.data(), stereo ? d.data() : nullptr, n, p, env);
        r.ajouter (g.data(), (size_t)n);
        r.ajouter (d.data(), (size_t)n);
        r.ajouter (env);

        std::vector<float> g2 (a.begin(), a.end()), d2 (b.begin(), b.end());
        quatreVoies::Enveloppes env2{1.0, 2.0, 3.0, 4.0};
        quatreVoies::passe (g2.data(), stereo ? d2.data() : nullptr, n, p, env2);
        r.ajouter (g2.data(), (size_t)n);
        r.ajouter (d2.data(), (size_t)n);
        r.ajouter (env2);

        std::vector<float> g3 (a.begin(), a.end()), d3 (b.begin(), b.end());
        const double c = quatreVoies::crete (g3.data(), stereo ? d3.data() : nullptr, n);
        r.ajouter (&c, 1);
    }
    return r;
}
} // namespace

TEST (Vecteurs, JeuxCommeLaBase)
{
    const std::vector<double> a = valeurs();
    const std::vector<double> b (a.rbegin(), a.rend());
    int64_t jeux[8];
    const int nombre = quatreVoies::jeux (jeux, 8);
    ASSERT_GT (nombre, 0);
    ASSERT_TRUE (quatreVoies::imposerJeu (jeux[nombre - 1]));
    const Resultats base = calculer (a, b);
    for (int j = 0; j < nombre - 1; ++j)
    {
        ASSERT_TRUE (quatreVoies::imposerJeu (jeux[j]));
        const Resultats r = calculer (a, b);
        ASSERT_EQ (base.bits.size(), r.bits.size());
        size_t i = 0;
        while (i < r.bits.size() && r.bits[i] == base.bits[i])
            ++i;
        EXPECT_EQ (i, r.bits.size()) << hwy::TargetName (jeux[j]) << " differs from " << hwy::TargetName (jeux[nombre - 1])
                                     << " at result " << i;
    }
    quatreVoies::imposerJeu (0);
}
