/*
 * Adds up synthesised instruments, bar by bar, in a stereo track of doubles, then scales the whole
 * to a fixed peak and converts it to float. Each instrument function adds its samples to the
 * shared Piste from a start index, so sounds overlap freely and their order does not matter to the
 * sum. The drums also share one Bruit, whose state moves with each draw: reordering the drum
 * calls, or changing how many draws one makes, changes the noise in the sounds after it.
 */
#include "Synthese.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace corvelle::demo
{
namespace
{
    constexpr double PI = 3.14159265358979323846;
    constexpr double TEMPS_S = 0.5; // one beat at 120 BPM
    constexpr int TEMPS_PAR_MESURE = 4;
    constexpr int MESURES_BOUCLE = 4;

    // Roots of the bass (MIDI notes) and the pad chords, one per bar: Am, F, C, G.
    constexpr int BASSE[MESURES_BOUCLE] = {33, 29, 36, 31};
    constexpr int ACCORDS[MESURES_BOUCLE][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

    // Equal temperament around note 69 at 440 Hz: the first bass note, 33, is 36 semitones lower,
    // hence 440 / 8 = 55 Hz.
    double hertz (double midi)
    {
        return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
    }

    // A small deterministic noise source (xorshift32), uniform in [-1, 1).
    struct Bruit
    {
        // Must start non-zero: zero is a fixed point of the three shifts and would give -1 for
        // ever. A non-zero state never reaches it.
        uint32_t etat;
        double suivant()
        {
            etat ^= etat << 13;
            etat ^= etat >> 17;
            etat ^= etat << 5;
            return etat / 2147483648.0 - 1.0;
        }
    };

    // One-pole low-pass; the high-pass is the input minus it.
    struct PasseBas
    {
        // a is the share of the gap to the input closed at each sample, y the last output. For 420
        // Hz at 48 kHz, a is about 0.053.
        double a, y = 0.0;
        PasseBas (double frequenceCoupure, double fe)
            : a (1.0 - std::exp (-2.0 * PI * frequenceCoupure / fe))
        {
        }
        double operator() (double x) { return y += a * (x - y); }
    };

    struct Piste
    {
        std::vector<double> g, d;
        int n;
        explicit Piste (int taille)
            : g ((size_t)taille)
            , d ((size_t)taille)
            , n (taille)
        {
        }
        void ajouter (int i, double gauche, double droite)
        {
            // Cuts whatever runs past the end, so the instruments can write their full tails
            // without knowing the track's length.
            if (i >= 0 && i < n)
            {
                g[(size_t)i] += gauche;
                d[(size_t)i] += droite;
            }
        }
    };

    void grosseCaisse (Piste& p, int debut, double fe, Bruit& bruit)
    {
        double phase = 0.0;
        const int duree = (int)(0.45 * fe);
        for (int k = 0; k < duree; ++k)
        {
            const double t = k / fe;
            // The pitch falls from 125 Hz towards 45 Hz with a 35 ms time constant. Summing phase
            // steps keeps the sine continuous while its frequency moves.
            phase += 2.0 * PI * (45.0 + 80.0 * std::exp (-t / 0.035)) / fe;
            double v = std::sin (phase) * std::exp (-t / 0.16);
            if (t < 0.003)
                v += 0.4 * bruit.suivant() * (1.0 - t / 0.003); // beater click
            // The last 10 ms fade linearly, so the cut at 0.45 s makes no click.
            v *= 0.95 * std::min (1.0, (duree - k) / (0.01 * fe));
            p.ajouter (debut + k, v, v);
        }
    }

    void caisseClaire (Piste& p, int debut, double fe, Bruit& bruit)
    {
        PasseBas grave (1500.0, fe);
        const int duree = (int)(0.3 * fe);
        for (int k = 0; k < duree; ++k)
        {
            const double t = k / fe;
            const double b = bruit.suivant();
            const double timbre = 0.35 * std::sin (2.0 * PI * 185.0 * t) * std::exp (-t / 0.045);
            const double fil = 0.5 * (b - grave (b)) * std::exp (-t / 0.075);
            const double v = timbre + fil;
            p.ajouter (debut + k, 0.95 * v, v);
        }
    }

    void charleston (Piste& p, int debut, double niveau, double decroissanceS, double fe, Bruit& bruit)
    {
        PasseBas grave (6000.0, fe);
        // Six time constants, where the envelope is down to about 0.25 % of its start: 0.015 s of
        // decay lasts 0.09 s, 0.06 s lasts 0.36 s.
        const int duree = (int)(decroissanceS * 6.0 * fe);
        for (int k = 0; k < duree; ++k)
        {
            const double b = bruit.suivant();
            const double v = niveau * (b - grave (b)) * std::exp (-(k / fe) / decroissanceS);
            p.ajouter (debut + k, 0.7 * v, v);
        }
    }

    void basse (Piste& p, int debut, int duree, double frequence, double fe)
    {
        PasseBas filtre (420.0, fe);
        PasseBas filtre2 (420.0, fe);
        double phase = 0.0;
        // The release is added after duree, so a note occupies 20 ms more than its caller asks
        // for.
        const int relache = (int)(0.02 * fe);
        for (int k = 0; k < duree + relache; ++k)
        {
            phase += frequence / fe;
            // Keeps the phase in [0, 1), which the saw below maps to [-1, 1).
            phase -= std::floor (phase);
            const double scie = 2.0 * phase - 1.0;
            const double attaque = std::min (1.0, k / (0.003 * fe));
            const double corps = 0.6 + 0.4 * std::exp (-(k / fe) / 0.08);
            const double fin = k < duree ? 1.0 : 1.0 - (double)(k - duree) / relache;
            const double v = 0.5 * filtre2 (filtre (scie)) * attaque * corps * fin;
            p.ajouter (debut + k, v, v);
        }
    }

    // A chord of detuned saws, one of each pair leaning left and the other right.
    void nappe (Piste& p, int debut, int duree, const int (&notes)[3], double fe)
    {
        // The fade runs 0.25 s past the bar while the next chord rises over 0.3 s, so neighbouring
        // chords cross over.
        const int fondu = (int)(0.25 * fe);
        for (int voix = 0; voix < 6; ++voix)
        {
            // Voices 0 and 1 play the first note, 2 and 3 the second, 4 and 5 the third. The
            // factors shift each by about 4 cents: a 220 Hz note becomes 219.5 and 220.5 Hz, which
            // beat about once a second.
            const double f = hertz (notes[voix / 2]) * (voix % 2 == 0 ? 0.9977 : 1.0023);
            const double gauche = voix % 2 == 0 ? 1.0 : 0.45, droite = voix % 2 == 0 ? 0.45 : 1.0;
            PasseBas filtre (1100.0, fe);
            double phase = 0.17 * voix;
            for (int k = 0; k < duree + fondu; ++k)
            {
                phase += f / fe;
                phase -= std::floor (phase);
                const double montee = std::min (1.0, k / (0.3 * fe));
                const double fin = k < duree ? 1.0 : 1.0 - (double)(k - duree) / fondu;
                const double v = 0.07 * filtre (2.0 * phase - 1.0) * montee * fin;
                p.ajouter (debut + k, gauche * v, droite * v);
            }
        }
    }
} // namespace

juce::AudioBuffer<float> synthetiserBoucle (double secondes, double fe)
{
    const int n = std::max (0, (int)std::llround (secondes * fe));
    Piste piste (n);
    Bruit bruit{0x2545F491u};
    // At 48 kHz a beat is 24000 samples, a bar 96000 and an eighth 12000. Rounding the beat once
    // and deriving the bar from it keeps beats and bars aligned at other rates.
    const int temps = (int)std::llround (TEMPS_S * fe);
    const int mesure = temps * TEMPS_PAR_MESURE;
    const int croche = temps / 2;

    for (int m = 0; m * mesure < n; ++m)
    {
        const int debut = m * mesure;
        // The fifth bar returns to the first chord, with the tails of the fourth still sounding
        // under it.
        const int tour = m % MESURES_BOUCLE;
        nappe (piste, debut, mesure, ACCORDS[tour], fe);
        for (int t = 0; t < TEMPS_PAR_MESURE; ++t)
        {
            const int d = debut + t * temps;
            grosseCaisse (piste, d, fe, bruit);
            if (t % 2 == 1)
                caisseClaire (piste, d, fe, bruit);
            charleston (piste, d, 0.10, 0.015, fe, bruit);
            charleston (piste, d + croche, 0.16, t == 3 ? 0.06 : 0.02, fe, bruit); // open on the last off-beat
            // Bass in eighths, an octave jump on the last one of the bar.
            basse (piste, d, croche - (int)(0.03 * fe), hertz (BASSE[tour]), fe);
            // Asked for 30 ms less than an eighth, the note with its 20 ms release still ends 10
            // ms before the next: 10560 + 960 = 11520 of 12000 samples.
            basse (piste, d + croche, croche - (int)(0.03 * fe), hertz (BASSE[tour] + (t == 3 ? 12 : 0)), fe);
        }
    }

    double crete = 0.0;
    for (int i = 0; i < n; ++i)
        crete = std::max ({crete, std::abs (piste.g[(size_t)i]), std::abs (piste.d[(size_t)i])});
    // One gain for both channels keeps the stereo balance: a peak of 1.6 gives about 0.557. An
    // empty or silent track gets 0 instead of a division by zero.
    const double gain = crete > 0.0 ? CRETE_DEMO / crete : 0.0;

    juce::AudioBuffer<float> sortie (2, n);
    for (int i = 0; i < n; ++i)
    {
        sortie.setSample (0, i, (float)(piste.g[(size_t)i] * gain));
        sortie.setSample (1, i, (float)(piste.d[(size_t)i] * gain));
    }
    return sortie;
}
} // namespace corvelle::demo
