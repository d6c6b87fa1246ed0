// Fuzzes the saved-state restore: no crash, no leak, every value stays in its
// range, and a block the plug-in rejects changes no parameter.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// What the plug-in accepts: the binary wrapping ("VC2!", a positive length) around
// valid UTF-8 text, up to its zero byte, that parses as XML whose root is the state
// type in any letter case. (JUCE's own reader is not used here: it reads past the
// end of text cut inside a multi-byte character.)
bool accepte (const uint8_t* data, size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356u)
        return false;
    const auto longueur = (int32_t)juce::ByteOrder::littleEndianInt (data + 4);
    if (longueur <= 0)
        return false;
    const auto* texte = reinterpret_cast<const char*> (data + 8);
    int n = 0;
    while (n < std::min ((size_t)longueur, size - 8) && texte[n] != 0)
        ++n;
    if (! juce::CharPointer_UTF8::isValidString (texte, n))
        return false;
    // Refused before parsing: "<?" anywhere after a leading declaration (JUCE's
    // reader loops forever on a processing instruction followed by text).
    const std::string s (texte, (size_t)n);
    const auto entete = s.find_first_not_of (" \t\r\n");
    auto depuis = (size_t)0;
    if (entete != std::string::npos && s.compare (entete, 2, "<?") == 0 && s.find ("?>", entete + 2) != std::string::npos)
        depuis = s.find ("?>", entete + 2) + 2;
    if (s.find ("<?", depuis) != std::string::npos)
        return false;
    const auto xml = juce::parseXML (juce::String::fromUTF8 (texte, n));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("CORVELLE");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Banc banc;
    if (size > (1u << 20))
        return 0;
    banc.p.setStateInformation (banc.depart.getData(), (int)banc.depart.getSize());
    const auto avant = banc.valeurs();

    banc.p.setStateInformation (data, (int)size);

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
