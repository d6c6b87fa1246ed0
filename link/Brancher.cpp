/*
 * Exposes a plugin's parameter tree to a Membre by filling in three callbacks: one lists the
 * parameters, two change one by id. Both setters clamp their input, then go through the same
 * gesture helper, so the host is told of remote edits. The callbacks hold the tree by reference,
 * so it must outlive them.
 */
#include "Brancher.h"

namespace tormise::reseau
{
namespace
{
    // One host-notified gesture setting p to a normalised value.
    void geste (juce::RangedAudioParameter& p, float normalise)
    {
        // Hosts use the begin/end pair to group automation, so the two calls must stay balanced
        // around the change.
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalise);
        p.endChangeGesture();
    }
} // namespace

juce::String texteAvecUnite (const juce::RangedAudioParameter& p)
{
    auto texte = p.getCurrentValueAsText();
    const auto unite = p.getLabel();
    // Avoids doubling the unit: "3 dB" stays as it is, while "3" becomes "3 dB".
    if (unite.isNotEmpty() && ! texte.endsWith (unite))
        texte << " " << unite;
    return texte;
}

juce::var listeParametres (juce::AudioProcessorValueTreeState& arbre)
{
    juce::Array<juce::var> liste;
    for (auto* brut : arbre.processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (brut);
        if (p == nullptr)
            continue;
        // Read once so that "valeur" (0 to 1) and "brut" (the parameter's own units) describe the
        // same instant.
        const float valeur = p->getValue();
        liste.add (objet ({{"id", p->getParameterID()},
                           {"nom", p->getName (40)},
                           {"valeur", valeur},
                           {"brut", p->convertFrom0to1 (valeur)},
                           {"texte", texteAvecUnite (*p)},
                           {"pas", p->getNumSteps()}}));
    }
    return liste;
}

void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre)
{
    membre.description = [&arbre] { return listeParametres (arbre); };

    membre.regleValeur = [&arbre] (const juce::String& id, float v)
    {
        // An unknown id yields null and is ignored.
        if (auto* p = arbre.getParameter (id))
            geste (*p, v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
    };

    membre.regleBrut = [&arbre] (const juce::String& id, float v)
    {
        if (auto* p = arbre.getParameter (id))
        {
            const auto& plage = p->getNormalisableRange();
            // Clamped in real units before normalising: with a range of -60 to 0, 12 becomes 0.
            const float w = v < plage.start ? plage.start : std::min (v, plage.end);
            geste (*p, p->convertTo0to1 (w));
        }
    };
}
} // namespace tormise::reseau
