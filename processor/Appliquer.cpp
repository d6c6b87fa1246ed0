/*
 * Copies a whole setting between the parameter tree and a Valeurs array, slot i holding the
 * parameter named by FAITS[i]. The tree must hold every id in FAITS, since the pointers looked up
 * are dereferenced directly.
 */
#include "Appliquer.h"

namespace corvelle
{
Valeurs lireValeurs (juce::AudioProcessorValueTreeState& parametres)
{
    Valeurs v{};
    for (size_t i = 0; i < FAITS.size(); ++i)
        v[i] = parametres.getRawParameterValue (FAITS[i].id)->load();
    return v;
}

int appliquerValeurs (juce::AudioProcessorValueTreeState& parametres, const Valeurs& valeurs)
{
    int bouges = 0;
    for (size_t i = 0; i < FAITS.size(); ++i)
    {
        auto* p = parametres.getParameter (FAITS[i].id);
        const auto& plage = p->getNormalisableRange();
        // Clamped and snapped before normalising, so the comparison below uses the value the
        // parameter would really take.
        const float norme = p->convertTo0to1 (plage.snapToLegalValue (juce::jlimit (plage.start, plage.end, valeurs[i])));
        if (p->getValue() == norme)
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost (norme);
        p->endChangeGesture();
        ++bouges;
    }
    return bouges;
}
} // namespace corvelle
