#include "Moteur.h"

#include "Interne.h"
#include "QuatreVoies.h"
#include "VoiesHighway-inl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvelle
{
namespace
{
    using namespace interne;
    // One double: the glide's sample-by-sample arithmetic.
    using Un = vec::HWY_NAMESPACE::Un;

    constexpr double LIMITE_CRANS = 1e9; // values are limited to this before snapping

    // Smoothed values snap to their target once closer than these.
    constexpr double TOL_SEUIL = 1e-5, TOL_PENTE = 1e-7, TOL_GENOU = 1e-5, TOL_MAKEUP = 1e-5, TOL_MIX = 1e-7;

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
        return Un::premier (CourbeDe<Un> (apres.thresholdDb, apres.slope, apres.kneeDb).dessus<true> (Un::val (x)));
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

void Moteur::traiter (float* const* canaux, int nbCanaux, int n, const Reglages& reglages, Cle cle) noexcept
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
    Detecteur det{g, d, false};
    if (cle.presente())
        det = {cle.canaux[0], cle.nbCanaux >= 2 ? cle.canaux[1] : nullptr, true};

    // The input's peak: the pass without the filter or a key takes it as it
    // reads the samples; any other path, here, before they are overwritten.
    crete = 0.0;
    if (smoothing || filtre || det.cle)
        crete = quatreVoies::crete (g, d, n);

    // While the curve glides, sample by sample; the rest of the block in the passes.
    int fait = 0;
    if (smoothing)
        fait = autoRelease ? boucleLissage<true> (g, d, det, n, A, R, ecrire) : boucleLissage<false> (g, d, det, n, A, R, ecrire);
    g += fait;
    if (stereo)
        d += fait;
    det.gauche += fait;
    if (det.droite != nullptr)
        det.droite += fait;
    n -= fait;
    if (n > 0)
        boucle (g, d, det, n, A, R, autoRelease, ecrire);

    // End of block: clear runaway envelopes, flush tiny values out of the state.
    nettoyerEnveloppes (grPeak, grSlow, grAuto, grOut);
    for (int c = 0; c < 2; ++c)
        nettoyerEtatsFiltre (ic1[c], ic2[c]);

    reductionDb.store ((float)grOut, std::memory_order_relaxed);
    creteEntree = (float)crete;
}

// The glide, in slices of up to TRANCHE samples, each in four stages so that
// the library's logarithm and exponential are called from loops that keep
// little in registers and the envelopes' loop calls nothing: the settings'
// steps, the detector levels and their target reductions, the envelopes, the
// output. Each sample gets the same operations as in one loop.
template <bool Auto>
int Moteur::boucleLissage (float* gauche, float* droite, Detecteur det, int n, double A, double R, bool ecrire) noexcept
{
    using O = Un;
    constexpr int TRANCHE = 64;
    const Courbe cible = target;
    const PasseHaut f = hpfIndex >= 0 ? hpf[hpfIndex] : PasseHaut{};
    // The envelopes' loop carries them across every change of curve too: short of
    // execution slots rather than waiting on its chain, it takes the maximum.
    EnveloppesDe<O, Auto, false> env{O::val (grPeak), O::val (grSlow), O::val (grAuto),           O::val (grOut),
                                     O::val (R),      O::val (A),      O::val (autoSlowRiseCoef), O::val (autoSlowFallCoef)};

    // courbes[j + 1] is the curve of the slice's sample j, courbes[0] the one before it.
    Courbe courbes[TRANCHE + 1];
    double cibles[TRANCHE], sorties[TRANCHE];

    int i = 0;
    while (i < n && smoothing)
    {
        // The settings' steps, until they arrive.
        const int reste = std::min (TRANCHE, n - i);
        courbes[0] = current;
        int m = 0;
        while (m < reste && smoothing)
        {
            Courbe cur = courbes[m];
            bool arrive = lisser (cur.thresholdDb, cible.thresholdDb, smoothingCoef, TOL_SEUIL);
            arrive &= lisser (cur.slope, cible.slope, smoothingCoef, TOL_PENTE);
            arrive &= lisser (cur.kneeDb, cible.kneeDb, smoothingCoef, TOL_GENOU);
            arrive &= lisser (cur.makeUpDb, cible.makeUpDb, smoothingCoef, TOL_MAKEUP);
            arrive &= lisser (cur.mix, cible.mix, smoothingCoef, TOL_MIX);
            courbes[++m] = cur;
            smoothing = ! arrive;
        }
        current = courbes[m];

        // Detector level: the louder channel, after its filter when one is on;
        // its target reduction through the C library's logarithm.
        for (int j = 0; j < m; ++j)
        {
            const double xg = det.gauche[i + j];
            const double xd = det.droite != nullptr ? (double)det.droite[i + j] : 0.0;
            const O::V hg = O::val (hpfIndex >= 0 ? f (xg, ic1[0], ic2[0]) : xg);
            const O::V niveau =
                det.droite != nullptr ? niveauDe<O> (hg, O::val (hpfIndex >= 0 ? f (xd, ic1[1], ic2[1]) : xd)) : niveauDe<O> (hg);
            const Courbe& cur = courbes[j + 1];
            cibles[j] = O::premier (CourbeDe<O> (cur.thresholdDb, cur.slope, cur.kneeDb).cible<true, true> (niveau));
        }

        // The envelopes, carried across each change of curve, and the attack smoothing.
        for (int j = 0; j < m; ++j)
        {
            const Courbe &avant = courbes[j], &cur = courbes[j + 1];
            if (cur.thresholdDb != avant.thresholdDb || cur.slope != avant.slope || cur.kneeDb != avant.kneeDb)
            {
                env.gp = O::val (reexprimer (O::premier (env.gp), avant, cur));
                env.gs = O::val (reexprimer (O::premier (env.gs), avant, cur));
                env.ga = O::val (reexprimer (O::premier (env.ga), avant, cur));
            }
            sorties[j] = O::premier (env.pas (O::val (cibles[j])));
        }

        // The output gain, through the C library's exponential.
        if (ecrire)
            for (int j = 0; j < m; ++j)
            {
                const Courbe& cur = courbes[j + 1];
                const double gain = O::premier (GainDe<O> (cur.makeUpDb, cur.mix).operator()<true> (O::val (sorties[j])));
                gauche[i + j] = (float)((double)gauche[i + j] * gain);
                if (droite != nullptr)
                    droite[i + j] = (float)((double)droite[i + j] * gain);
            }
        i += m;
    }

    grPeak = O::premier (env.gp);
    grSlow = O::premier (env.gs);
    grAuto = O::premier (env.ga);
    grOut = O::premier (env.go);
    return i;
}

void Moteur::boucle (float* gauche, float* droite, Detecteur det, int n, double A, double R, bool autoRelease,
                     bool ecrire) noexcept
{
    const Courbe c = current;
    const quatreVoies::Passe p{c.thresholdDb,    c.slope,          c.kneeDb,    c.makeUpDb, c.mix, R, A,
                               autoSlowRiseCoef, autoSlowFallCoef, autoRelease, ecrire};
    quatreVoies::Enveloppes etats{grPeak, grSlow, grAuto, grOut};
    if (hpfIndex < 0 && ! det.cle)
    {
        quatreVoies::passe (gauche, droite, n, p, etats);
        crete = std::max (crete, etats.crete);
    }
    else
    {
        // The detector's samples, through the filter when it is on, sample by
        // sample over slices small enough for two arrays on the stack; the
        // passes take them in doubles.
        const bool filtre = hpfIndex >= 0;
        const PasseHaut f = filtre ? hpf[hpfIndex] : PasseHaut{};
        constexpr int TRANCHE = 64;
        alignas (32) double hg[TRANCHE], hd[TRANCHE];
        auto lire = [&] (const float* x, double* h, int m, int canal)
        {
            if (filtre)
                for (int i = 0; i < m; ++i)
                    h[i] = f (x[i], ic1[canal], ic2[canal]);
            else
                for (int i = 0; i < m; ++i)
                    h[i] = x[i];
        };
        for (int debut = 0; debut < n; debut += TRANCHE)
        {
            const int m = std::min (TRANCHE, n - debut);
            lire (det.gauche + debut, hg, m, 0);
            if (det.droite != nullptr)
                lire (det.droite + debut, hd, m, 1);
            quatreVoies::passeFiltree (hg, det.droite != nullptr ? hd : nullptr, gauche + debut,
                                       droite != nullptr ? droite + debut : nullptr, m, p, etats);
        }
    }
    grPeak = etats.gp;
    grSlow = etats.gs;
    grAuto = etats.ga;
    grOut = etats.go;
}

} // namespace corvelle
