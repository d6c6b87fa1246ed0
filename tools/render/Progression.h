#pragma once

// A progress bar on stderr, drawn only when stderr is a terminal and the file is
// long enough for it to matter; otherwise every call does nothing.

#include <juce_core/juce_core.h>

namespace corvelle::rendu
{
class Progression
{
public:
    static constexpr double DUREE_MIN_S = 5.0;

    Progression (bool permise, juce::int64 total, double dureeS);
    ~Progression(); // erases the bar

    void avancer (juce::int64 fait);

private:
    bool active;
    juce::int64 total;
    int dernierPourcent = -1;
};
} // namespace corvelle::rendu
