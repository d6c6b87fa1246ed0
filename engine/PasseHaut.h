#pragma once

// The side-chain high-pass filter step, shared by the engine and its simulator.

#include <cmath>

namespace corvelle
{
// Side-chain high-pass: 12 dB/octave Butterworth in trapezoidal state-variable form.
struct PasseHaut
{
    double k = 1.4142135623730951; // damping, Q = 1/sqrt(2)
    double a1 = 1.0, a2 = 0.0, a3 = 0.0;

    static PasseHaut pour (double hz, double sampleRate) noexcept
    {
        PasseHaut f;
        const double fc = hz < 0.45 * sampleRate ? hz : 0.45 * sampleRate;
        const double g = std::tan (3.141592653589793 * fc / sampleRate);
        f.a1 = 1.0 / (1.0 + g * (g + f.k));
        f.a2 = g * f.a1;
        f.a3 = g * f.a2;
        return f;
    }

    // One sample; s1, s2 are the channel's two states.
    double operator() (double x, double& s1, double& s2) const noexcept
    {
        const double w = x - s2;
        const double bande = a1 * s1 + a2 * w;
        const double bas = s2 + a2 * s1 + a3 * w;
        s1 = 2.0 * bande - s1;
        s2 = 2.0 * bas - s2;
        return x - k * bande - bas;
    }
};

} // namespace corvelle
