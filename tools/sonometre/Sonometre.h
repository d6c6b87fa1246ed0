#pragma once

// Loudness of a stream, one or two channels, gathered piece by piece:
// integrated loudness (LUFS), loudness range (LU) and true peak, by the
// K-weighting, 400 ms blocks every 100 ms with an absolute gate at -70 LUFS and
// a relative gate 10 LU below, and 3 s blocks every second gated at -70 LUFS
// and 20 LU below for the range (its 10th to 95th percentile). Each channel
// weighs 1: a mono file is the single channel it is.
//
// The blocks are kept in histograms of 1/200 LU bins holding the count and
// the exact sum of the energies in each, so that memory stays the same
// whatever the length and the figures stray from those of a list of every
// block by less than 0.01 LU. Standard C++ only.

#include "CreteVraie.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvelle::sonometre
{
class Histogramme
{
public:
    Histogramme();
    void ajouter (double energie); // blocks below the absolute gate are left out
    // Mean energy of the blocks at or above `seuil` (their count in `nombre`).
    double moyenneDepuis (double seuil, std::uint64_t& nombre) const;
    // Energy of the k-th block (from 0) in increasing order among those at or above `seuil`, as the mean of its bin.
    double rang (double seuil, std::uint64_t k) const;

private:
    static int indice (double energie);
    std::vector<std::uint64_t> nombres;
    std::vector<double> sommes;
};

class Sonometre
{
public:
    // canaux: 1 or 2. frequence: the sample rate in Hz.
    Sonometre (int canaux, double frequence);

    void ajouter (const float* const* canaux, int n);

    double integreLufs() const;                         // -inf when no block passes the gates
    double plageLu() const;                             // 0 when there is none
    double creteVraie() const { return crete.crete(); } // linear

private:
    void filtrer (const float* const* canaux, int n);
    void finirSegment();

    int nbCanaux;
    std::int64_t tramesSegment; // frames in 100 ms
    std::array<double, 5> b{}, a{};
    std::array<std::array<double, 4>, 2> etats{}; // the filter's state per channel
    std::array<double, 30> segments{};            // energy sums of the last 30 segments (ring)
    std::int64_t nbSegments = 0, dansSegment = 0;
    double sommeSegment = 0.0;
    Histogramme blocs, blocsCourts;
    CreteVraie crete;
};

// LUFS of a mean square energy.
double versLufs (double energie);
} // namespace corvelle::sonometre
