#pragma once

// The reporter: every 300 ms, while the link is up and the input carried signal
// during the last second, hands the gain reduction and the input level to the
// link member, whose thread sends them (a report still waiting is replaced).
// It reads only the three atomics its owner lends it, which outlive it.

#include "Membre.h"

#include <atomic>

namespace tormise::reseau
{
class FilReduction : public juce::Thread
{
public:
    static constexpr int PERIODE_MS = 300;
    static constexpr double SILENCE_MS = 1000.0; // reports stop after this long without signal
    static constexpr int ARRET_MS = 2000;        // allowed to the thread at destruction

    // What the audio thread leaves for the reporter.
    struct Sources
    {
        const std::atomic<float>& reductionDb;      // the last block's gain reduction
        std::atomic<float>& creteEntree;            // the input's running peak, taken (exchanged with 0) each pass
        const std::atomic<double>& dernierSignalMs; // millisecond-counter time of the last sounding block
    };

    FilReduction (Membre& m, Sources s)
        : juce::Thread ("Corvelle reduction")
        , membre (m)
        , sources (s)
    {
    }
    ~FilReduction() override { stopThread (ARRET_MS); }

    void run() override;

private:
    Membre& membre;
    const Sources sources;
};
} // namespace tormise::reseau
