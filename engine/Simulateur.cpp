#include "Simulateur.h"

#include "Interne.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelle
{
using namespace interne;
using vec::V;

Simulateur::Simulateur (const float* const* canaux, int nbCanaux, int n, double sampleRate, int tailleBloc,
                        const Reglages& reglages, bool exacte)
    : longueur (canaux == nullptr || canaux[0] == nullptr || nbCanaux <= 0 ? 0 : std::max (n, 0))
    , bloc (std::max (tailleBloc, 1))
    , blocs ((longueur + bloc - 1) / bloc)
    , nets (nettoyer (reglages))
{
    // The engine's own set-up for this rate and these settings.
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    A = coefficient ((double)CRANS_ATTACK_MS[nets.attackIndex] / 1000.0, fs);
    R = nets.releaseIndex == ReglagesNets::RELEASE_AUTO ? coefficient (AUTO_RAPIDE_S, fs)
                                                        : coefficient ((double)CRANS_RELEASE_S[nets.releaseIndex], fs);
    monte = coefficient (AUTO_LENT_MONTEE_S, fs);
    descend = coefficient (AUTO_LENT_DESCENTE_S, fs);

    // The detector over both passes: the louder channel after its filter...
    const bool stereo = nbCanaux >= 2 && canaux != nullptr && canaux[1] != nullptr;
    const bool filtre = nets.hpfIndex >= 0;
    const PasseHaut f = filtre ? PasseHaut::pour ((double)CRANS_SC_HPF[nets.hpfIndex], fs) : PasseHaut{};
    double s1[2]{}, s2[2]{};
    niveauxDb.resize ((size_t)longueur * 2);
    double* sortie = niveauxDb.data();
    for (int passe = 0; passe < 2; ++passe)
        for (int debut = 0; debut < longueur; debut += bloc)
        {
            const int fin = std::min (debut + bloc, longueur);
            for (int i = debut; i < fin; ++i)
            {
                const double xg = canaux[0][i];
                V niveau = vec::valeurAbsolue (_mm_set_sd (filtre ? f (xg, s1[0], s2[0]) : xg));
                if (stereo)
                {
                    const double xd = canaux[1][i];
                    niveau = _mm_max_pd (vec::valeurAbsolue (_mm_set_sd (filtre ? f (xd, s1[1], s2[1]) : xd)), niveau);
                }
                *sortie++ = _mm_cvtsd_f64 (niveau);
            }
            for (int c = 0; c < 2; ++c)
                nettoyerEtatsFiltre (s1[c], s2[c]);
        }

    // ... then in dB, two at a time, with the engine's logarithm or the library's.
    const V rien = vec::val (-std::numeric_limits<double>::infinity());
    const size_t total = niveauxDb.size();
    for (size_t i = 0; i < total; i += 2)
    {
        double* p = niveauxDb.data() + i;
        const bool deux = i + 1 < total;
        const V niveau = deux ? _mm_loadu_pd (p) : _mm_load_sd (p);
        const V ln = exacte ? vec::logarithmeBibliotheque (niveau) : vec::logarithme (niveau);
        const V db = vec::choisir (_mm_cmpgt_pd (niveau, vec::val (SEUIL_DETECTION)), CourbeV::enDb (ln), rien);
        if (deux)
            _mm_storeu_pd (p, db);
        else
            _mm_store_sd (p, db);
    }
}

void Simulateur::reductions (float thresholdDb, float* parBloc) const noexcept
{
    reductions (thresholdDb, thresholdDb, parBloc, nullptr);
}

void Simulateur::reductions (float seuilA, float seuilB, float* parBlocA, float* parBlocB) const noexcept
{
    // The threshold as the engine takes it from its settings.
    auto net = [] (float seuil)
    {
        Reglages r{};
        r.thresholdDb = seuil;
        return nettoyer (r).thresholdDb;
    };
    if (nets.releaseIndex == ReglagesNets::RELEASE_AUTO)
        parcourir<true> (net (seuilA), net (seuilB), parBlocA, parBlocB);
    else
        parcourir<false> (net (seuilA), net (seuilB), parBlocA, parBlocB);
}

// Threshold A in the low lane, B in the high lane: every operation is done lane
// by lane, so each lane gives what the engine gives for its threshold.
template <bool Auto> void Simulateur::parcourir (double seuilA, double seuilB, float* parBlocA, float* parBlocB) const noexcept
{
    const CourbeV courbe (_mm_set_pd (seuilB, seuilA), 1.0 - 1.0 / (double)CRANS_RATIO[nets.ratioIndex],
                          (double)GENOU_DB[nets.ratioIndex]);
    const V zero = _mm_setzero_pd();
    EnveloppesV<Auto> env{zero, zero, zero, zero, vec::val (R), vec::val (A), vec::val (monte), vec::val (descend)};

    const double* niveau = niveauxDb.data();
    for (int passe = 0; passe < 2; ++passe)
        for (int b = 0; b < blocs; ++b)
        {
            const int n = std::min (bloc, longueur - b * bloc);
            for (int j = 0; j < n; ++j)
                env.pas (courbe.reduction (_mm_set1_pd (niveau[j])));
            niveau += n;

            // End of block, as the engine does it, for each lane.
            alignas (16) double gp[2], gs[2], ga[2], go[2];
            _mm_store_pd (gp, env.gp);
            _mm_store_pd (gs, env.gs);
            _mm_store_pd (ga, env.ga);
            _mm_store_pd (go, env.go);
            for (int l = 0; l < 2; ++l)
                nettoyerEnveloppes (gp[l], gs[l], ga[l], go[l]);
            env.gp = _mm_load_pd (gp);
            env.gs = _mm_load_pd (gs);
            env.ga = _mm_load_pd (ga);
            env.go = _mm_load_pd (go);
            if (passe == 1)
            {
                parBlocA[b] = (float)go[0];
                if (parBlocB != nullptr)
                    parBlocB[b] = (float)go[1];
            }
        }
}
} // namespace corvelle
