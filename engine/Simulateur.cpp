#include "Simulateur.h"

#include "Interne.h"
#include "QuatreVoies.h"
#include "VoiesHighway-inl.h"

#include <algorithm>
#include <cmath>

namespace corvelle
{
using namespace interne;

Simulateur::Simulateur (const float* const* canaux, int nbCanaux, int n, double sampleRate, int tailleBloc,
                        const Reglages& reglages)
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
            using Un = vec::HWY_NAMESPACE::Un;
            for (int i = debut; i < fin; ++i)
            {
                const double xg = canaux[0][i];
                const Un::V g = Un::val (filtre ? f (xg, s1[0], s2[0]) : xg);
                if (stereo)
                {
                    const double xd = canaux[1][i];
                    *sortie++ = Un::premier (niveauDe<Un> (g, Un::val (filtre ? f (xd, s1[1], s2[1]) : xd)));
                }
                else
                    *sortie++ = Un::premier (niveauDe<Un> (g));
            }
            for (int c = 0; c < 2; ++c)
                nettoyerEtatsFiltre (s1[c], s2[c]);
        }

    // ... then in dB, with the engine's logarithm, four at a time, in pieces an
    // int can count.
    constexpr size_t PIECE = size_t{1} << 20;
    const size_t total = niveauxDb.size();
    for (size_t i = 0; i < total; i += PIECE)
        interne::quatreVoies::enDb (niveauxDb.data() + i, (int)std::min (PIECE, total - i));
}

// Every operation is done lane by lane, so each lane gives what the engine gives
// for its threshold. Lanes beyond `nombre` repeat the last threshold and are not
// written.
void Simulateur::reductions (const float* seuils, int nombre, float* const* parBloc) const noexcept
{
    if (nombre <= 0 || longueur == 0)
        return;
    nombre = std::min (nombre, voies());
    // The thresholds as the engine takes them from its settings.
    double nets4[4];
    float* sorties[4]{};
    for (int l = 0; l < 4; ++l)
    {
        Reglages r{};
        r.thresholdDb = seuils[std::min (l, nombre - 1)];
        nets4[l] = nettoyer (r).thresholdDb;
        sorties[l] = l < nombre ? parBloc[l] : nullptr;
    }
    const bool autoRelease = nets.releaseIndex == ReglagesNets::RELEASE_AUTO;
    const double pente = 1.0 - 1.0 / (double)CRANS_RATIO[nets.ratioIndex], genou = (double)GENOU_DB[nets.ratioIndex];
    interne::quatreVoies::rejouer (niveauxDb.data(), longueur, bloc, nets4, pente, genou, R, A, monte, descend, autoRelease,
                                   sorties);
}
} // namespace corvelle
