/*
 * Rounds and signs numbers, strokes segments and computes knob and needle positions, keeping no
 * state: the caller holds the needle's shown value and passes it back.
 */
#include "Outils.h"

#include "processor/Faits.h"

#include <cmath>

namespace corvelle
{
int auPlusPres (double x) noexcept
{
    return (int)std::nearbyint (x); // the default rounding mode sends halves to even
}

juce::String signe (double valeur, int decimales)
{
    return signeFrancais (valeur, decimales);
}

void trait (juce::Graphics& g, juce::Point<float> de, juce::Point<float> a, float epaisseur)
{
    juce::Path p;
    p.startNewSubPath (de);
    p.lineTo (a);
    g.strokePath (p, juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

float angleBouton (double proportion) noexcept
{
    return (float)proportion * 4.712388f - 2.356194f;
}

std::vector<float> graduationsMineures (const std::vector<float>& anglesReperes)
{
    std::vector<float> angles;
    for (int i = 0; i <= 10; ++i)
    {
        const float theta = (float)i * 1.5f * juce::MathConstants<float>::pi / 10.0f - 0.75f * juce::MathConstants<float>::pi;
        bool libre = true;
        // Ticks lie about 0.47 rad apart, so a mark at 0 removes only the middle one; with no
        // marks all eleven stay.
        for (auto repere : anglesReperes)
            libre = libre && std::abs (repere - theta) >= 0.12f;
        if (libre)
            angles.push_back (theta);
    }
    return angles;
}

float suivreAiguille (float affichee, float cible, double dtS) noexcept
{
    const float dt = (float)juce::jlimit (0.0, 0.2, dtS);
    // The exponential makes the motion independent of the call rate: two 50 ms steps toward a
    // fixed target equal one of 100 ms.
    affichee += (1.0f - std::exp (-dt / 0.1f)) * (cible - affichee);
    return affichee < 0.01f ? 0.0f : affichee;
}
} // namespace corvelle
