#pragma once

// The benchmarks' test signal: two seconds of a drum-bus-like stereo signal at
// 48 kHz (decaying bursts over a softer bed, left and right differing), the
// same for the engine alone and for the processor.

#include <cmath>
#include <cstdint>
#include <vector>

namespace corvelle::banc
{
inline constexpr int SECONDES = 2;
inline constexpr double FS = 48000.0;

// A drum-bus-like test signal: decaying bursts over a softer bed, left and right differing.
struct Signal
{
    std::vector<float> g, d;
    Signal()
    {
        const int n = (int)(SECONDES * FS);
        g.resize ((size_t)n);
        d.resize ((size_t)n);
        uint32_t graine = 1;
        auto alea = [&graine]
        {
            graine = graine * 1664525u + 1013904223u;
            return (float)(graine >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / FS;
            const double env = std::exp (-std::fmod (t, 0.25) * 18.0);
            const float lit = 0.2f * (float)std::sin (2 * M_PI * 110 * t);
            g[(size_t)i] = (float)(0.9 * env) * alea() + lit;
            d[(size_t)i] = (float)(0.8 * env) * alea() + 0.9f * lit;
        }
    }
};

inline const Signal& signal()
{
    static Signal s;
    return s;
}
} // namespace corvelle::banc
