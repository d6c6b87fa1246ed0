// The Auto analysis: finds, by running the compressor engine over the recording,
// the threshold that gives the target gain reduction on the loud passages.

#include "Analyse.h"

#include "TexteAuto.h"
#include "processor/Faits.h"

#include "Simulateur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using tormise::autoreglage::arrondi;
using tormise::autoreglage::Resultat;

constexpr int BLOC = 32;                                          // the engine runs in blocks of this many samples
constexpr double SEUIL_BAS_DB = corvelle::fait ("threshold").min; // ends of the threshold's range
constexpr double SEUIL_HAUT_DB = corvelle::fait ("threshold").max;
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
// for one threshold: the engine's reading after each 32-sample block of a second
// pass over the recording (the first warms it up), averaged over the blocks whose
// window counts. Deterministic: the same threshold always gives the same value.
class Simulation
{
public:
    Simulation (const juce::AudioBuffer<float>& enregistrement, int canaux, double fs, int fenetre,
                const std::vector<char>& actives, bool batterie)
        : simulateur (enregistrement.getArrayOfReadPointers(), canaux, enregistrement.getNumSamples(), fs, BLOC,
                      reglages (batterie))
    {
        compte.resize ((size_t)simulateur.nombreBlocs());
        for (size_t b = 0; b < compte.size(); ++b)
            compte[b] = actives[b * BLOC / (size_t)fenetre];
    }

    // The mean reductions of up to Simulateur::voies() thresholds (the lanes of
    // one pass); `lues` holds one reading per block for each, and each thread
    // brings its own.
    void operator() (const double* seuils, double* moyennes, int nombre, std::vector<float>* lues) const noexcept
    {
        float s[4]{};
        float* sorties[4]{};
        for (int k = 0; k < nombre; ++k)
        {
            s[k] = (float)seuils[k];
            sorties[k] = lues[k].data();
        }
        simulateur.reductions (s, nombre, sorties);
        for (int k = 0; k < nombre; ++k)
            moyennes[k] = moyenne (lues[k]);
    }

    size_t blocs() const noexcept { return compte.size(); }

private:
    double moyenne (const std::vector<float>& lues) const noexcept
    {
        double somme = 0.0;
        int nombre = 0;
        for (size_t b = 0; b < compte.size(); ++b)
            if (compte[b])
            {
                somme += lues[b];
                ++nombre;
            }
        return nombre > 0 ? somme / nombre : 0.0;
    }

public:
    // The settings Auto chooses besides the threshold and the make-up: 4:1 and
    // 10 ms on drums, 2:1 and 30 ms otherwise; AUTO release, SC HPF at 90 Hz,
    // fully wet.
    static corvelle::Reglages reglages (bool batterie) noexcept
    {
        corvelle::Reglages r;
        r.ratio = batterie ? 4.0f : 2.0f;
        r.attackMs = batterie ? 10.0f : 30.0f;
        r.releaseS = 0.0f; // AUTO release
        r.scHpfHz = 90.0f;
        r.mixPct = 100.0f;
        return r; // the make-up and the mix do not change the reduction
    }

private:
    corvelle::Simulateur simulateur;
    std::vector<char> compte;
};

// Thresholds already simulated, so that nothing is computed twice.
class Memoire
{
public:
    bool contient (double t) const noexcept { return trouver (t) != nullptr; }
    double operator[] (double t) const noexcept { return *trouver (t); }
    void ajouter (double t, double v)
    {
        if (! contient (t))
            connus.emplace_back (t, v);
    }

private:
    const double* trouver (double t) const noexcept
    {
        for (const auto& [seuil, valeur] : connus)
            if (seuil == t)
                return &valeur;
        return nullptr;
    }
    std::vector<std::pair<double, double>> connus;
};

double auDixieme (double t)
{
    return 0.1 * arrondi (t / 0.1);
}

// Whether every threshold in [lo, hi] rounds to the same tenth: the search's
// answer, the rounded midpoint of a bracket inside this one, is then known.
// (The rounding is monotone, so equal ends are enough.)
bool arrondiConnu (double lo, double hi)
{
    return arrondi (lo / 0.1) == arrondi (hi / 0.1);
}
} // namespace

tormise::autoreglage::Resultat tormise::autoreglage::calculerAuto (const juce::AudioBuffer<float>& entree, double sampleRate,
                                                                   const juce::String& nomPiste,
                                                                   const juce::AudioBuffer<float>* cle)
{
    Resultat resultat;
    // What the detector reads: the key when there is one for every sample.
    const bool avecCle = cle != nullptr && cle->getNumChannels() > 0 && cle->getNumSamples() == entree.getNumSamples();
    const juce::AudioBuffer<float>& enregistrement = avecCle ? *cle : entree;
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

    const Simulation simulation (enregistrement, ch, sampleRate, W, actif, batterie);
    Memoire memoire;

    // Each round simulates several thresholds at once, all the lanes of one pass
    // (four where the processor has AVX2, else two) on each core: the one needed
    // now, and those the search may need next. The results do not depend on how
    // many are guessed.
    const bool deuxCoeurs = std::thread::hardware_concurrency() != 1;
    const size_t voies = (size_t)corvelle::Simulateur::voies();
    const size_t parTour = deuxCoeurs ? 2 * voies : voies;
    std::vector<float> lues[8];
    for (auto& l : lues)
        l.resize (simulation.blocs());
    auto simuler = [&] (const std::vector<double>& voulus)
    {
        std::array<double, 8> seuils{}, moyennes{};
        size_t n = 0;
        for (const double t : voulus)
            if (n < parTour && ! memoire.contient (t) && std::find (seuils.begin(), seuils.begin() + n, t) == seuils.begin() + n)
                seuils[n++] = t;
        if (n == 0)
            return;
        if (n <= voies)
            simulation (seuils.data(), moyennes.data(), (int)n, lues);
        else
            enParallele ([&] { simulation (seuils.data(), moyennes.data(), (int)voies, lues); },
                         [&] { simulation (seuils.data() + voies, moyennes.data() + voies, (int)(n - voies), lues + voies); });
        for (size_t k = 0; k < n; ++k)
            memoire.ajouter (seuils[k], moyennes[k]);
    };
    auto evaluer = [&] (double t)
    {
        if (! memoire.contient (t))
            simuler ({t});
        return memoire[t];
    };

    // The thresholds the bisection of [lo, hi] at step `pas` asks for, level by
    // level: the midpoint, then those of its two halves (the half the straight
    // line through both brackets points to first), and so on; after the last step,
    // or once a bracket rounds to a single tenth, the final rounded threshold.
    auto aVenir = [&] (double lo, double hi, double flo, double fhi, int pas)
    {
        const double secante = flo > fhi ? lo + (flo - cible) * (hi - lo) / (flo - fhi) : (lo + hi) / 2.0;
        const double estime = std::clamp (secante, lo, hi);
        struct Noeud
        {
            double lo, hi;
            int pas;
        };
        std::vector<Noeud> niveau{{lo, hi, pas}};
        std::vector<double> voulus;
        while (! niveau.empty() && voulus.size() < 8)
        {
            std::vector<Noeud> suivant;
            for (const auto& n : niveau)
            {
                const double mid = (n.lo + n.hi) / 2.0;
                if (n.pas == PAS_DICHOTOMIE || arrondiConnu (n.lo, n.hi))
                {
                    voulus.push_back (auDixieme (mid));
                    continue;
                }
                voulus.push_back (mid);
                suivant.insert (suivant.end(), {Noeud{n.lo, mid, n.pas + 1}, Noeud{mid, n.hi, n.pas + 1}});
            }
            // The half on the guessed path comes first in each level.
            std::stable_partition (suivant.begin(), suivant.end(),
                                   [&] (const Noeud& n) { return estime >= n.lo && estime <= n.hi; });
            niveau = std::move (suivant);
        }
        return voulus;
    };

    // Both ends of the range, with the first midpoints in case they are needed.
    {
        auto voulus = aVenir (SEUIL_BAS_DB, SEUIL_HAUT_DB, 0.0, 0.0, 0); // no guess yet
        voulus.insert (voulus.begin(), {SEUIL_BAS_DB, SEUIL_HAUT_DB});
        simuler (voulus);
    }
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
            // Bisection; lo always gives at least the target, hi less.
            double lo = SEUIL_BAS_DB, hi = SEUIL_HAUT_DB, flo = g30, fhi = g6;
            for (int pas = 0; pas < PAS_DICHOTOMIE && ! arrondiConnu (lo, hi); ++pas)
            {
                const double mid = (lo + hi) / 2.0;
                if (! memoire.contient (mid))
                    simuler (aVenir (lo, hi, flo, fhi, pas));
                const double fm = memoire[mid];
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
    constexpr auto& makeUpFait = corvelle::fait ("makeUp");
    const double makeUp = std::clamp (arrondi (2.0 * reduction) / 2.0, (double)makeUpFait.min, (double)makeUpFait.max);

    // The parameters' raw values (a choice's index) for these settings, in the
    // order the gestures are applied.
    auto choisis = Simulation::reglages (batterie);
    choisis.thresholdDb = (float)seuil;
    choisis.makeUpDb = (float)makeUp;
    // Named through the compile-time lookup: an unknown ID does not build.
    static constexpr std::array<const corvelle::Fait*, 7> ORDRE{
        &corvelle::fait ("threshold"), &corvelle::fait ("ratio"), &corvelle::fait ("attack"), &corvelle::fait ("release"),
        &corvelle::fait ("scHpf"),     &corvelle::fait ("mix"),   &corvelle::fait ("makeUp")};
    for (const auto* f : ORDRE)
        resultat.consignes.emplace_back (f->id, corvelle::brutDepuis (*f, choisis));
    resultat.texte = tormise::autoreglage::texteResume (nomPiste, seuil, reduction, makeUp);
    if (avecCle)
        resultat.texte += juce::String::fromUTF8 (" (détection simulée sur la clé externe)");
    return resultat;
}
