#pragma once

// A progress bar on stderr, drawn only when stderr is a terminal and the file is
// long enough for it to matter; otherwise every call does nothing. In a batch's
// child, the progress goes instead to the parent as "DONE TOTAL" lines on a
// descriptor of its own, and the parent draws one bar for the whole batch.

#include <juce_core/juce_core.h>

namespace corvelle::rendu
{
class Progression
{
public:
    static constexpr double DUREE_MIN_S = 5.0;

    Progression (bool permise, juce::int64 total, double dureeS, int fdParent = -1);
    ~Progression(); // erases the bar

    void avancer (juce::int64 fait);

private:
    bool active;
    int fdParent;
    juce::int64 total;
    int dernierPourcent = -1;
};
} // namespace corvelle::rendu
