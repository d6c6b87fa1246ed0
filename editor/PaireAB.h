#pragma once

// The header's A/B pair: the keys "A" and "B", the current slot's lit, and the
// copy key ("A→B" while A is current, "B→A" while B is).

#include "SelectionPresets.h"
#include "Touche.h"

class PaireAB : public juce::Component
{
public:
    explicit PaireAB (SelectionPresets& s);

    // Lights the current slot's key and names the copy; repaints only what changed.
    void suivre();

    void resized() override;

    SelectionPresets& selection;
    Touche a{"A"}, b{"B"}, copie{{}};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaireAB)
};
