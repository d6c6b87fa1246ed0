#include "Sonometre.h"

#include "Variantes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelle::sonometre
{
namespace
{
    constexpr double PI = 3.14159265358979323846;
    constexpr int BINS_PAR_LU = 200;
    constexpr double LUFS_MIN = -70.0, LUFS_MAX = 30.0;
    constexpr int NB_BINS = (int)((LUFS_MAX - LUFS_MIN) * BINS_PAR_LU);

    // -70 LUFS as an energy: blocks below it are left out.
    const double PORTE_ABSOLUE = std::pow (10.0, (LUFS_MIN + 0.691) / 10.0);

    constexpr int SEGMENTS_BLOC = 4;       // 400 ms
    constexpr int SEGMENTS_COURT = 30;     // 3 s
    constexpr int PAS_COURT = 10;          // a 3 s block every second
    constexpr double PORTE_RELATIVE = 0.1; // -10 LU
    constexpr double PORTE_PLAGE = 0.01;   // -20 LU
    constexpr double ANNULE = 1.0e-30;     // filter state below this is zero (no subnormals in silence)

    // Two doubles as one value (GCC's and clang's vector extension): the two
    // channels side by side in one register.
    typedef double Deux __attribute__ ((vector_size (16)));

    // One run of the K-weighting over two channels together, returning the sum
    // of the squares of the weighted samples of both.
    CORVELLE_VARIANTES double filtrerDeux (const float* gauche, const float* droite, int n, const double* b, const double* a,
                                           double* etatG, double* etatD)
    {
        Deux v1 = {etatG[0], etatD[0]}, v2 = {etatG[1], etatD[1]}, v3 = {etatG[2], etatD[2]}, v4 = {etatG[3], etatD[3]};
        Deux somme = {0.0, 0.0};
        for (int i = 0; i < n; ++i)
        {
            const Deux x = {(double)gauche[i], (double)droite[i]};
            // Direct form II, the oldest terms first: the newest value waits
            // for one multiply-add only, the one before it for two.
            const Deux v0 = (((x - a[4] * v4 - a[3] * v3) - a[2] * v2) - a[1] * v1);
            const Deux y = b[0] * v0 + b[1] * v1 + b[2] * v2 + b[3] * v3 + b[4] * v4;
            somme += y * y;
            v4 = v3;
            v3 = v2;
            v2 = v1;
            v1 = v0;
        }
        const auto net = [] (double v) { return std::fabs (v) < ANNULE ? 0.0 : v; };
        etatG[0] = net (v1[0]), etatG[1] = net (v2[0]), etatG[2] = net (v3[0]), etatG[3] = net (v4[0]);
        etatD[0] = net (v1[1]), etatD[1] = net (v2[1]), etatD[2] = net (v3[1]), etatD[3] = net (v4[1]);
        return somme[0] + somme[1];
    }
} // namespace

double versLufs (double energie)
{
    return energie > 0.0 ? 10.0 * std::log10 (energie) - 0.691 : -std::numeric_limits<double>::infinity();
}

Histogramme::Histogramme()
    : nombres ((size_t)NB_BINS, 0)
    , sommes ((size_t)NB_BINS, 0.0)
{
}

int Histogramme::indice (double energie)
{
    const double position = (versLufs (energie) - LUFS_MIN) * BINS_PAR_LU;
    if (! (position > 0.0)) // NaN included
        return 0;
    return (int)std::min ((double)(NB_BINS - 1), std::floor (position));
}

void Histogramme::ajouter (double energie)
{
    if (! (energie >= PORTE_ABSOLUE) || ! std::isfinite (energie))
        return;
    const auto i = (size_t)indice (energie);
    ++nombres[i];
    sommes[i] += energie;
}

double Histogramme::moyenneDepuis (double seuil, std::uint64_t& nombre) const
{
    double somme = 0.0;
    nombre = 0;
    const int debut = indice (seuil);
    for (int i = debut; i < NB_BINS; ++i)
    {
        const auto n = nombres[(size_t)i];
        // The bin the threshold falls in counts when its blocks are above it on average.
        if (n == 0 || (i == debut && sommes[(size_t)i] < seuil * (double)n))
            continue;
        nombre += n;
        somme += sommes[(size_t)i];
    }
    return nombre > 0 ? somme / (double)nombre : 0.0;
}

double Histogramme::rang (double seuil, std::uint64_t k) const
{
    const int debut = indice (seuil);
    std::uint64_t vus = 0;
    for (int i = debut; i < NB_BINS; ++i)
    {
        const auto n = nombres[(size_t)i];
        if (n == 0 || (i == debut && sommes[(size_t)i] < seuil * (double)n))
            continue;
        vus += n;
        if (vus > k)
            return sommes[(size_t)i] / (double)n;
    }
    return 0.0;
}

Sonometre::Sonometre (int canaux, double frequence)
    : nbCanaux (std::clamp (canaux, 1, 2))
    , tramesSegment ((std::int64_t)std::llround (frequence + 5.0) / 10)
    , crete (nbCanaux)
{
    // The K-weighting: a high shelf of +4 dB around 1.7 kHz and a high-pass
    // around 38 Hz, by the bilinear transform at this rate, as one fourth-order filter.
    double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan (PI * f0 / frequence);
    const double vh = std::pow (10.0, g / 20.0), vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    const double pb[3] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0};
    const double pa[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan (PI * f0 / frequence);
    const double rb[3] = {1.0, -2.0, 1.0};
    const double ra[3] = {1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k), (1.0 - k / q + k * k) / (1.0 + k / q + k * k)};
    b = {pb[0] * rb[0], pb[0] * rb[1] + pb[1] * rb[0], pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0],
         pb[1] * rb[2] + pb[2] * rb[1], pb[2] * rb[2]};
    a = {pa[0] * ra[0], pa[0] * ra[1] + pa[1] * ra[0], pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0],
         pa[1] * ra[2] + pa[2] * ra[1], pa[2] * ra[2]};
}

void Sonometre::ajouter (const float* const* canaux, int n)
{
    crete.ajouter (canaux, n);
    for (int fait = 0; fait < n;)
    {
        const int longueur = (int)std::min<std::int64_t> (n - fait, tramesSegment - dansSegment);
        // A single channel runs as both, on the same samples: each half of the sum is its own.
        const double somme = filtrerDeux (canaux[0] + fait, canaux[nbCanaux - 1] + fait, longueur, b.data(), a.data(),
                                          etats[0].data(), etats[1].data());
        sommeSegment += nbCanaux == 2 ? somme : 0.5 * somme;
        fait += longueur;
        dansSegment += longueur;
        if (dansSegment == tramesSegment)
            finirSegment();
    }
}

void Sonometre::finirSegment()
{
    segments[(size_t)(nbSegments % SEGMENTS_COURT)] = sommeSegment;
    ++nbSegments;
    sommeSegment = 0.0;
    dansSegment = 0;
    const auto somme = [this] (int derniers)
    {
        double s = 0.0;
        for (int i = 1; i <= derniers; ++i)
            s += segments[(size_t)((nbSegments - i) % SEGMENTS_COURT)];
        return s / (double)(derniers * tramesSegment);
    };
    if (nbSegments >= SEGMENTS_BLOC)
        blocs.ajouter (somme (SEGMENTS_BLOC));
    if (nbSegments >= SEGMENTS_COURT && (nbSegments - SEGMENTS_COURT) % PAS_COURT == 0)
        blocsCourts.ajouter (somme (SEGMENTS_COURT));
}

double Sonometre::integreLufs() const
{
    std::uint64_t nombre = 0;
    const double moyenne = blocs.moyenneDepuis (PORTE_ABSOLUE, nombre);
    if (nombre == 0)
        return -std::numeric_limits<double>::infinity();
    const double portee = blocs.moyenneDepuis (moyenne * PORTE_RELATIVE, nombre);
    return nombre > 0 ? versLufs (portee) : -std::numeric_limits<double>::infinity();
}

double Sonometre::plageLu() const
{
    std::uint64_t nombre = 0;
    const double moyenne = blocsCourts.moyenneDepuis (PORTE_ABSOLUE, nombre);
    if (nombre == 0)
        return 0.0;
    const double seuil = moyenne * PORTE_PLAGE;
    blocsCourts.moyenneDepuis (seuil, nombre);
    if (nombre == 0)
        return 0.0;
    const auto bas = (std::uint64_t) ((double)(nombre - 1) * 0.1 + 0.5);
    const auto haut = (std::uint64_t) ((double)(nombre - 1) * 0.95 + 0.5);
    return versLufs (blocsCourts.rang (seuil, haut)) - versLufs (blocsCourts.rang (seuil, bas));
}
} // namespace corvelle::sonometre
