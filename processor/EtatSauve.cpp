// The saved state: the parameter tree as one-line XML in JUCE's binary wrapping
// (magic "VC2!", little-endian length, the text, a zero byte).
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
constexpr juce::uint32 MAGIE_ETAT = 0x21324356; // "VC2!"

// A processing instruction anywhere but the leading declaration: a state never
// holds one, and JUCE's XML reader loops forever on one followed by text inside
// an element ("<CORVELLE><?p?>t").
bool instructionApresEntete (std::string_view texte)
{
    const auto debut = texte.find_first_not_of (" \t\r\n");
    auto suite = std::string_view::npos;
    if (debut != std::string_view::npos && texte.substr (debut, 2) == "<?")
        suite = texte.find ("?>", debut + 2);
    const auto apresEntete = suite == std::string_view::npos ? texte : texte.substr (suite + 2);
    return apresEntete.find ("<?") != std::string_view::npos;
}

// The XML of a state block: the magic number, a positive length, then that many
// bytes of text (or what is there, if fewer). The text stops at its zero byte and
// must be valid UTF-8: JUCE's own decoder would read past the end of a block cut
// inside a multi-byte character.
std::unique_ptr<juce::XmlElement> lireXml (const void* data, int taille)
{
    if (data == nullptr || taille <= 8 || juce::ByteOrder::littleEndianInt (data) != MAGIE_ETAT)
        return nullptr;
    const auto longueur = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (longueur <= 0)
        return nullptr;
    const auto* texte = static_cast<const char*> (data) + 8;
    const auto* fin = std::find (texte, texte + std::min (longueur, taille - 8), '\0');
    const auto n = (int)(fin - texte);
    if (! juce::CharPointer_UTF8::isValidString (texte, n) || instructionApresEntete ({texte, (size_t)n}))
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (texte, n));
}
} // namespace

void CorvelleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto copie = parametres.copyState();
    if (! copie.isValid())
        return;
    if (const auto xml = copie.createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = lireXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametres.state.getType().toString()))
        return;
    // A value that is not a finite number would reach the host and the engine as
    // NaN or infinity: such a parameter takes its default, as if its value were missing.
    for (auto* enfant : xml->getChildIterator())
        if (enfant->hasAttribute ("value") && ! std::isfinite (enfant->getDoubleAttribute ("value")))
            enfant->removeAttribute ("value");
    parametres.replaceState (juce::ValueTree::fromXml (*xml));
}
