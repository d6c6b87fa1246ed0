#pragma once

// True peak of a stream, per channel: the signal interpolated four times
// between its samples by a polyphase windowed-sinc filter (24 taps a phase,
// Kaiser window), then each local maximum that could be the largest refined
// by the parabola through it and its two oversampled neighbours. Four points a
// sample can miss a peak between them by up to 0.17 dB at a quarter of the
// sample rate; with the parabola a long sine there reads within 0.005 dB of
// its amplitude whatever its phase (0.05 dB at 0.45 of the rate). The signal
// is taken as silence before its first sample and after its last.
//
// Standard C++ only. The interpolation runs on vectors of the compiler's
// vector extension, compiled for AVX-512, for AVX2 with FMA and for the
// baseline on x86-64 and chosen at run time (Variantes.h).

#include <array>
#include <vector>

namespace corvelle::sonometre
{
class CreteVraie
{
public:
    static constexpr int FACTEUR = 4; // points per sample
    static constexpr int DEMI = 12;   // taps on each side of the point interpolated

    explicit CreteVraie (int canaux);

    // n frames of each channel; canaux[c] points to channel c's samples.
    void ajouter (const float* const* canaux, int n);

    // Largest magnitude over every channel, linear (0 for silence), the
    // interpolation completed past the last sample as if silence followed.
    double crete() const;

private:
    static constexpr int HISTOIRE = 2 * DEMI - 1; // samples kept from one call to the next
    static constexpr int MORCEAU = 2048;          // frames interpolated at a time

    struct Canal
    {
        std::vector<float> tampon;         // HISTOIRE samples of history, then the new ones
        std::array<float, 2> precedents{}; // the last two oversampled magnitudes of the previous piece
        double crete = 0.0;
    };

    // Interpolates `n` new frames already placed after the history of `canal`,
    // then keeps the last HISTOIRE samples as the next piece's history.
    void traiter (Canal& canal, int n);

    std::vector<Canal> voies;
    std::vector<float> points; // a piece's three interpolated phases, then the largest magnitude at each sample
};
} // namespace corvelle::sonometre
