#pragma once

// The engine's passes, and the simulator's detector and replay, four samples (or
// thresholds) at a time, in the best instruction set of the processor
// (QuatreVoies.cpp, compiled once per instruction set and chosen at run time by
// Aiguillage.cpp). Every set computes the same doubles.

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
void enDb (double* niveaux, int n) noexcept;

// The simulator's replay of four thresholds at once, one per lane (see rejouer
// in Interne.h); parBloc holds four outputs, null where a lane is not wanted
// (with the last two null, in two lanes, faster where four take two registers).
void rejouer (const double* niveauxDb, int longueur, int bloc, const double seuilsDb[4], double slope, double kneeDb, double R,
              double A, double monte, double descend, bool autoRelease, float* const* parBloc) noexcept;

// The largest magnitude among n samples of one or two channels (droite may be
// null); NaN samples are passed over; 0 for none.
double crete (const float* gauche, const float* droite, int n) noexcept;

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
    bool autoRelease, ecrire;
};

// The whole pass over n samples of one or two channels (droite may be null),
// without the side-chain filter: target reductions, the envelopes sample by
// sample, the output (when p.ecrire), and the input's peak. The three stages
// run on different groups of samples in one loop (the target reductions of the
// next group and the output of the previous one beside the envelopes of this
// one), so that the processor fills the envelopes' waits with the rest.
void passe (float* gauche, float* droite, int n, const Passe& p, Enveloppes& env) noexcept;

// The same from samples the detector reads already in doubles (the side-chain
// filter's output, or an external key): filtreG and filtreD (null for one
// channel) are what the detector reads, gauche and droite (null for one
// channel) the samples the output gain applies to; the two need not have the
// same channels. Not the input's peak.
void passeFiltree (const double* filtreG, const double* filtreD, float* gauche, float* droite, int n, const Passe& p,
                   Enveloppes& env) noexcept;
} // namespace corvelle::interne::quatreVoies
