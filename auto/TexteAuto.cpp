/*
 * Derives from the track's name the kind of track and its target reduction, and writes the French
 * summary of a run. The other functions take the drum test from designeBatterie, so the target and
 * the wording agree for a given name. arrondi is the rounding shared with the analysis.
 */
#include "TexteAuto.h"

#include <cmath>

namespace tormise::autoreglage
{
namespace
{
    juce::String texte (const char* utf8)
    {
        return juce::String::fromUTF8 (utf8);
    }

    // Matches a word anywhere in the text, even inside a longer one, and is case-sensitive:
    // callers lower the name first.
    bool contientUn (const juce::String& s, std::initializer_list<const char*> mots)
    {
        for (const char* mot : mots)
            if (s.contains (mot))
                return true;
        return false;
    }

    // One decimal, decimal comma, no sign.
    juce::String uneDecimale (double v)
    {
        return juce::String (v, 1).replace (".", ",");
    }
} // namespace

bool designeBatterie (const juce::String& nomPiste)
{
    return contientUn (nomPiste.toLowerCase(), {"batterie", "drum", "drm", "kit"});
}

double cibleReduction (const juce::String& nomPiste)
{
    return designeBatterie (nomPiste) ? 4.0 : 2.0;
}

juce::String motPiste (const juce::String& nomPiste)
{
    // Drums are tested first, so "Drum Mix" gives "batterie" although it also contains "mix". A
    // blank name counts as the master.
    if (designeBatterie (nomPiste))
        return "batterie";
    const auto bas = nomPiste.toLowerCase();
    if (bas.trim().isEmpty() || contientUn (bas, {"out", "master", "mix", "stereo", "main", "2bus", "2 bus", "2-bus"}))
        return "master";
    return "bus";
}

double arrondi (double x) noexcept
{
    return std::round (x); // std::round takes halves away from zero
}

juce::String texteResume (const juce::String& nomPiste, double seuil, double reduction, double makeUp)
{
    const bool batterie = designeBatterie (nomPiste);
    const double cible = cibleReduction (nomPiste);

    auto seuilSigne = uneDecimale (std::abs (seuil));
    // The sign depends on the rounded digits: -0.04 prints as "0,0" without a sign, -18.3 as
    // "−18,3".
    if (seuilSigne.containsAnyOf ("123456789"))
    {
        if (seuil > 0.0)
            seuilSigne = "+" + seuilSigne;
        else if (seuil < 0.0)
            seuilSigne = texte ("−") + seuilSigne; // U+2212 MINUS SIGN
    }

    const double entier = arrondi (makeUp);
    // Whole values lose their decimal: 3.0 prints as "3", 2.5 as "2,5".
    const auto makeUpTexte = std::abs (makeUp - entier) <= 0.01 ? juce::String ((int)entier) : uneDecimale (makeUp);

    auto resume = "Colle de " + motPiste (nomPiste) + " : Threshold " + seuilSigne + " dB, " +
                  (batterie ? "4:1, Attack 10 ms" : "2:1") + texte (" → ") + uneDecimale (reduction) +
                  texte (" dB de réduction, Make-Up +") + makeUpTexte + " dB";

    // A hint needs both a threshold at the end of its range and a miss of more than 0.5 dB: with a
    // target of 2 dB at -30 dB, a reduction of 1.4 adds the first hint, 1.5 does not.
    if (seuil <= -29.95 && reduction < cible - 0.5)
        resume << texte (" (le son arrive trop bas pour plus : monte-le avant Corvelle)");
    else if (seuil >= 5.95 && reduction > cible + 0.5)
        resume << texte (" (le son arrive très fort : baisse-le avant Corvelle)");
    return resume;
}
} // namespace tormise::autoreglage
