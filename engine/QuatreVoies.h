#pragma once

// The engine's two independent passes, and the simulator's detector, four samples
// at a time, in the best instruction set of the processor (QuatreVoies.cpp, chosen
// at run time). Each lane computes exactly the doubles of the two-lane code.

#include <cstdint>

namespace corvelle::interne::quatreVoies
{
// The instruction sets compiled in that this processor runs, best first, as
// Highway's target bits (HWY_AVX2...): how many were written to sortie.
int jeux (int64_t* sortie, int max) noexcept;

// For tests and measurements: every call from now on uses this set (0: the best
// again). False, and nothing changes, when it is not one of jeux().
bool imposerJeu (int64_t cible) noexcept;

// In place, n detector levels to dB; -inf at or below -60 dBFS and for NaN. The
// simulator's detector.
void enDb (double* niveaux, int n, bool exacte) noexcept;

// The simulator's replay of four thresholds at once, one per lane (see rejouer
// in Interne.h); parBloc holds four outputs, null where a lane is not wanted.
void rejouer (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
              double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept;

// In place, n values: detector levels in, target gain reductions (dB) out, through
// the static curve (threshold, slope 1 - 1/ratio, knee width).
void reductions (double* niveaux, int n, double thresholdDb, double slope, double kneeDb, bool exacte) noexcept;

// The same straight from the samples of one or two channels (droite may be null),
// the detector level being the louder channel: n target reductions into e.
void cibles (const float* gauche, const float* droite, double* e, int n, double thresholdDb, double slope, double kneeDb,
             bool exacte) noexcept;

// The engine's four followers, handed from one unit to the other; and back from
// passe, the largest magnitude of its input samples (0 for none).
struct Enveloppes
{
    double gp, gs, ga, go;
    double crete = 0.0;
};

// What one pass needs besides the samples: the curve, the output, the envelopes'
// coefficients.
struct Passe
{
    double thresholdDb, slope, kneeDb, makeUpDb, mix;
    double R, A, monte, descend;
    bool autoRelease, ecrire, exacte;
};

// The whole pass over n samples (a multiple of four) of one or two channels
// (droite may be null), without the side-chain filter: target reductions, the
// envelopes sample by sample, the output. The three stages run on different
// groups of four samples in one loop (the target reductions of the next group
// and the output of the previous one beside the envelopes of this one), so that
// the processor fills the envelopes' waits with the rest. The same doubles as
// the three passes one after the other.
void passe (float* gauche, float* droite, int n, const Passe& p, Enveloppes& env) noexcept;

// Applies the output gain of n gain reductions (dB) to n samples of one or two
// channels (droite may be null): make-up on the wet part, mix with the dry.
void appliquer (float* gauche, float* droite, const double* reductionDb, int n, double makeUpDb, double mix) noexcept;
} // namespace corvelle::interne::quatreVoies
