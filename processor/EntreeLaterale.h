#pragma once

// The side-chain input: a second input bus, of one or two channels, off until
// the host enables it, whose samples then feed the detector in place of the
// main input's (the engine's key). The processor's one place that knows it.

#include <juce_audio_processors/juce_audio_processors.h>

#include "Moteur.h"

#include <atomic>

namespace corvelle
{
class EntreeLaterale
{
public:
    // The bus's name; the processor declares it stereo and disabled.
    static constexpr const char* NOM = "Side-chain";

    // Whether the layout's side-chain is one the processor takes: absent,
    // disabled, mono or stereo. The main buses are not looked at.
    static bool accepte (const juce::AudioProcessor::BusesLayout& disposition);

    // Before playing. attendreSignal: the host cannot tell whether it routed
    // anything to the bus (an LV2 host feeds an unrouted input silence, and the
    // framework's LV2 wrapper enables every bus), so the key drives the
    // detector only from its first sample that is not zero on.
    void preparer (bool attendreSignal) noexcept;

    // Audio thread: this block's key, or none when the bus is disabled, absent
    // from the buffer, or (see preparer) has carried nothing but zeros so far.
    Cle cleDuBloc (const juce::AudioProcessor& processeur, const juce::AudioBuffer<float>& bloc) noexcept;

    // Whether a buffer channel is one of the key's (the processor leaves it alone).
    bool estCanalDeCle (int canal) const noexcept { return canal >= premierCanal && canal < premierCanal + nbCanaux; }

    // Whether the key drove the detector in the last block; read by other threads.
    std::atomic<bool> pilote{false};

private:
    const float* canaux[2]{};
    int premierCanal = -1, nbCanaux = 0;
    bool attendre = false, entendue = false;
};
} // namespace corvelle
