#pragma once

// The reporter: every 300 ms, while the link is up and the input carried signal
// during the last second, hands the gain reduction and the input level to the
// link member, whose thread sends them (a report still waiting is replaced).

#include "processor/PluginProcessor.h"

class CorvelleProcessor::FilReduction : public juce::Thread
{
public:
    static constexpr int PERIODE_MS = 300;
    static constexpr double SILENCE_MS = 1000.0; // reports stop after this long without signal
    static constexpr int ARRET_MS = 2000;        // allowed to the thread at destruction

    explicit FilReduction (CorvelleProcessor* p)
        : juce::Thread ("Corvelle reduction")
        , processeur (p)
    {
    }
    ~FilReduction() override { stopThread (ARRET_MS); }

    void run() override;

private:
    CorvelleProcessor* const processeur;
};
