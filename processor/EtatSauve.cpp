// The saved state: the parameter tree as one-line XML in JUCE's binary wrapping
// (magic "VC2!", little-endian length, the text, a zero byte).
//
// Whatever a restore keeps, a save writes back in a form the restore reads
// again, with every value: a state is kept whole when the block the plug-in
// would write from it passes the reader's bounds (elements, size once escaped);
// otherwise only the seven parameter values are kept and the unknown elements
// and attributes are dropped.
#include "PluginProcessor.h"

#include "BlocEtat.h"
#include "Faits.h"
#include "LectureXml.h"

#include <cmath>

namespace
{
const juce::Identifier cleId ("id"), cleValeur ("value");

const corvelle::Fait* faitDe (const juce::ValueTree& enfant)
{
    return corvelle::trouverFait (enfant.getProperty (cleId).toString().toStdString());
}

// The tree as a save would hold it after restoring `arbre`: every known
// child with a value (its own, or the default the parameter takes when it has
// none), and the parameters it lacks appended with their defaults.
juce::ValueTree commeSauve (const juce::ValueTree& arbre, const juce::Identifier& typeParam)
{
    auto copie = arbre.createCopy();
    bool present[corvelle::FAITS.size()] = {};
    for (auto enfant : copie)
        if (const auto* f = faitDe (enfant))
        {
            present[f - corvelle::FAITS.data()] = true;
            if (! enfant.hasProperty (cleValeur))
                enfant.setProperty (cleValeur, f->defaut, nullptr);
        }
    for (std::size_t i = 0; i < corvelle::FAITS.size(); ++i)
        if (! present[i])
            copie.appendChild (
                juce::ValueTree (typeParam, {{cleId, corvelle::FAITS[i].id}, {cleValeur, corvelle::FAITS[i].defaut}}), nullptr);
    return copie;
}

// At least how many bytes and elements the writer will produce for the tree:
// markup characters become entities of 4 to 6 bytes and every character
// beyond ASCII a character reference of at least 6. A tree that surely passes
// the reader's bounds is not written out only to be refused.
struct Ampleur
{
    std::size_t octets = 0;
    int elements = 0;
};

void mesurer (const juce::String& t, Ampleur& a)
{
    for (auto p = t.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        a.octets += c == '"' ? 6 : c == '&' ? 5 : (c == '<' || c == '>' || c < 32) ? 4 : c < 128 ? 1 : 6;
    }
}

void mesurer (const juce::ValueTree& arbre, Ampleur& a)
{
    ++a.elements;
    a.octets += 2 * (std::size_t)arbre.getType().toString().length() + 5; // <T ...></T>
    for (int i = 0; i < arbre.getNumProperties(); ++i)
    {
        const auto nom = arbre.getPropertyName (i);
        a.octets += (std::size_t)nom.toString().length() + 4; // ' n=""'
        mesurer (arbre.getProperty (nom).toString(), a);
    }
    for (const auto& enfant : arbre)
        mesurer (enfant, a);
}

bool relisible (const juce::ValueTree& arbre)
{
    Ampleur a;
    mesurer (arbre, a);
    const corvelle::xml::Limites bornes;
    if (a.octets > bornes.octets || a.elements > bornes.elements)
        return false;
    const auto xml = arbre.createXml();
    if (xml == nullptr)
        return false;
    juce::MemoryBlock bloc;
    juce::AudioProcessor::copyXmlToBinary (*xml, bloc);
    return corvelle::etat::lireBloc (bloc.getData(), bloc.getSize()) != nullptr;
}

// The seven values alone, each as the parameter would read it (the last child
// naming a parameter wins, as in the tree's own matching).
juce::ValueTree septValeurs (const juce::ValueTree& arbre, const juce::Identifier& typeParam)
{
    juce::ValueTree seul (arbre.getType());
    for (const auto& f : corvelle::FAITS)
    {
        juce::ValueTree param (typeParam, {{cleId, f.id}});
        for (const auto& enfant : arbre)
            if (enfant.getProperty (cleId).toString() == f.id && enfant.hasProperty (cleValeur))
                param.setProperty (cleValeur, (double)enfant.getProperty (cleValeur), nullptr);
        seul.appendChild (param, nullptr);
    }
    return seul;
}
} // namespace

void CorvelleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copie = parametres.copyState();
    if (! copie.isValid())
        return;
    // The tree writes a value only for a parameter that moved since the last
    // restore: each parameter's element gets its current value, always.
    for (auto enfant : copie)
        if (const auto* f = faitDe (enfant))
        {
            const float v = parametres.getRawParameterValue (f->id)->load();
            if (! enfant.hasProperty (cleValeur) || (float)enfant.getProperty (cleValeur) != v)
                enfant.setProperty (cleValeur, v, nullptr);
        }
    // The program last chosen, which a host shows as the current one; none for
    // the first, so that a state that never had a program reads as before.
    // The A/B pair's other slot, when there is one.
    ab.ecrire (copie);
    if (const int programme = programmes.courant(); programme != 0)
        copie.setProperty (corvelle::Programmes::CLE, programme, nullptr);
    else
        copie.removeProperty (corvelle::Programmes::CLE, nullptr);
    if (const auto xml = copie.createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A refused block (malformed, hostile or beyond the reader's bounds) leaves
    // every parameter as it was.
    const auto xml = sizeInBytes > 0 ? corvelle::etat::lireBloc (data, (std::size_t)sizeInBytes) : nullptr;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametres.state.getType().toString()))
        return;
    // A value that is not a finite number would reach the host and the engine as
    // NaN or infinity: such a parameter takes its default, as if its value were missing.
    for (auto* enfant : xml->getChildIterator())
        if (enfant->hasAttribute ("value") && ! std::isfinite (enfant->getDoubleAttribute ("value")))
            enfant->removeAttribute ("value");
    auto arbre = juce::ValueTree::fromXml (*xml);
    const juce::Identifier typeParam ("PARAM");
    if (! relisible (commeSauve (arbre, typeParam)))
        arbre = septValeurs (arbre, typeParam);
    parametres.replaceState (arbre);
    programmes.retablir (arbre.getProperty (corvelle::Programmes::CLE));
    ab.lire (arbre);
}
