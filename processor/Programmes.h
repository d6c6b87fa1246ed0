#pragma once

// The factory presets as the plug-in's programs: a fixed count for the
// plug-in's lifetime, the presets' names, and a program change that moves all
// seven parameters as host-notified gestures on the message thread.
//
// A host may ask for a program from another thread (an LV2 host restores a
// preset's state from its own): the choice is recorded at once and the values
// follow on the message thread, all seven together, so that a program is
// never applied half-way across two threads.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace corvelle
{
class Programmes : private juce::AsyncUpdater
{
public:
    explicit Programmes (juce::AudioProcessorValueTreeState& parametres);
    ~Programmes() override;

    static int nombre() noexcept;
    static juce::String nom (int index);

    // The last program chosen (0, the fresh instance's values, at first).
    int courant() const noexcept { return choisi.load(); }

    // Any thread. An index out of range changes nothing.
    void choisir (int index);

    // The program a restored state was saved with, moving no parameter (the
    // state holds the values). A missing or unusable one is the first program.
    void retablir (const juce::var& index);

    // The state's root attribute holding the current program.
    static inline const juce::Identifier CLE{"programme"};

private:
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& parametres;
    std::atomic<int> choisi{0}, enAttente{-1};
};
} // namespace corvelle
