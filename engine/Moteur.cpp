#include "Moteur.h"

#include "Interne.h"
#include "QuatreVoies.h"
#include "Vecteurs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvelle
{
namespace
{
    using namespace interne;

    constexpr double LIMITE_CRANS = 1e9; // values are limited to this before snapping

    // Smoothed values snap to their target once closer than these.
    constexpr double TOL_SEUIL = 1e-5, TOL_PENTE = 1e-7, TOL_GENOU = 1e-5, TOL_MAKEUP = 1e-5, TOL_MIX = 1e-7;

    // Follows a one-pole: y moves toward x with coefficient c.
    inline double suivre (double y, double x, double c) noexcept
    {
        return x + (y - x) * c;
    }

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

    // One smoothing step of a value; returns true once it sits on its target.
    inline bool lisser (double& valeur, double cible, double coef, double tolerance) noexcept
    {
        valeur += (cible - valeur) * coef;
        if (std::abs (cible - valeur) < tolerance)
            valeur = cible;
        return valeur == cible;
    }
} // namespace

// The largest magnitude of n samples of one or two channels (droite may be
// null); NaN samples are passed over.
double Moteur::cretePar (const float* gauche, const float* droite, int n) noexcept
{
    using vec::Voies2;
    // Two samples at a time; the maximum keeps its second operand when the first
    // is NaN.
    vec::V c = vec::val (0.0);
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        c = Voies2::maxi (vec::valeurAbsolue (Voies2::flottants (gauche + i, 2)), c);
        if (droite != nullptr)
            c = Voies2::maxi (vec::valeurAbsolue (Voies2::flottants (droite + i, 2)), c);
    }
    if (i < n)
    {
        c = Voies2::maxi (vec::valeurAbsolue (Voies2::flottants (gauche + i, 1)), c);
        if (droite != nullptr)
            c = Voies2::maxi (vec::valeurAbsolue (Voies2::flottants (droite + i, 1)), c);
    }
    double deux[2];
    Voies2::ranger (deux, c);
    return std::max (deux[0], deux[1]);
}

int crantLePlusProche (double value, const float* table, int n) noexcept
{
    int meilleur = 0;
    double ecart = std::abs (std::log (value / (double)table[0]));
    for (int i = 1; i < n; ++i)
    {
        const double d = std::abs (std::log (value / (double)table[i]));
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
    ReglagesNets n{};

    double t = r.thresholdDb;
    if (std::isnan (t))
        t = 0.0;
    n.thresholdDb = std::clamp (t, -30.0, 6.0);

    auto cran = [] (float v, const float* table, int taille, int parDefaut)
    {
        if (! (v > 0.0f))
            return parDefaut; // 0, negative or NaN
        return crantLePlusProche (std::min ((double)v, LIMITE_CRANS), table, taille);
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

    n.hpfIndex = r.scHpfHz >= 40.0f ? crantLePlusProche (std::min ((double)r.scHpfHz, LIMITE_CRANS), CRANS_SC_HPF, 3) : -1;
    return n;
}

double Moteur::coef (double seconds) const noexcept
{
    return coefficient (seconds, sampleRate);
}

void Moteur::preparer (double rate, int, int) noexcept
{
    sampleRate = (std::isfinite (rate) && rate > 0.0) ? rate : 48000.0;

    for (int i = 0; i < 6; ++i)
        attackCoefs[i] = coef ((double)CRANS_ATTACK_MS[i] / 1000.0);
    for (int i = 0; i < 4; ++i)
        releaseCoefs[i] = coef ((double)CRANS_RELEASE_S[i]);
    autoFastCoef = coef (AUTO_RAPIDE_S);
    autoSlowFallCoef = coef (AUTO_LENT_DESCENTE_S);
    autoSlowRiseCoef = coef (AUTO_LENT_MONTEE_S);

    if (std::isfinite (smoothingS) && smoothingS > 0.0)
        smoothingCoef = 1.0 - coef (smoothingS);
    else
    {
        smoothingS = 0.0;
        smoothingCoef = 1.0;
    }

    for (int i = 0; i < 3; ++i)
        hpf[i] = PasseHaut::pour ((double)CRANS_SC_HPF[i], sampleRate);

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
    creteEntree = 0.0f;
    if (canaux == nullptr || canaux[0] == nullptr || n <= 0 || nbCanaux <= 0 || ! prepared)
        return;
    if (nbCanaux != 1 && canaux[1] == nullptr)
        return;

    // Block set-up. The settings are compared bit for bit, so NaN fields match too.
    if (! reglagesConnus || std::memcmp (&reglages, &reglagesVus, sizeof (Reglages)) != 0)
    {
        reglagesVus = reglages;
        reglagesNets = nettoyer (reglages);
        reglagesConnus = true;
    }
    const ReglagesNets r = reglagesNets;
    const Courbe nouvelle{r.thresholdDb, 1.0 - 1.0 / (double)CRANS_RATIO[r.ratioIndex], (double)GENOU_DB[r.ratioIndex],
                          r.makeUpDb, r.mix};

    if (resetPending)
    {
        target = current = nouvelle;
        smoothing = false;
        resetPending = false;
    }
    else if (nouvelle.thresholdDb != target.thresholdDb || nouvelle.slope != target.slope || nouvelle.kneeDb != target.kneeDb ||
             nouvelle.makeUpDb != target.makeUpDb || nouvelle.mix != target.mix)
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

    // The input's peak: the four-lane pass takes it as it reads the samples; any
    // other path, here, before they are overwritten.
    crete = 0.0;
    if (smoothing || filtre || ! quatreVoies || n < 4)
        crete = cretePar (g, d, n);
    else
        crete = cretePar (g + (n - n % 4), stereo ? d + (n - n % 4) : nullptr, n % 4);

    // While the curve glides, sample by sample; the rest of the block in pairs.
    int fait = smoothing ? boucleLissage (g, d, n, A, R, autoRelease, ecrire) : 0;
    g += fait;
    if (stereo)
        d += fait;
    n -= fait;

#define CORVELLE_BOUCLE(S, F)                                                                                                    \
    (autoRelease ? (ecrire ? boucle<S, F, true, true> (g, d, n, A, R) : boucle<S, F, true, false> (g, d, n, A, R))               \
                 : (ecrire ? boucle<S, F, false, true> (g, d, n, A, R) : boucle<S, F, false, false> (g, d, n, A, R)))
    if (n > 0)
    {
        if (stereo)
            filtre ? CORVELLE_BOUCLE (true, true) : CORVELLE_BOUCLE (true, false);
        else
            filtre ? CORVELLE_BOUCLE (false, true) : CORVELLE_BOUCLE (false, false);
    }
#undef CORVELLE_BOUCLE

    // End of block: clear runaway envelopes, flush tiny values out of the state.
    nettoyerEnveloppes (grPeak, grSlow, grAuto, grOut);
    for (int c = 0; c < 2; ++c)
        nettoyerEtatsFiltre (ic1[c], ic2[c]);

    reductionDb.store ((float)grOut, std::memory_order_relaxed);
    creteEntree = (float)crete;
}

int Moteur::boucleLissage (float* gauche, float* droite, int n, double A, double R, bool autoRelease, bool ecrire) noexcept
{
    Courbe& cur = current;
    const Courbe cible = target;
    const PasseHaut f = hpfIndex >= 0 ? hpf[hpfIndex] : PasseHaut{};
    double gp = grPeak, gs = grSlow, ga = grAuto, go = grOut;

    int i = 0;
    while (i < n && smoothing)
    {
        const Courbe avant = cur;
        bool arrive = lisser (cur.thresholdDb, cible.thresholdDb, smoothingCoef, TOL_SEUIL);
        arrive &= lisser (cur.slope, cible.slope, smoothingCoef, TOL_PENTE);
        arrive &= lisser (cur.kneeDb, cible.kneeDb, smoothingCoef, TOL_GENOU);
        arrive &= lisser (cur.makeUpDb, cible.makeUpDb, smoothingCoef, TOL_MAKEUP);
        arrive &= lisser (cur.mix, cible.mix, smoothingCoef, TOL_MIX);
        if (cur.thresholdDb != avant.thresholdDb || cur.slope != avant.slope || cur.kneeDb != avant.kneeDb)
        {
            gp = reexprimer (gp, avant, cur);
            gs = reexprimer (gs, avant, cur);
            ga = reexprimer (ga, avant, cur);
        }
        smoothing = ! arrive;

        // Detector level: the louder channel, after its filter when one is on.
        const double xg = gauche[i];
        const double xd = droite != nullptr ? (double)droite[i] : 0.0;
        double niveau = xg;
        if (hpfIndex >= 0)
            niveau = f (xg, ic1[0], ic2[0]);
        niveau = std::abs (niveau);
        if (droite != nullptr)
        {
            const double hd = hpfIndex >= 0 ? f (xd, ic1[1], ic2[1]) : xd;
            niveau = std::max (niveau, std::abs (hd));
        }

        // Static curve, envelopes, attack smoothing.
        const double e = niveau > SEUIL_DETECTION
                             ? courbeStatique (std::log (niveau) * DB_PAR_NEPER - cur.thresholdDb, cur.slope, cur.kneeDb)
                             : 0.0;
        gp = gp > e ? suivre (gp, e, R) : e;
        double u = gp;
        if (autoRelease)
        {
            if (gp > gs)
            {
                if (e > 0.0)
                    gs = suivre (gs, gp, autoSlowRiseCoef);
            }
            else
                gs = suivre (gs, gp, autoSlowFallCoef);
            const double m = std::max (e, gs);
            ga = m < ga ? suivre (ga, m, R) : m;
            u = ga;
        }
        go = suivre (go, u, A);

        if (ecrire)
        {
            const double gain = cur.mix * std::exp ((cur.makeUpDb - go) * NEPER_PAR_DB) + (1.0 - cur.mix);
            gauche[i] = (float)(xg * gain);
            if (droite != nullptr)
                droite[i] = (float)(xd * gain);
        }
        ++i;
    }

    grPeak = gp;
    grSlow = gs;
    grAuto = ga;
    grOut = go;
    return i;
}

template <bool Stereo, bool Filtre, bool Auto, bool Ecrire>
void Moteur::boucle (float* gauche, float* droite, int n, double A, double R) noexcept
{
    using namespace vec;

    // The curve and the output settings, the same for the whole rest of the block.
    const Courbe c = current;
    const CourbeV courbe (c.thresholdDb, c.slope, c.kneeDb);
    const GainDe<Voies2> gain (c.makeUpDb, c.mix);
    const bool large = quatreVoies;

    // Envelopes in the low lane of a register each, where they stay for the whole loop.
    // This loop waits on the envelopes' chain: the choice form shortens it.
    EnveloppesV<Auto, true> env{
        Voies2::bas (grPeak),   Voies2::bas (grSlow),  Voies2::bas (grAuto), Voies2::bas (grOut), val (R), val (A),
        val (autoSlowRiseCoef), val (autoSlowFallCoef)};

    const PasseHaut f = Filtre ? hpf[hpfIndex] : PasseHaut{};
    double s1g = ic1[0], s2g = ic2[0], s1d = ic1[1], s2d = ic2[1];

    auto enveloppes = [&] (V e) CORVELLE_EN_LIGNE { return env.pas (e); };

    // Input samples i and i + 1 (or i alone when deux is false) widened to doubles.
    auto charger = [] (const float* p, bool deux) CORVELLE_EN_LIGNE { return Voies2::flottants (p, deux ? 2 : 1); };
    auto ecrire = [] (float* p, V x, bool deux) CORVELLE_EN_LIGNE { Voies2::versFlottants (p, x, deux ? 2 : 1); };

    // Detector levels of samples i and i + 1: the louder channel, after its
    // filter when one is on.
    auto niveaux = [&] (const float* g, const float* d, int i, bool deux) CORVELLE_EN_LIGNE
    {
        V niveau;
        if constexpr (Filtre)
        {
            double h[2]{}, hd[2]{};
            for (int k = 0; k < (deux ? 2 : 1); ++k)
            {
                h[k] = f (g[i + k], s1g, s2g);
                if constexpr (Stereo)
                    hd[k] = f (d[i + k], s1d, s2d);
            }
            niveau = valeurAbsolue (Voies2::charger (h));
            if constexpr (Stereo)
                niveau = Voies2::maxi (valeurAbsolue (Voies2::charger (hd)), niveau);
        }
        else
        {
            niveau = valeurAbsolue (charger (g + i, deux));
            if constexpr (Stereo)
                niveau = Voies2::maxi (valeurAbsolue (charger (d + i, deux)), niveau);
        }
        return niveau;
    };

    // Output gains of samples i and i + 1 applied to the input.
    auto appliquer = [&] (int i, V reductionDb, bool deux) CORVELLE_EN_LIGNE
    {
        const V g = gain (reductionDb);
        ecrire (gauche + i, Voies2::fois (charger (gauche + i, deux), g), deux);
        if constexpr (Stereo)
            ecrire (droite + i, Voies2::fois (charger (droite + i, deux), g), deux);
    };

    // Without the filter, four lanes do the block's groups of four in one pass;
    // the rest (fewer than four samples) goes below.
    if constexpr (! Filtre)
        if (large && n >= 4)
        {
            const int m = n - n % 4;
            quatreVoies::Enveloppes etats{Voies2::premier (env.gp), Voies2::premier (env.gs), Voies2::premier (env.ga),
                                          Voies2::premier (env.go)};
            const quatreVoies::Passe p{c.thresholdDb,    c.slope,          c.kneeDb, c.makeUpDb, c.mix,          R, A,
                                       autoSlowRiseCoef, autoSlowFallCoef, Auto,     Ecrire,     detectionExacte};
            quatreVoies::passe (gauche, Stereo ? droite : nullptr, m, p, etats);
            crete = std::max (crete, etats.crete);
            env.gp = Voies2::bas (etats.gp);
            env.gs = Voies2::bas (etats.gs);
            env.ga = Voies2::bas (etats.ga);
            env.go = Voies2::bas (etats.go);
            gauche += m;
            if constexpr (Stereo)
                droite += m;
            n -= m;
        }

    // The block in slices small enough for two arrays on the stack, each slice in
    // three passes. The target reductions depend on the input only and the output
    // gains on the reductions already known: those two passes go two or four
    // samples at a time with no state carried from one group to the next, so the
    // processor overlaps them freely. Only the envelopes go sample by sample.
    constexpr int TRANCHE = 64;
    alignas (16) double e[TRANCHE];
    alignas (16) double reduction[TRANCHE];
    for (int debut = 0; debut < n; debut += TRANCHE)
    {
        const int m = std::min (TRANCHE, n - debut);
        const int paires = m / 2;
        float* const g = gauche + debut;
        float* const d = Stereo ? droite + debut : nullptr;

        // 1. Target gain reduction of each sample.
        if (large && ! Filtre)
            interne::quatreVoies::cibles (g, d, e, 2 * paires, c.thresholdDb, c.slope, c.kneeDb, detectionExacte);
        else if (large)
        {
            for (int p = 0; p < paires; ++p)
                Voies2::ranger (e + 2 * p, niveaux (g, d, 2 * p, true));
            interne::quatreVoies::reductions (e, 2 * paires, c.thresholdDb, c.slope, c.kneeDb, detectionExacte);
        }
        else
            for (int p = 0; p < paires; ++p)
                Voies2::ranger (e + 2 * p, courbe.cible (niveaux (g, d, 2 * p, true), detectionExacte));

        // 2. Envelopes and attack smoothing, in order: the gain reduction applied.
        for (int p = 0; p < paires; ++p)
        {
            Voies2::rangerUn (reduction + 2 * p, enveloppes (Voies2::chargerUn (e + 2 * p)));
            Voies2::rangerUn (reduction + 2 * p + 1, enveloppes (Voies2::chargerUn (e + 2 * p + 1)));
        }

        // 3. Output.
        if constexpr (Ecrire)
        {
            if (large)
                interne::quatreVoies::appliquer (g, d, reduction, 2 * paires, c.makeUpDb, c.mix);
            else
                for (int p = 0; p < paires; ++p)
                    appliquer (debut + 2 * p, Voies2::charger (reduction + 2 * p), true);
        }
    }
    if (n % 2 != 0) // the last sample of an odd block, on its own
    {
        const V go1 = enveloppes (courbe.cible (niveaux (gauche, droite, n - 1, false), detectionExacte));
        if constexpr (Ecrire)
            appliquer (n - 1, go1, false);
    }

    grPeak = Voies2::premier (env.gp);
    grSlow = Voies2::premier (env.gs);
    grAuto = Voies2::premier (env.ga);
    grOut = Voies2::premier (env.go);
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
