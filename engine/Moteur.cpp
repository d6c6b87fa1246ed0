#include "Moteur.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelle
{
namespace
{
    constexpr double DB_PAR_NEPER = 8.685889638065037;     // 20 / ln 10
    constexpr double NEPER_PAR_DB = 0.11512925464970229;   // ln 10 / 20
    constexpr double SEUIL_DETECTION = 0.001;              // -60 dBFS: quieter input gives no reduction
    constexpr double PLAFOND_DB = 120.0;                   // largest gain reduction
    constexpr double PI = 3.141592653589793;
    constexpr double LIMITE_CRANS = 1e9;                   // values are limited to this before snapping

    // Smoothed values snap to their target once closer than these.
    constexpr double TOL_SEUIL = 1e-5, TOL_PENTE = 1e-7, TOL_GENOU = 1e-5, TOL_MAKEUP = 1e-5, TOL_MIX = 1e-7;

    // Follows a one-pole: y moves toward x with coefficient c.
    inline double suivre (double y, double x, double c) noexcept { return x + (y - x) * c; }

    // Carries a gain reduction G across a change of curve: G is turned back into the
    // level above the old threshold that produced it, shifted to the new threshold
    // and put through the new curve.
    inline double reexprimer (double G, const Moteur::Courbe& avant, const Moteur::Courbe& apres) noexcept
    {
        if (! (G > 0.0))
            return 0.0;
        const double s = avant.slope, K = avant.kneeDb;
        double x = G >= s * K * 0.5 ? G / s : std::sqrt (2.0 * K * G / s) - K * 0.5;
        x += avant.thresholdDb - apres.thresholdDb;
        return courbeStatique (x, apres.slope, apres.kneeDb);
    }

    // Below this detector level the static curve gives exactly 0 for a fixed curve,
    // so the logarithm can be skipped. The margin (1e-9 relative, about 1e-8 dB)
    // is far larger than the rounding of the exact test, which keeps both paths equal.
    inline double niveauSousGenou (const Moteur::Courbe& c) noexcept
    {
        return std::exp ((c.thresholdDb - c.kneeDb * 0.5) / DB_PAR_NEPER) * (1.0 - 1e-9);
    }

    // One smoothing step of a value; returns true once it sits on its target.
    inline bool lisser (double& valeur, double cible, double coef, double tolerance) noexcept
    {
        valeur += (cible - valeur) * coef;
        if (std::abs (cible - valeur) < tolerance)
            valeur = cible;
        return valeur == cible;
    }
} // namespace

int crantLePlusProche (double value, const float* table, int n) noexcept
{
    int meilleur = 0;
    double ecart = std::abs (std::log (value / (double) table[0]));
    for (int i = 1; i < n; ++i)
    {
        const double d = std::abs (std::log (value / (double) table[i]));
        if (d < ecart)
        {
            ecart = d;
            meilleur = i;
        }
    }
    return meilleur;
}

ReglagesNets nettoyer (const Reglages& r) noexcept
{
    ReglagesNets n {};

    double t = r.thresholdDb;
    if (std::isnan (t))
        t = 0.0;
    n.thresholdDb = std::clamp (t, -30.0, 6.0);

    auto cran = [] (float v, const float* table, int taille, int parDefaut) {
        if (! (v > 0.0f))
            return parDefaut; // 0, negative or NaN
        return crantLePlusProche (std::min ((double) v, LIMITE_CRANS), table, taille);
    };
    n.ratioIndex = cran (r.ratio, CRANS_RATIO, 3, 1);
    n.attackIndex = cran (r.attackMs, CRANS_ATTACK_MS, 6, 4);
    n.releaseIndex = cran (r.releaseS, CRANS_RELEASE_S, 4, ReglagesNets::RELEASE_AUTO);

    double m = r.makeUpDb;
    if (! (m > 0.0))
        m = 0.0;
    n.makeUpDb = std::min (m, 20.0);

    double p = r.mixPct;
    if (std::isnan (p))
        p = 100.0;
    n.mix = std::clamp (p, 0.0, 100.0) / 100.0;

    n.hpfIndex = r.scHpfHz >= 40.0f ? crantLePlusProche (std::min ((double) r.scHpfHz, LIMITE_CRANS), CRANS_SC_HPF, 3) : -1;
    return n;
}

double Moteur::coef (double seconds) const noexcept
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

void Moteur::preparer (double rate, int, int) noexcept
{
    sampleRate = (std::isfinite (rate) && rate > 0.0) ? rate : 48000.0;

    for (int i = 0; i < 6; ++i)
        attackCoefs[i] = coef ((double) CRANS_ATTACK_MS[i] / 1000.0);
    for (int i = 0; i < 4; ++i)
        releaseCoefs[i] = coef ((double) CRANS_RELEASE_S[i]);
    autoFastCoef = coef (0.12);
    autoSlowFallCoef = coef (1.5);
    autoSlowRiseCoef = coef (0.5);

    if (std::isfinite (smoothingS) && smoothingS > 0.0)
        smoothingCoef = 1.0 - coef (smoothingS);
    else
    {
        smoothingS = 0.0;
        smoothingCoef = 1.0;
    }

    for (int i = 0; i < 3; ++i)
    {
        const double fc = std::min ((double) CRANS_SC_HPF[i], 0.45 * sampleRate);
        const double g = std::tan (PI * fc / sampleRate);
        hpf[i].a1 = 1.0 / (1.0 + g * (g + hpf[i].k));
        hpf[i].a2 = g * hpf[i].a1;
        hpf[i].a3 = g * hpf[i].a2;
    }

    grPeak = grSlow = grAuto = grOut = 0.0;
    ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0;
    smoothing = false;
    resetPending = true;
    prepared = true;
    wasAuto = false;
    hpfIndex = -1;
    reductionDb.store (0.0f, std::memory_order_relaxed);
}

void Moteur::traiter (float* const* canaux, int nbCanaux, int n, const Reglages& reglages) noexcept
{
    if (canaux == nullptr || canaux[0] == nullptr || n <= 0 || nbCanaux <= 0 || ! prepared)
        return;
    if (nbCanaux != 1 && canaux[1] == nullptr)
        return;

    // Block set-up.
    const ReglagesNets r = nettoyer (reglages);
    const Courbe nouvelle { r.thresholdDb,
                            1.0 - 1.0 / (double) CRANS_RATIO[r.ratioIndex],
                            (double) GENOU_DB[r.ratioIndex],
                            r.makeUpDb,
                            r.mix };

    if (resetPending)
    {
        target = current = nouvelle;
        smoothing = false;
        resetPending = false;
    }
    else if (nouvelle.thresholdDb != target.thresholdDb || nouvelle.slope != target.slope
             || nouvelle.kneeDb != target.kneeDb || nouvelle.makeUpDb != target.makeUpDb || nouvelle.mix != target.mix)
    {
        target = nouvelle;
        smoothing = true;
    }

    if (r.hpfIndex != hpfIndex)
    {
        if (r.hpfIndex == -1)
            ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0; // switching between two cutoffs keeps the states
        hpfIndex = r.hpfIndex;
    }

    const bool autoRelease = r.releaseIndex == ReglagesNets::RELEASE_AUTO;
    if (wasAuto && ! autoRelease)
        grPeak = grAuto;
    else if (! wasAuto && autoRelease)
        grAuto = grPeak;
    if (wasAuto != autoRelease)
        grSlow = 0.0;
    wasAuto = autoRelease;

    const double A = attackCoefs[r.attackIndex];
    const double R = autoRelease ? autoFastCoef : releaseCoefs[r.releaseIndex];

    // A mix of exactly 0 with nothing gliding leaves the audio bit-identical; the
    // detector and the envelopes still run.
    const bool ecrire = smoothing || current.mix != 0.0;

    float* g = canaux[0];
    float* d = nbCanaux >= 2 ? canaux[1] : nullptr;
    const bool stereo = d != nullptr;
    const bool filtre = hpfIndex >= 0;

#define CORVELLE_BOUCLE(S, F)                                                                                          \
    (autoRelease ? (ecrire ? boucle<S, F, true, true> (g, d, n, A, R) : boucle<S, F, true, false> (g, d, n, A, R))     \
                 : (ecrire ? boucle<S, F, false, true> (g, d, n, A, R) : boucle<S, F, false, false> (g, d, n, A, R)))
    if (stereo)
        filtre ? CORVELLE_BOUCLE (true, true) : CORVELLE_BOUCLE (true, false);
    else
        filtre ? CORVELLE_BOUCLE (false, true) : CORVELLE_BOUCLE (false, false);
#undef CORVELLE_BOUCLE

    // End of block: clear runaway envelopes, flush tiny values out of the state.
    if (! std::isfinite (grPeak) || ! std::isfinite (grSlow) || ! std::isfinite (grAuto) || ! std::isfinite (grOut))
        grPeak = grSlow = grAuto = grOut = 0.0;
    else
    {
        for (double* v : { &grPeak, &grSlow, &grAuto, &grOut })
            if (*v < 1e-6)
                *v = 0.0;
    }
    for (int c = 0; c < 2; ++c)
    {
        if (! std::isfinite (ic1[c]) || ! std::isfinite (ic2[c]) || (std::abs (ic1[c]) < 1e-30 && std::abs (ic2[c]) < 1e-30))
            ic1[c] = ic2[c] = 0.0;
    }

    reductionDb.store ((float) grOut, std::memory_order_relaxed);
}

template <bool Stereo, bool Filtre, bool Auto, bool Ecrire>
void Moteur::boucle (float* gauche, float* droite, int n, double A, double R) noexcept
{
    Courbe cur = current;
    const Courbe cible = target;
    bool lisse = smoothing;
    const double coefLisse = smoothingCoef;

    double gp = grPeak, gs = grSlow, ga = grAuto, go = grOut;
    const double rise = autoSlowRiseCoef, fall = autoSlowFallCoef;

    const Hpf f = Filtre ? hpf[hpfIndex] : Hpf {};
    double s1g = ic1[0], s2g = ic2[0], s1d = ic1[1], s2d = ic2[1];

    double sousGenou = lisse ? 0.0 : niveauSousGenou (cur);
    // The output gain only changes with grOut, the make-up and the mix: remember it.
    double grMemo = std::numeric_limits<double>::quiet_NaN();
    double gainMemo = 1.0;

    auto passeHaut = [&f] (double x, double& s1, double& s2) noexcept {
        const double w = x - s2;
        const double bande = f.a1 * s1 + f.a2 * w;
        const double bas = s2 + f.a2 * s1 + f.a3 * w;
        s1 = 2.0 * bande - s1;
        s2 = 2.0 * bas - s2;
        return x - f.k * bande - bas;
    };

    for (int i = 0; i < n; ++i)
    {
        if (lisse)
        {
            const Courbe avant = cur;
            bool arrive = lisser (cur.thresholdDb, cible.thresholdDb, coefLisse, TOL_SEUIL);
            arrive &= lisser (cur.slope, cible.slope, coefLisse, TOL_PENTE);
            arrive &= lisser (cur.kneeDb, cible.kneeDb, coefLisse, TOL_GENOU);
            arrive &= lisser (cur.makeUpDb, cible.makeUpDb, coefLisse, TOL_MAKEUP);
            arrive &= lisser (cur.mix, cible.mix, coefLisse, TOL_MIX);

            if (cur.thresholdDb != avant.thresholdDb || cur.slope != avant.slope || cur.kneeDb != avant.kneeDb)
            {
                gp = reexprimer (gp, avant, cur);
                gs = reexprimer (gs, avant, cur);
                ga = reexprimer (ga, avant, cur);
            }
            grMemo = std::numeric_limits<double>::quiet_NaN();
            if (arrive)
            {
                lisse = false;
                sousGenou = niveauSousGenou (cur);
            }
        }

        const double xg = gauche[i];
        const double xd = Stereo ? (double) droite[i] : 0.0;

        double niveau;
        if constexpr (Filtre)
        {
            const double hg = passeHaut (xg, s1g, s2g);
            if constexpr (Stereo)
                niveau = std::max (std::abs (hg), std::abs (passeHaut (xd, s1d, s2d)));
            else
                niveau = std::abs (hg);
        }
        else
        {
            if constexpr (Stereo)
                niveau = std::max (std::abs (xg), std::abs (xd));
            else
                niveau = std::abs (xg);
        }

        double e = 0.0;
        if (niveau > SEUIL_DETECTION && (lisse || niveau > sousGenou))
            e = courbeStatique (std::log (niveau) * DB_PAR_NEPER - cur.thresholdDb, cur.slope, cur.kneeDb);

        if (gp > e)
            gp = suivre (gp, e, R);
        else
            gp = e;

        double u;
        if constexpr (Auto)
        {
            if (gp > gs)
            {
                if (e > 0.0)
                    gs = suivre (gs, gp, rise);
            }
            else
                gs = suivre (gs, gp, fall);
            const double m = std::max (e, gs);
            if (m < ga)
                ga = suivre (ga, m, R);
            else
                ga = m;
            u = ga;
        }
        else
            u = gp;

        go = suivre (go, u, A);

        if constexpr (Ecrire)
        {
            if (go != grMemo)
            {
                grMemo = lisse ? std::numeric_limits<double>::quiet_NaN() : go;
                gainMemo = cur.mix * std::exp ((cur.makeUpDb - go) * NEPER_PAR_DB) + (1.0 - cur.mix);
            }
            gauche[i] = (float) (xg * gainMemo);
            if constexpr (Stereo)
                droite[i] = (float) (xd * gainMemo);
        }
    }

    current = cur;
    smoothing = lisse;
    grPeak = gp;
    grSlow = gs;
    grAuto = ga;
    grOut = go;
    if constexpr (Filtre)
    {
        ic1[0] = s1g;
        ic2[0] = s2g;
        if constexpr (Stereo)
        {
            ic1[1] = s1d;
            ic2[1] = s2d;
        }
    }
}

} // namespace corvelle
