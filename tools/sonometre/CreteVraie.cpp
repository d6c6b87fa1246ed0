#include "CreteVraie.h"

#include "Variantes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvelle::sonometre
{
namespace
{
    constexpr int F = CreteVraie::FACTEUR;
    constexpr int K = CreteVraie::DEMI;
    constexpr int TAPS = 2 * K;

    // A refined peak exceeds the oversampled point it starts from by less than
    // this (a sine at 0.45 of the sample rate, four points a sample: 7 %).
    constexpr float MARGE = 1.1f;

    double besselI0 (double x)
    {
        double somme = 1.0, terme = 1.0;
        for (int k = 1; k < 50; ++k)
        {
            terme *= (x / (2.0 * k)) * (x / (2.0 * k));
            somme += terme;
        }
        return somme;
    }

    using Filtres = std::array<std::array<float, TAPS>, F>;

    // Windowed sinc at offsets t - K + 1 - p/F from the point, Kaiser window
    // (beta 7: side lobes near -70 dB) over +-K samples; each phase sums to 1,
    // so that a constant is interpolated exactly.
    Filtres calculerFiltres()
    {
        constexpr double beta = 7.0;
        constexpr double pi = 3.14159265358979323846;
        Filtres f{};
        for (int p = 1; p < F; ++p)
        {
            std::array<double, TAPS> h{};
            double somme = 0.0;
            for (int t = 0; t < TAPS; ++t)
            {
                const double x = (double)(t - K + 1) - (double)p / F;
                const double sinc = std::sin (pi * x) / (pi * x);
                const double r = x / K;
                h[(size_t)t] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
                somme += h[(size_t)t];
            }
            for (int t = 0; t < TAPS; ++t)
                f[(size_t)p][(size_t)t] = (float)(h[(size_t)t] / somme);
        }
        return f;
    }

    const Filtres& filtres()
    {
        static const Filtres f = calculerFiltres();
        return f;
    }

    // The F - 1 points after each of the samples x[K - 1 + i], i in [0, n):
    // y[p - 1][i] is the sum over t of c[p][t] * x[i + t]. w[i] is the largest
    // magnitude of the sample and its points. Returns the largest w. x, y and
    // w are read and written up to n rounded up to 16.
    // Eight floats as one value (GCC's and clang's vector extension): one
    // register with AVX, two with SSE or NEON.
    typedef float Huit __attribute__ ((vector_size (32)));

    // Loads, stores, magnitude and maximum of eight floats, written in place:
    // a function returning a vector would change its calling convention
    // between the variants.
#define CORVELLE_CHARGER(v, p) std::memcpy (&(v), (p), sizeof (Huit))
#define CORVELLE_RANGER(p, v) std::memcpy ((p), &(v), sizeof (Huit))
#define CORVELLE_ABS(v) ((v) < 0.0f ? -(v) : (v))
#define CORVELLE_MAX(a, b) ((a) > (b) ? (a) : (b))

    CORVELLE_VARIANTES float interpoler (const float* x, const Filtres& c, float* y1, float* y2, float* y3, float* w, int n)
    {
        // Sixteen points at a time, their sums held in registers through the taps.
        const float* c1 = c[1].data();
        const float* c2 = c[2].data();
        const float* c3 = c[3].data();
        Huit maxima{};
        for (int i0 = 0; i0 < n; i0 += 16)
        {
            Huit s1a{}, s1b{}, s2a{}, s2b{}, s3a{}, s3b{};
            for (int t = 0; t < TAPS; ++t)
            {
                Huit xa, xb;
                CORVELLE_CHARGER (xa, x + i0 + t);
                CORVELLE_CHARGER (xb, x + i0 + t + 8);
                s1a += c1[t] * xa;
                s1b += c1[t] * xb;
                s2a += c2[t] * xa;
                s2b += c2[t] * xb;
                s3a += c3[t] * xa;
                s3b += c3[t] * xb;
            }
            CORVELLE_RANGER (y1 + i0, s1a);
            CORVELLE_RANGER (y1 + i0 + 8, s1b);
            CORVELLE_RANGER (y2 + i0, s2a);
            CORVELLE_RANGER (y2 + i0 + 8, s2b);
            CORVELLE_RANGER (y3 + i0, s3a);
            CORVELLE_RANGER (y3 + i0 + 8, s3b);
            Huit xa, xb;
            CORVELLE_CHARGER (xa, x + i0 + K - 1);
            CORVELLE_CHARGER (xb, x + i0 + K + 7);
            const Huit ma1 = CORVELLE_MAX (CORVELLE_ABS (xa), CORVELLE_ABS (s1a));
            const Huit ma2 = CORVELLE_MAX (CORVELLE_ABS (s2a), CORVELLE_ABS (s3a));
            const Huit mb1 = CORVELLE_MAX (CORVELLE_ABS (xb), CORVELLE_ABS (s1b));
            const Huit mb2 = CORVELLE_MAX (CORVELLE_ABS (s2b), CORVELLE_ABS (s3b));
            Huit pa = CORVELLE_MAX (ma1, ma2), pb = CORVELLE_MAX (mb1, mb2);
            // The points past n are garbage: left out.
            if (i0 + 16 > n)
                for (int l = 0; l < 16; ++l)
                    if (i0 + l >= n)
                    {
                        if (l < 8)
                            pa[l] = 0.0f;
                        else
                            pb[l - 8] = 0.0f;
                    }
            CORVELLE_RANGER (w + i0, pa);
            CORVELLE_RANGER (w + i0 + 8, pb);
            const Huit p = CORVELLE_MAX (pa, pb);
            maxima = CORVELLE_MAX (maxima, p);
        }
        float m = 0.0f;
        for (int l = 0; l < 8; ++l)
            m = std::max (m, maxima[l]);
        return m;
    }
    static_assert (F == 4, "interpoler computes three phases besides the sample");
} // namespace

CreteVraie::CreteVraie (int canaux)
    : voies ((size_t)canaux)
    , points ((size_t)(F * MORCEAU))
{
    for (auto& v : voies)
        v.tampon.assign ((size_t)(HISTOIRE + MORCEAU), 0.0f);
}

void CreteVraie::traiter (Canal& canal, int n)
{
    const float* x = canal.tampon.data();
    float* y1 = points.data();
    float* y2 = y1 + MORCEAU;
    float* y3 = y2 + MORCEAU;
    float* w = y3 + MORCEAU;
    const float m = interpoler (x, filtres(), y1, y2, y3, w, n);

    // The oversampled magnitudes in order: the last two of the previous piece,
    // then each sample followed by its F - 1 points.
    const float* phases[F] = {x + K - 1, y1, y2, y3};
    const auto z = [&] (int k)
    {
        if (k < 2)
            return canal.precedents[(size_t)k];
        k -= 2;
        return std::fabs (phases[k % F][k / F]);
    };
    // Each local maximum near enough the largest so far is refined by the
    // vertex of the parabola through it and its neighbours; the last point
    // waits for the next piece, which brings its right neighbour.
    double crete = std::max (canal.crete, (double)m);
    const int total = F * n + 2;
    const auto raffiner = [&] (int k)
    {
        const float a = z (k - 1), b = z (k), c = z (k + 1);
        if (b * MARGE <= crete || b < a || b < c)
            return;
        const double den = (double)a - 2.0 * b + c;
        if (den < 0.0)
            crete = std::max (crete, b - 0.125 * ((double)a - c) * ((double)a - c) / den);
    };
    if (m * MARGE > canal.crete)
    {
        raffiner (1);
        for (int i = 0; i < n; ++i)
            if (w[i] * MARGE > crete)
                for (int p = 0; p < F; ++p)
                    if (const int k = 2 + F * i + p; k + 1 < total)
                        raffiner (k);
    }
    canal.crete = crete;
    canal.precedents = {z (total - 2), z (total - 1)};
    // The last HISTOIRE samples are the next piece's history.
    std::copy (canal.tampon.begin() + n, canal.tampon.begin() + n + HISTOIRE, canal.tampon.begin());
}

void CreteVraie::ajouter (const float* const* canaux, int n)
{
    for (int debut = 0; debut < n; debut += MORCEAU)
    {
        const int longueur = std::min (MORCEAU, n - debut);
        for (size_t c = 0; c < voies.size(); ++c)
        {
            std::copy (canaux[c] + debut, canaux[c] + debut + longueur, voies[c].tampon.begin() + HISTOIRE);
            traiter (voies[c], longueur);
        }
    }
}

double CreteVraie::crete() const
{
    // The points that the last samples still reach, with silence after them,
    // on a copy: the stream may go on.
    CreteVraie suite (*this);
    double m = 0.0;
    for (auto& v : suite.voies)
    {
        std::fill (v.tampon.begin() + HISTOIRE, v.tampon.begin() + HISTOIRE + HISTOIRE + 1, 0.0f);
        suite.traiter (v, HISTOIRE + 1);
        m = std::max (m, v.crete);
    }
    return m;
}
} // namespace corvelle::sonometre
