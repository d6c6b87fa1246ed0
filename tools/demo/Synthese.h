#pragma once

// A stereo demo loop for a bus compressor: kick, snare, hats, a bass line and a
// pad at 120 BPM, four bars (8 s) that repeat. Deterministic: the same length
// always gives the same samples. The kick and snare peaks stand well above the
// body of the mix, which is what a bus compressor visibly works on.

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvelle::demo
{
inline constexpr double FREQUENCE_DEMO = 48000.0;
inline constexpr double CRETE_DEMO = 0.8912509381337456; // -1 dBFS, the loop's peak

// `secondes` of the loop (the last bar cut where it falls) at `frequence`.
juce::AudioBuffer<float> synthetiserBoucle (double secondes, double frequence = FREQUENCE_DEMO);
} // namespace corvelle::demo
