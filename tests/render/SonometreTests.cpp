// The renderer's own loudness meter against libebur128, the reference:
// integrated loudness and loudness range within 0.05 LU of its exact mode
// (every block kept in a list), on signals that exercise the gates, at the four
// usual rates, mono and stereo, fed in uneven pieces. The true peak against a
// reference oversampled sixteen times by a long filter, computed here: within
// 0.1 dB of it, and at least as close to it as libebur128's.

#include "Sonometre.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace corvelle::test
{
namespace
{
    using Canaux = std::vector<std::vector<float>>;
    constexpr double PI = 3.14159265358979323846;

    // Pink noise (Paul Kellet's economical filter over white noise), seeded.
    std::vector<float> rose (size_t n, unsigned graine, float gain)
    {
        std::mt19937 generateur (graine);
        std::uniform_real_distribution<float> blanc (-1.0f, 1.0f);
        float b0 = 0, b1 = 0, b2 = 0;
        std::vector<float> x (n);
        for (auto& v : x)
        {
            const float w = blanc (generateur);
            b0 = 0.99765f * b0 + w * 0.0990460f;
            b1 = 0.96300f * b1 + w * 0.2965164f;
            b2 = 0.57000f * b2 + w * 1.0526913f;
            v = gain * (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
        }
        return x;
    }

    std::vector<float> sinus (size_t n, double fe, double f, double phase, float amplitude)
    {
        std::vector<float> x (n);
        for (size_t i = 0; i < n; ++i)
            x[i] = amplitude * (float)std::sin (2.0 * PI * f * (double)i / fe + phase);
        return x;
    }

    struct Reference
    {
        double integre, plage, creteVraie;
    };

    Reference libebur128 (const Canaux& x, double fe)
    {
        const auto canaux = (unsigned)x.size();
        auto* e = ebur128_init (canaux, (unsigned long)fe, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        std::vector<float> entrelace (x[0].size() * canaux);
        for (size_t i = 0; i < x[0].size(); ++i)
            for (size_t c = 0; c < canaux; ++c)
                entrelace[i * canaux + c] = x[c][i];
        ebur128_add_frames_float (e, entrelace.data(), x[0].size());
        Reference r{};
        ebur128_loudness_global (e, &r.integre);
        ebur128_loudness_range (e, &r.plage);
        for (unsigned c = 0; c < canaux; ++c)
        {
            double v = 0.0;
            ebur128_true_peak (e, c, &v);
            r.creteVraie = std::max (r.creteVraie, v);
        }
        ebur128_destroy (&e);
        return r;
    }

    // Fed in pieces of uneven length, as a file arrives.
    sonometre::Sonometre mesurer (const Canaux& x, double fe)
    {
        sonometre::Sonometre s ((int)x.size(), fe);
        const size_t n = x[0].size();
        for (size_t debut = 0, k = 0; debut < n; ++k)
        {
            const size_t longueur = std::min (n - debut, (size_t)(997 + 3301 * (k % 3)));
            const float* p[2] = {x[0].data() + debut, x.back().data() + debut};
            s.ajouter (p, (int)longueur);
            debut += longueur;
        }
        return s;
    }

    // Sixteen points a sample by a windowed sinc of 64 samples each side
    // (Kaiser, beta 12), the signal taken as silence outside: the largest magnitude.
    double creteReference (const Canaux& x)
    {
        constexpr int points = 16, demi = 64;
        auto i0 = [] (double v)
        {
            double s = 1.0, t = 1.0;
            for (int k = 1; k < 60; ++k)
            {
                t *= (v / (2.0 * k)) * (v / (2.0 * k));
                s += t;
            }
            return s;
        };
        std::vector<std::vector<double>> h (points, std::vector<double> (2 * demi));
        for (int p = 0; p < points; ++p)
            for (int t = 0; t < 2 * demi; ++t)
            {
                const double u = (double)(t - demi + 1) - (double)p / points;
                const double r = u / demi;
                const double sinc = std::fabs (u) < 1e-12 ? 1.0 : std::sin (PI * u) / (PI * u);
                h[(size_t)p][(size_t)t] = sinc * i0 (12.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0 (12.0);
            }
        double crete = 0.0;
        for (const auto& canal : x)
        {
            const auto n = (long)canal.size();
            for (long g = -demi; g < n + demi; ++g)
                for (int p = 0; p < points; ++p)
                {
                    double y = 0.0;
                    for (int t = 0; t < 2 * demi; ++t)
                    {
                        const long j = g - demi + 1 + t;
                        if (j >= 0 && j < n)
                            y += h[(size_t)p][(size_t)t] * canal[(size_t)j];
                    }
                    crete = std::max (crete, std::fabs (y));
                }
        }
        return crete;
    }

    // Raised-cosine fades of 2 ms (a quarter of a shorter signal) at both ends:
    // a signal cut off abruptly has no single true peak, its overshoot depends
    // on the length of the interpolation filter.
    Canaux adouci (Canaux x, double fe)
    {
        for (auto& canal : x)
        {
            const size_t n = canal.size(), fondu = std::min (n / 4, (size_t)(0.002 * fe));
            for (size_t i = 0; i < fondu; ++i)
            {
                const auto g = (float)(0.5 - 0.5 * std::cos (PI * ((double)i + 0.5) / (double)fondu));
                canal[i] *= g;
                canal[n - 1 - i] *= g;
            }
        }
        return x;
    }

    double db (double v)
    {
        return v > 0.0 ? 20.0 * std::log10 (v) : -1000.0;
    }

    const double FREQUENCES[] = {44100.0, 48000.0, 96000.0, 192000.0};
} // namespace

TEST (Sonometre, loudnessAndRangeAgreeWithLibebur128)
{
    struct Cas
    {
        std::string nom;
        std::function<Canaux (double fe)> signal;
    };
    const std::vector<Cas> cas = {
        {"pink noise, stereo, 20 s",
         [] (double fe) {
             return Canaux{rose ((size_t)(20 * fe), 1, 0.5f), rose ((size_t)(20 * fe), 2, 0.5f)};
         }},
        {"pink noise, mono, 12 s", [] (double fe) { return Canaux{rose ((size_t)(12 * fe), 3, 0.3f)}; }},
        // Loud, quiet and silent stretches: both gates and the range's percentiles at work.
        {"steps -10, -25, silence, -40 dBFS",
         [] (double fe)
         {
             const auto n = (size_t)(8 * fe);
             Canaux x (2);
             for (auto& c : x)
                 for (float gain : {0.316f, 0.056f, 0.0f, 0.01f})
                 {
                     const auto morceau = sinus (n, fe, 997.0, 0.3, gain);
                     c.insert (c.end(), morceau.begin(), morceau.end());
                 }
             return x;
         }},
        {"0.45 s sine, one block", [] (double fe) { return Canaux{sinus ((size_t)(0.45 * fe), fe, 440.0, 0.0, 0.5f)}; }},
        {"0.3 s sine, no block", [] (double fe) { return Canaux{sinus ((size_t)(0.3 * fe), fe, 440.0, 0.0, 0.5f)}; }},
        {"silence", [] (double fe) { return Canaux (2, std::vector<float> ((size_t)(5 * fe), 0.0f)); }},
    };
    for (const double fe : FREQUENCES)
        for (const auto& c : cas)
        {
            SCOPED_TRACE (c.nom + " at " + std::to_string ((int)fe) + " Hz");
            const auto x = c.signal (fe);
            const auto attendu = libebur128 (x, fe);
            const auto s = mesurer (x, fe);
            if (std::isfinite (attendu.integre))
                EXPECT_NEAR (s.integreLufs(), attendu.integre, 0.05);
            else
                EXPECT_EQ (s.integreLufs(), attendu.integre);
            EXPECT_NEAR (s.plageLu(), attendu.plage, 0.05);
        }
}

TEST (Sonometre, truePeakFollowsAHeavilyOversampledReference)
{
    struct Cas
    {
        std::string nom;
        std::function<Canaux (double fe)> signal;
    };
    std::vector<Cas> cas = {
        {"pink noise, stereo",
         [] (double fe) {
             return Canaux{rose ((size_t)(0.1 * fe), 4, 1.5f), rose ((size_t)(0.1 * fe), 5, 1.5f)};
         }},
        {"pink noise, mono", [] (double fe) { return Canaux{rose ((size_t)(0.1 * fe), 6, 1.0f)}; }},
        {"silence", [] (double fe) { return Canaux (2, std::vector<float> ((size_t)(0.05 * fe), 0.0f)); }},
        {"24 samples",
         [] (double) {
             return Canaux{rose (24, 7, 2.0f), rose (24, 8, 2.0f)};
         }},
        {"1 sample", [] (double) { return Canaux{{0.5f}}; }},
        {"997 Hz sine, stereo", [] (double fe) { return Canaux (2, sinus ((size_t)(0.05 * fe), fe, 997.0, 0.2, 0.9f)); }},
    };
    // A sine at a quarter of the rate: its peaks fall between the samples,
    // anywhere from on a sample to halfway between two.
    for (const double phase : {0.0, 0.1, 0.25, 0.4, 0.5})
        cas.push_back ({"sine at fs/4, phase " + std::to_string (phase) + " pi/2", [phase] (double fe)
                        { return Canaux{sinus ((size_t)(0.02 * fe), fe, fe / 4.0, phase * PI / 2.0, 0.8f)}; }});

    for (const double fe : FREQUENCES)
        for (const auto& c : cas)
        {
            SCOPED_TRACE (c.nom + " at " + std::to_string ((int)fe) + " Hz");
            const auto x = adouci (c.signal (fe), fe);
            const double reference = db (creteReference (x));
            const double nous = db (mesurer (x, fe).creteVraie());
            const double eux = db (libebur128 (x, fe).creteVraie);
            EXPECT_NEAR (nous, reference, 0.1);
            // As close as libebur128, to within a hundredth of a decibel.
            EXPECT_LE (std::fabs (nous - reference), std::fabs (eux - reference) + 0.01)
                << "ours " << nous << " dB, libebur128 " << eux << " dB, reference " << reference << " dB";
        }
}
} // namespace corvelle::test
