// Fuzzes the saved-state restore: no crash, no leak, no hang, every value
// stays in its range, a block the plug-in rejects changes no parameter, and
// the bounded reader reads back whatever JUCE writes of what it accepted, and
// the state saved after any restore loads again with the same values.

#include "processor/BlocEtat.h"
#include "processor/LectureXml.h"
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

// Text nodes dropped at every level: the plug-in's states never hold any, and
// JUCE's single-line writer passes a null pointer to the stream for an element
// that follows a text node.
void sansTexte (juce::XmlElement& e)
{
    e.deleteAllTextElements();
    for (auto* enfant : e.getChildIterator())
        sansTexte (*enfant);
}

// What the plug-in accepts: a block its bounded reader takes, whose root is
// the state type in any letter case. The reader's own result is checked too:
// what it builds, written by JUCE and read again, must come back the same.
bool accepte (const uint8_t* data, size_t size)
{
    const auto xml = corvelle::etat::lireBloc (data, size);
    if (xml == nullptr)
        return false;
    juce::XmlElement copie (*xml);
    sansTexte (copie);
    const auto texte = copie.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    const auto relu = corvelle::xml::lire (texte);
    if (relu == nullptr || ! relu->isEquivalentTo (&copie, false))
        std::abort(); // the reader refuses or changes what JUCE writes
    return xml->getTagName().equalsIgnoreCase ("CORVELLE");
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
    // Whatever it kept, the plug-in reads back what it writes, with every value.
    if (corvelle::etat::lireBloc (encore.getData(), encore.getSize()) == nullptr)
        std::abort();
    banc.p.setStateInformation (banc.depart.getData(), (int)banc.depart.getSize());
    banc.p.setStateInformation (encore.getData(), (int)encore.getSize());
    if (banc.valeurs() != apres)
        std::abort();
    return 0;
}
