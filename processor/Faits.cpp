/*
 * Converts parameter values between the forms the program uses: a raw value (a choice's index, or
 * a number in units), the engine's setting, the texts for the host and the window, and text typed
 * for a tool. Each function takes its rules from the Fait it is given and keeps no state, so calls
 * need no order. Choices go through their table of entries, continuous parameters through their
 * range. Typed text ends in a ValeurLue, holding either a clamped value or an error.
 */
#include "Faits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvelle
{
namespace
{
    // Needs a table with at least one entry: an empty one would give std::clamp an upper bound of
    // -1, below its lower bound. A continuous parameter's table is empty, so callers rule that
    // form out first.
    int indexBorne (const Fait& f, double brut) noexcept
    {
        return std::clamp (indexChoix ((float)brut), 0, (int)f.crans.size() - 1);
    }

    // Lower case, without spaces: "10 MS" and "10ms" both become "10ms".
    juce::String normaliser (const juce::String& s)
    {
        return s.removeCharacters (" \t").toLowerCase();
    }

    juce::String textesChoix (const Fait& f)
    {
        juce::StringArray textes;
        for (const auto& c : f.crans)
            textes.add (c.texte);
        return textes.joinIntoString (", ");
    }

    ValeurLue lireChoix (const Fait& f, const juce::String& texte)
    {
        for (size_t i = 0; i < f.crans.size(); ++i)
            if (normaliser (f.crans[i].texte) == normaliser (texte))
                return {(float)i, {}};

        // A number is an index here, not a value in units: for the ratio, "7" is clamped to 2 and
        // selects "10:1", while "0.3" is refused because it is not whole.
        const auto n = lireNombre (texte);
        if (! n || *n != std::floor (*n))
            return {std::nullopt, "unreadable value '" + texte + "' for " + f.id + ": expected one of " + textesChoix (f) +
                                      " or an index from 0 to " + juce::String ((int)f.crans.size() - 1)};
        return {(float)juce::jlimit (0.0, (double)f.crans.size() - 1.0, *n), {}};
    }

    ValeurLue lireContinue (const Fait& f, const juce::String& texte)
    {
        // "50 %" becomes "50 " once the label is dropped; lireNombre trims the space left over.
        auto sansUnite = texte.trim();
        const juce::String unite (f.unite);
        if (unite.isNotEmpty() && sansUnite.endsWithIgnoreCase (unite))
            sansUnite = sansUnite.dropLastCharacters (unite.length());

        const auto n = lireNombre (sansUnite);
        if (! n)
            return {std::nullopt, "unreadable value '" + texte + "' for " + f.id + ": expected a number" +
                                      (unite.isNotEmpty() ? " in " + unite : juce::String())};
        // Clamped to the range but not rounded to the step: a threshold of "40" gives 6, and
        // "2.55" stays 2.55.
        return {(float)juce::jlimit ((double)f.min, (double)f.max, *n), {}};
    }
} // namespace

std::optional<double> lireNombre (juce::String texte)
{
    texte = texte.replace (juce::String::charToString (0x2212), "-").trim();
    // A comma counts as the decimal mark only when there is no point: "1,5" reads as 1.5, but
    // "1,234.5" keeps its comma and is refused below.
    if (! texte.containsChar ('.'))
        texte = texte.replaceCharacter (',', '.');
    // strtod alone would also take "inf", "nan" and hexadecimal; the permitted characters keep
    // them out.
    if (texte.isEmpty() || ! texte.containsOnly ("0123456789+-.eE") || ! texte.containsAnyOf ("0123456789"))
        return std::nullopt;
    const auto brut = texte.toStdString();
    char* fin = nullptr;
    const double v = std::strtod (brut.c_str(), &fin);
    // The whole text must be consumed, which refuses "5-3" or "1.2.3", and an overflow such as
    // "1e999" is refused as infinite.
    if (fin != brut.c_str() + brut.size() || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

int indexChoix (float brut) noexcept
{
    return (int)std::nearbyint (brut); // the default rounding mode sends halves to even
}

float valeurMoteur (const Fait& f, float brut) noexcept
{
    return f.estChoix() ? f.crans[(size_t)indexBorne (f, brut)].valeur : brut;
}

float brutDepuis (const Fait& f, const Reglages& reglages) noexcept
{
    const float v = reglages.*f.champ;
    if (! f.estChoix())
        return v;
    size_t meilleur = 0;
    // The strict comparison keeps the earlier entry on a tie. A release of 0 matches "Auto"
    // exactly and gives index 4.
    for (size_t i = 1; i < f.crans.size(); ++i)
        if (std::abs (f.crans[i].valeur - v) < std::abs (f.crans[meilleur].valeur - v))
            meilleur = i;
    return (float)meilleur;
}

juce::String texteHote (const Fait& f, float valeur, int longueurMax)
{
    switch (f.forme)
    {
        case Forme::signee:
            // The limit lies between 0 and the 0.1 step, so zero gets no plus sign and 0.1 does.
            return valeur > 0.04f ? "+" + juce::String (valeur, 1) : juce::String (valeur, 1);
        case Forme::entiere:
        {
            // The framework's own text for a float parameter whose step is whole.
            const juce::String texte (valeur, 0);
            return longueurMax > 0 ? texte.substring (0, longueurMax) : texte;
        }
        case Forme::choix:
            break;
    }
    return f.crans[(size_t)indexBorne (f, valeur)].texte;
}

juce::String lecture (const Fait& f, double valeur)
{
    switch (f.forme)
    {
        case Forme::signee:
            return signeFrancais (valeur, 1) + " " + f.unite;
        case Forme::entiere:
            return juce::String (juce::roundToInt (valeur)) + " " + f.unite;
        case Forme::choix:
            break;
    }
    const auto i = juce::jlimit (0, (int)f.crans.size() - 1, juce::roundToInt (valeur));
    return juce::String::fromUTF8 (f.crans[(size_t)i].lecture);
}

juce::String signeFrancais (double valeur, int decimales)
{
    juce::String texte;
    if (valeur > 0.0)
        texte = "+";
    else if (valeur < 0.0)
        texte = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212 MINUS SIGN

    // Fixed notation, independent of the C locale a host may have set.
    char chiffres[64];
    // The digits come from the absolute value, since the sign is already in the text; a negative
    // count of decimals is treated as 0.
    const auto fin = std::to_chars (chiffres, chiffres + sizeof (chiffres), std::abs (valeur), std::chars_format::fixed,
                                    std::max (decimales, 0));
    return texte + juce::String (chiffres, (size_t)(fin.ptr - chiffres)).replaceCharacter ('.', ',');
}

ValeurLue lireValeur (const Fait& f, const juce::String& texte)
{
    return f.estChoix() ? lireChoix (f, texte) : lireContinue (f, texte);
}

ValeurLue lireValeur (const juce::String& id, const juce::String& texte)
{
    // The temporary string lasts only for the lookup, but the pointer returned refers to FAITS and
    // stays valid.
    if (const auto* f = trouverFait (id.toStdString()))
        return lireValeur (*f, texte);
    return {std::nullopt, "unknown parameter ID '" + id +
                              "' (known: " + juce::StringArray (IDS.data(), (int)IDS.size()).joinIntoString (", ") + ")"};
}
} // namespace corvelle
