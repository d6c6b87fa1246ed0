/*
 * Picks compressor settings for a recording by simulating the engine at trial thresholds until the
 * average gain reduction reaches a target set by the track name. Window levels first mark which
 * parts are loud enough to count. A bisection then looks for the threshold, and one last
 * simulation at the chosen value gives the reduction from which the make-up gain and the summary
 * text follow.
 */
#pragma once

// A plain, one-thread analysis written straight from the description of the
// algorithm: a fresh engine per threshold, a 32-sample juce::AudioBuffer scratch
// block, a fully wet mix, every threshold simulated in the order the search asks
// for it. The shipped analysis must return exactly what this returns.

#include "auto/Auto.h"
#include "auto/TexteAuto.h"
#include "Moteur.h"

#include <cmath>
#include <vector>

namespace corvelle::test
{
struct DetailReference
{
    tormise::autoreglage::Resultat resultat;
    double seuil = 0.0;
    double reduction = 0.0;
    // Simulations run: 2 when -30 dB already falls short of the target, 3 when the 6 dB end
    // settles it, 15 after a full bisection.
    int evaluations = 0;
};

inline DetailReference analyseReference (const juce::AudioBuffer<float>& rec, double fs, const juce::String& nom)
{
    DetailReference d;
    const int len = rec.getNumSamples();
    if (fs <= 0.0 || rec.getNumChannels() == 0 || len < (int)(0.5 * fs))
    {
        d.resultat.erreur = juce::String::fromUTF8 (
            "je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto");
        return d;
    }
    const int ch = rec.getNumChannels() >= 2 ? 2 : 1;
    const juce::String lower = nom.toLowerCase();
    const bool batterie =
        lower.contains ("batterie") || lower.contains ("drum") || lower.contains ("drm") || lower.contains ("kit");
    const double cible = batterie ? 4.0 : 2.0;

    // Windows last about 50 ms, cut down to a multiple of 32 so that each simulated block falls in
    // one window: at 44100 Hz, 2205 / 32 gives 68, so W is 2176.
    int n = (int)(0.05 * fs) / 32;
    n = n < 2 ? 1 : n;
    const int W = 32 * n;
    const int nbF = (len + W - 1) / W;
    std::vector<double> niveaux ((size_t)nbF);
    std::vector<bool> actif ((size_t)nbF);
    double mx = -300.0;
    for (int i = 0; i < nbF; ++i)
    {
        const int li = std::min (W, len - i * W);
        double s = 0.0;
        for (int c = 0; c < ch; ++c)
            for (int k = 0; k < li; ++k)
            {
                const double x = rec.getSample (c, i * W + k);
                s += x * x;
            }
        // The 1e-30 keeps the logarithm finite: digital silence reads -300 dB. The last window may
        // be shorter, so the mean uses its real length.
        niveaux[(size_t)i] = 10.0 * std::log10 (s / (ch * li) + 1e-30);
        mx = std::max (mx, niveaux[(size_t)i]);
    }
    for (int i = 0; i < nbF; ++i)
        actif[(size_t)i] = niveaux[(size_t)i] > -70.0 && niveaux[(size_t)i] > mx - 20.0;

    corvelle::Reglages sim;
    sim.ratio = batterie ? 4.0f : 2.0f;
    sim.attackMs = batterie ? 10.0f : 30.0f;
    sim.releaseS = 0.0f;
    sim.makeUpDb = 0.0f;
    sim.mixPct = 100.0f;
    sim.scHpfHz = 90.0f;
    juce::AudioBuffer<float> scratch (ch, 32);

    auto reductionMoyenne = [&] (double t)
    {
        ++d.evaluations;
        corvelle::Moteur m;
        m.preparer (fs, 32, ch);
        sim.thresholdDb = (float)t;
        double somme = 0.0;
        int compte = 0;
        // The engine keeps its state from the first pass to the second, and only the second is
        // averaged, so the start-up transient is left out.
        for (int passe = 0; passe < 2; ++passe)
            for (int off = 0; off < len; off += 32)
            {
                const int count = std::min (32, len - off);
                for (int c = 0; c < ch; ++c)
                    scratch.copyFrom (c, 0, rec, c, off, count);
                m.traiter (scratch.getArrayOfWritePointers(), ch, count, sim);
                if (passe == 1 && actif[(size_t)(off / W)])
                {
                    somme += m.reductionDb.load();
                    ++compte;
                }
            }
        return compte > 0 ? somme / compte : 0.0;
    };

    double seuil;
    const double g30 = reductionMoyenne (-30.0);
    // Even the lowest threshold does not exceed the target, so the search stops there. A recording
    // with no active window has a mean of 0 and ends here too.
    if (cible >= g30)
        seuil = -30.0;
    else
    {
        const double g6 = reductionMoyenne (6.0);
        if (g6 >= g30)
            seuil = -30.0;
        else if (g6 >= cible)
            seuil = 6.0;
        else
        {
            // lo keeps a reduction at or above the target, hi one below it. Twelve halvings shrink
            // 36 dB to about 0.009 dB, finer than the 0.1 dB rounding.
            double lo = -30.0, hi = 6.0;
            for (int i = 0; i < 12; ++i)
            {
                const double mid = (lo + hi) / 2.0;
                if (reductionMoyenne (mid) >= cible)
                    lo = mid;
                else
                    hi = mid;
            }
            seuil = 0.1 * std::round (((lo + hi) / 2.0) / 0.1);
        }
    }
    // Measured again because rounding may have moved the threshold. A reduction of 3.3 dB gives
    // 3.5 dB of make-up.
    const double reduction = reductionMoyenne (seuil);
    double makeUp = std::round (2.0 * reduction) / 2.0;
    makeUp = std::min (std::max (makeUp, 0.0), 20.0);

    d.seuil = seuil;
    d.reduction = reduction;
    // Choice parameters take an entry's index, not the physical value given to the engine: ratio 4
    // is index 1, attack 10 ms is index 4.
    d.resultat.consignes = {{"threshold", (float)seuil},
                            {"ratio", batterie ? 1.0f : 0.0f},
                            {"attack", batterie ? 4.0f : 5.0f},
                            {"release", 4.0f},
                            {"scHpf", 2.0f},
                            {"mix", 100.0f},
                            {"makeUp", (float)makeUp}};
    d.resultat.texte = tormise::autoreglage::texteResume (nom, seuil, reduction, makeUp);
    return d;
}
} // namespace corvelle::test
