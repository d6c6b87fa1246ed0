// Fuzzes the saved-state restore: no crash, no leak, every value stays in its
// range, and a block the plug-in rejects changes no parameter.

#include "processor/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Banc
{
    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleProcessor p;
    juce::MemoryBlock depart;

    Banc()
    {
        auto* seuil = p.parametres.getParameter ("threshold");
        seuil->setValueNotifyingHost (seuil->convertTo0to1 (-17.3f));
        p.getStateInformation (depart);
    }

    std::vector<float> valeurs() const
    {
        std::vector<float> v;
        for (auto* a : p.valeurs)
            v.push_back (a->load());
        return v;
    }
};

// What the plug-in accepts: the binary wrapping around XML whose root is the
// state type, in any letter case.
bool accepte (const uint8_t* data, size_t size)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("CORVELLE");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Banc banc;
    if (size > (1u << 20))
        return 0;
    banc.p.setStateInformation (banc.depart.getData(), (int) banc.depart.getSize());
    const auto avant = banc.valeurs();

    banc.p.setStateInformation (data, (int) size);

    const auto apres = banc.valeurs();
    if (! accepte (data, size) && apres != avant)
        std::abort(); // a rejected block changed a parameter
    for (auto* param : banc.p.getParameters())
        if (! (param->getValue() >= 0.0f && param->getValue() <= 1.0f))
            std::abort();
    juce::MemoryBlock encore;
    banc.p.getStateInformation (encore);
    if (encore.getSize() < 9)
        std::abort();
    return 0;
}
