/*
 * Derives both the engine's settings and the host's parameter list from the table FAITS.
 * versReglages reads the live values through atomics, while reglages builds the layout, one
 * parameter for each row.
 */
#include "Parametres.h"
#include "PluginProcessor.h"

namespace corvelle
{
Reglages versReglages (const ValeursBrutes& v) noexcept
{
    Reglages r;
    // FAITS[i] and v[i] must describe the same parameter, and no pointer may be null. Each load is
    // atomic by itself, but the set is not one snapshot: a change made meanwhile may show in part.
    for (size_t i = 0; i < FAITS.size(); ++i)
        r.*FAITS[i].champ = valeurMoteur (FAITS[i], v[i]->load (std::memory_order_relaxed));
    return r;
}
} // namespace corvelle

juce::AudioProcessorValueTreeState::ParameterLayout CorvelleProcessor::reglages (bool uniteDansLeTexte)
{
    using namespace juce;

    AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& f : corvelle::FAITS)
    {
        const ParameterID id{f.id, 1};
        if (f.estChoix())
        {
            StringArray textes;
            for (const auto& c : f.crans)
                textes.add (c.texte);
            // For a choice, defaut is an index into crans, not a value.
            layout.add (std::make_unique<AudioParameterChoice> (id, f.nom, textes, (int)f.defaut));
            continue;
        }
        // The value text, and the unit after it where asked; no text-to-value
        // function of our own (the framework's reads the number and skips the unit).
        auto texte = [&f, uniteDansLeTexte] (float valeur, int longueurMax)
        {
            // f is a reference used long after this function returns, so FAITS must outlive the
            // parameters.
            const auto t = corvelle::texteHote (f, valeur, longueurMax);
            return uniteDansLeTexte ? t + " " + f.unite : t;
        };
        layout.add (std::make_unique<AudioParameterFloat> (
            id, f.nom, NormalisableRange<float> (f.min, f.max, f.pas), f.defaut,
            AudioParameterFloatAttributes().withLabel (f.unite).withStringFromValueFunction (texte)));
    }
    return layout;
}
