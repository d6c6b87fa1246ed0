#pragma once

// A/B: two complete settings to compare. The parameters always hold the
// current slot; the other slot is kept here. Switching moves every parameter
// that differs between the two as one host-notified gesture each; "copy"
// makes the other slot the same as the current one.
//
// Saved with the project as extra PARAM children whose IDs are no parameter's
// ("ab:courant" and "ab:<parameter ID>"): a version without A/B keeps them
// and writes them back untouched, and opens the project with the current
// slot's values. Nothing is written while B was never used (A current, no
// other slot): such a state is exactly what a version without A/B writes.

#include "Preregles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <optional>

namespace corvelle
{
class ComparaisonAB
{
public:
    explicit ComparaisonAB (juce::AudioProcessorValueTreeState& parametres);

    enum class Case
    {
        a,
        b
    };

    Case courante() const;
    // The other slot's values; nothing while it was never set (it then takes
    // the current values at the first switch).
    std::optional<Valeurs> autre() const;

    // Message thread.
    void basculer();
    void copierVersAutre();
    // Shows slot `c`: a switch when it is not the current one.
    void choisir (Case c);

    // The state: the children this writes, on a copy of the parameter tree
    // (any thread); and a restored tree read back (none there: A, no other slot).
    void ecrire (juce::ValueTree& etat) const;
    void lire (const juce::ValueTree& etat);

    static inline const juce::String PREFIXE{"ab:"};

private:
    juce::AudioProcessorValueTreeState& parametres;
    mutable std::mutex verrou;
    Case caseCourante = Case::a;
    std::optional<Valeurs> valeursAutre;
};
} // namespace corvelle
