// The Auto analysis: finds, by running the compressor engine over the recording,
// the threshold that gives the target gain reduction on the loud passages.

#include "processor/PluginProcessor.h"

#include "TexteAuto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
using tormise::autoreglage::arrondi;
using tormise::autoreglage::Resultat;

constexpr int BLOC = 32;               // the engine runs in blocks of this many samples
constexpr double SEUIL_BAS_DB = -30.0; // ends of the threshold parameter's range
constexpr double SEUIL_HAUT_DB = 6.0;
constexpr int PAS_DICHOTOMIE = 12;

// Runs both functions, on two threads when the system gives us a second one,
// otherwise one after the other. The results are the same either way.
template <typename A, typename B> void enParallele (A&& a, B&& b)
{
    std::thread autre;
    try
    {
        autre = std::thread ([&b] { b(); });
    }
    catch (const std::system_error&)
    {
        b();
        a();
        return;
    }
    a();
    autre.join();
}

// The mean gain reduction the engine gives over the loud windows of a recording,
// for one threshold. Deterministic: the same threshold always gives the same value.
class Simulation
{
public:
    Simulation (const juce::AudioBuffer<float>& enregistrement, int canaux, double fs, int fenetre,
                const std::vector<char>& actives, bool batterie)
        : ch (canaux)
        , longueur (enregistrement.getNumSamples())
        , sampleRate (fs)
        , W (fenetre)
        , actif (actives)
    {
        for (int c = 0; c < ch; ++c)
            source[c] = enregistrement.getReadPointer (c);
        reglages.ratio = batterie ? 4.0f : 2.0f;
        reglages.attackMs = batterie ? 10.0f : 30.0f;
        reglages.releaseS = 0.0f; // AUTO release
        reglages.makeUpDb = 0.0f;
        // The reduction does not depend on the mix (nor on the make-up): with the
        // settings held still the engine never glides, and a mix of 0 lets it skip
        // computing and writing the output it would otherwise throw away.
        reglages.mixPct = 0.0f;
        reglages.scHpfHz = 90.0f;
    }

    double operator() (double seuil) const noexcept
    {
        corvelle::Moteur moteur;
        // Decisions are taken on these readings: the library's logarithm keeps them
        // identical to a plain per-sample simulation of the engine.
        moteur.detectionExacte = true;
        moteur.preparer (sampleRate, BLOC, ch);
        corvelle::Reglages r = reglages;
        r.thresholdDb = (float)seuil;

        // Each block is copied before the engine sees it: the recording is never touched.
        alignas (32) float tampon[2][BLOC];
        float* canaux[2] = {tampon[0], tampon[1]};

        double somme = 0.0;
        int nombre = 0;
        for (int passe = 0; passe < 2; ++passe) // warm-up, then measurement
        {
            const bool mesure = passe == 1;
            for (int off = 0; off < longueur; off += BLOC)
            {
                const int n = std::min (BLOC, longueur - off);
                for (int c = 0; c < ch; ++c)
                    std::copy (source[c] + off, source[c] + off + n, tampon[c]);
                moteur.traiter (canaux, ch, n, r);
                if (mesure && actif[(size_t)(off / W)])
                {
                    somme += moteur.reductionDb.load (std::memory_order_relaxed);
                    ++nombre;
                }
            }
        }
        return nombre > 0 ? somme / nombre : 0.0;
    }

private:
    const float* source[2]{nullptr, nullptr};
    int ch;
    int longueur;
    double sampleRate;
    int W;
    const std::vector<char>& actif;
    corvelle::Reglages reglages;
};

// Thresholds already simulated, so that nothing is computed twice.
class Memoire
{
public:
    bool contient (double t) const noexcept { return trouver (t) >= 0; }
    double operator[] (double t) const noexcept { return valeurs[(size_t)trouver (t)]; }
    void ajouter (double t, double v) noexcept
    {
        if (taille < (int)seuils.size() && ! contient (t))
        {
            seuils[(size_t)taille] = t;
            valeurs[(size_t)taille++] = v;
        }
    }

private:
    int trouver (double t) const noexcept
    {
        for (int i = 0; i < taille; ++i)
            if (seuils[(size_t)i] == t)
                return i;
        return -1;
    }
    std::array<double, 32> seuils{}, valeurs{};
    int taille = 0;
};

double auDixieme (double t)
{
    return 0.1 * arrondi (t / 0.1);
}
} // namespace

tormise::autoreglage::Resultat CorvelleProcessor::calculerAuto (const juce::AudioBuffer<float>& enregistrement, double sampleRate,
                                                                const juce::String& nomPiste)
{
    Resultat resultat;
    const int longueur = enregistrement.getNumSamples();
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || enregistrement.getNumChannels() < 1 ||
        longueur < (int)(0.5 * sampleRate))
    {
        resultat.erreur = juce::String::fromUTF8 (
            "je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto");
        return resultat;
    }

    const int ch = enregistrement.getNumChannels() >= 2 ? 2 : 1;
    const bool batterie = tormise::autoreglage::designeBatterie (nomPiste);
    const double cible = tormise::autoreglage::cibleReduction (nomPiste);

    // Level windows of about 50 ms, a whole number of engine blocks.
    const int q = (int)(0.05 * sampleRate) / BLOC;
    const int W = BLOC * (q < 2 ? 1 : q);
    const int nbFenetres = (longueur + W - 1) / W;
    std::vector<double> niveaux ((size_t)nbFenetres);
    double plusFort = -300.0;
    for (int i = 0; i < nbFenetres; ++i)
    {
        const int debut = i * W;
        const int n = std::min (W, longueur - debut);
        double s = 0.0;
        for (int c = 0; c < ch; ++c)
        {
            const float* x = enregistrement.getReadPointer (c, debut);
            for (int k = 0; k < n; ++k)
                s += (double)x[k] * (double)x[k];
        }
        niveaux[(size_t)i] = 10.0 * std::log10 (s / (double)(ch * n) + 1e-30);
        plusFort = std::max (plusFort, niveaux[(size_t)i]);
    }
    // Quiet passages, and everything 20 dB below the loudest window, do not count.
    std::vector<char> actif ((size_t)nbFenetres);
    for (size_t i = 0; i < actif.size(); ++i)
        actif[i] = niveaux[i] > -70.0 && niveaux[i] > plusFort - 20.0;

    const Simulation reductionMoyenne (enregistrement, ch, sampleRate, W, actif, batterie);
    Memoire memoire;
    auto evaluer = [&] (double t)
    {
        if (! memoire.contient (t))
            memoire.ajouter (t, reductionMoyenne (t));
        return memoire[t];
    };
    // Two thresholds at once, one on each core: a is needed now, b probably soon.
    // With a single core, b is left until it is asked for.
    const bool deuxCoeurs = std::thread::hardware_concurrency() != 1;
    auto evaluerDeux = [&] (double a, double b)
    {
        if (! deuxCoeurs)
        {
            evaluer (a);
            return;
        }
        if (memoire.contient (a) || memoire.contient (b) || a == b)
        {
            evaluer (a);
            evaluer (b);
            return;
        }
        double ra = 0.0, rb = 0.0;
        enParallele ([&] { ra = reductionMoyenne (a); }, [&] { rb = reductionMoyenne (b); });
        memoire.ajouter (a, ra);
        memoire.ajouter (b, rb);
    };

    // Both ends of the range at once: +6 is needed whenever -30 overshoots the target.
    evaluerDeux (SEUIL_BAS_DB, SEUIL_HAUT_DB);
    const double g30 = evaluer (SEUIL_BAS_DB);
    double seuil = SEUIL_BAS_DB;
    if (cible < g30)
    {
        const double g6 = evaluer (SEUIL_HAUT_DB);
        if (g6 >= g30)
            seuil = SEUIL_BAS_DB; // the reduction does not fall as the threshold rises
        else if (g6 >= cible)
            seuil = SEUIL_HAUT_DB;
        else
        {
            // Bisection; lo always gives at least the target, hi less. While one core
            // simulates the midpoint, the other simulates the midpoint of the half the
            // straight line through both brackets points to (or, on the last step, the
            // final rounded threshold of that half), which often saves a whole step.
            double lo = SEUIL_BAS_DB, hi = SEUIL_HAUT_DB, flo = g30, fhi = g6;
            for (int pas = 0; pas < PAS_DICHOTOMIE; ++pas)
            {
                const double mid = (lo + hi) / 2.0;
                if (! memoire.contient (mid))
                {
                    const double estime = lo + (flo - cible) * (hi - lo) / (flo - fhi);
                    const bool monte = estime >= mid; // the guess: mid still gives the target
                    const double suivant = monte ? (mid + hi) / 2.0 : (lo + mid) / 2.0;
                    evaluerDeux (mid, pas + 1 < PAS_DICHOTOMIE ? suivant : auDixieme (suivant));
                }
                const double fm = evaluer (mid);
                if (fm >= cible)
                {
                    lo = mid;
                    flo = fm;
                }
                else
                {
                    hi = mid;
                    fhi = fm;
                }
            }
            seuil = auDixieme ((lo + hi) / 2.0);
        }
    }

    const double reduction = evaluer (seuil);
    const double makeUp = std::clamp (arrondi (2.0 * reduction) / 2.0, 0.0, 20.0);

    resultat.consignes = {{"threshold", (float)seuil},
                          {"ratio", batterie ? 1.0f : 0.0f},
                          {"attack", batterie ? 4.0f : 5.0f},
                          {"release", 4.0f},
                          {"scHpf", 2.0f},
                          {"mix", 100.0f},
                          {"makeUp", (float)makeUp}};
    resultat.texte = tormise::autoreglage::texteResume (nomPiste, seuil, reduction, makeUp);
    return resultat;
}
