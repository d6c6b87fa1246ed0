#pragma once

// What an engine reports when it is fed a recording twice over, in blocks of a
// fixed size with its settings held still: the gain reduction at the end of each
// block of the second pass (the first one only warms it up), for any threshold.
//
// The detector does not depend on the threshold: its levels are computed once,
// here. Each threshold then costs only the static curve and the envelopes, and
// gives exactly the readings the engine would.

#include "Moteur.h"

#include <vector>

namespace corvelle
{
class Simulateur
{
public:
    // One or two channels of `longueur` samples; only the ratio, attack, release
    // and side-chain filter of `reglages` matter (the threshold is given to
    // reductions, the output settings do not change the reduction).
    Simulateur (const float* const* canaux, int nbCanaux, int longueur, double sampleRate, int bloc, const Reglages& reglages);

    int nombreBlocs() const noexcept { return blocs; }

    // The reduction readings (reductionDb) after each block of the second pass,
    // nombreBlocs() values, for up to voies() thresholds at once (any more are
    // ignored), for about the cost of one: parBloc[k] receives the readings of
    // seuils[k]. Safe to call from several threads.
    void reductions (const float* seuils, int nombre, float* const* parBloc) const noexcept;

    // How many thresholds one call follows at once: the four lanes of the
    // processor's best instruction set.
    static constexpr int voies() noexcept { return 4; }

private:
    int longueur, bloc, blocs;
    ReglagesNets nets;
    double A = 0.0, R = 0.0, monte = 0.0, descend = 0.0;
    // Detector level in dB of every sample of both passes; -inf where the
    // detector gives no reduction (at or below -60 dBFS).
    std::vector<double> niveauxDb;
};
} // namespace corvelle
