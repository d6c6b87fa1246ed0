#include "Parametres.h"
#include "PluginProcessor.h"

#include <cmath>

namespace corvelle
{
int indexChoix (float brut) noexcept
{
    return (int)std::nearbyint (brut); // the default rounding mode sends halves to even
}

Reglages versReglages (const ValeursBrutes& v) noexcept
{
    auto charger = [&v] (int i) { return v[(size_t)i]->load (std::memory_order_relaxed); };

    Reglages r;
    r.thresholdDb = charger (0);
    r.ratio = CRANS_RATIO[std::clamp (indexChoix (charger (1)), 0, 2)];
    r.attackMs = CRANS_ATTACK_MS[std::clamp (indexChoix (charger (2)), 0, 5)];
    const int release = indexChoix (charger (3));
    r.releaseS = release > 3 ? 0.0f : CRANS_RELEASE_S[std::max (release, 0)];
    r.makeUpDb = charger (4);
    r.mixPct = charger (5);
    const int hpf = indexChoix (charger (6));
    r.scHpfHz = hpf <= 0 ? 0.0f : CRANS_SC_HPF[std::min (hpf, 3) - 1];
    return r;
}

juce::String texteSigne (float valeur, int)
{
    return valeur > 0.04f ? "+" + juce::String (valeur, 1) : juce::String (valeur, 1);
}
} // namespace corvelle

juce::AudioProcessorValueTreeState::ParameterLayout CorvelleProcessor::reglages()
{
    using namespace juce;
    using corvelle::IDS;

    auto signe = [] (float valeur, int longueurMax) { return corvelle::texteSigne (valeur, longueurMax); };
    auto id = [] (const char* nom) { return ParameterID{nom, 1}; };

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterFloat> (
        id (IDS[0]), "Threshold", NormalisableRange<float> (-30.0f, 6.0f, 0.1f), -10.0f,
        AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (signe)));
    layout.add (std::make_unique<AudioParameterChoice> (id (IDS[1]), "Ratio", StringArray{"2:1", "4:1", "10:1"}, 1));
    layout.add (std::make_unique<AudioParameterChoice> (id (IDS[2]), "Attack",
                                                        StringArray{"0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms", "30 ms"}, 4));
    layout.add (std::make_unique<AudioParameterChoice> (id (IDS[3]), "Release",
                                                        StringArray{"0.1 s", "0.3 s", "0.6 s", "1.2 s", "Auto"}, 4));
    layout.add (std::make_unique<AudioParameterFloat> (
        id (IDS[4]), "Make-Up", NormalisableRange<float> (0.0f, 20.0f, 0.1f), 0.0f,
        AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (signe)));
    layout.add (std::make_unique<AudioParameterFloat> (id (IDS[5]), "Mix", NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f,
                                                       AudioParameterFloatAttributes().withLabel ("%")));
    layout.add (
        std::make_unique<AudioParameterChoice> (id (IDS[6]), "SC HPF", StringArray{"Off", "60 Hz", "90 Hz", "150 Hz"}, 0));
    return layout;
}
