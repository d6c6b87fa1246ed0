#include "Parametrage.h"

#include "Erreur.h"
#include "processor/BlocEtat.h"

#include <cmath>
#include <cstdlib>

namespace corvelle::rendu
{
namespace
{
    using outils::Erreur;

    // A state's text is at most 1 MiB (the reader's bound); a file far beyond
    // that is not read at all.
    constexpr juce::int64 TAILLE_ETAT_MAX = 2 * 1024 * 1024;

    // Lower case, without spaces: "10 MS" and "10ms" both become "10ms".
    juce::String normaliser (const juce::String& s)
    {
        return s.removeCharacters (" \t").toLowerCase();
    }

    // A plain decimal number: optional sign, digits, one decimal point or comma,
    // an optional exponent. No hexadecimal, no "inf" or "nan".
    std::optional<double> nombre (juce::String texte)
    {
        texte = texte.replace (juce::String::charToString (0x2212), "-").trim();
        if (! texte.containsChar ('.'))
            texte = texte.replaceCharacter (',', '.');
        if (texte.isEmpty() || ! texte.containsOnly ("0123456789+-.eE") || ! texte.containsAnyOf ("0123456789"))
            return std::nullopt;
        const auto brut = texte.toStdString();
        char* fin = nullptr;
        const double v = std::strtod (brut.c_str(), &fin);
        if (fin != brut.c_str() + brut.size() || ! std::isfinite (v))
            return std::nullopt;
        return v;
    }

    juce::String listeIds()
    {
        return juce::StringArray (IDS.data(), (int)IDS.size()).joinIntoString (", ");
    }

    float valeurChoix (const juce::AudioParameterChoice& choix, const juce::String& texte)
    {
        for (int i = 0; i < choix.choices.size(); ++i)
            if (normaliser (choix.choices[i]) == normaliser (texte))
                return (float)i;

        const auto n = nombre (texte);
        if (! n || *n != std::floor (*n))
            throw Erreur (("unreadable value '" + texte + "' for " + choix.paramID + ": expected one of " +
                           choix.choices.joinIntoString (", ") + " or an index from 0 to " +
                           juce::String (choix.choices.size() - 1))
                              .toStdString());
        return (float)juce::jlimit (0.0, (double)choix.choices.size() - 1.0, *n);
    }

    float valeurContinue (const juce::RangedAudioParameter& param, const juce::String& texte)
    {
        auto sansUnite = texte.trim();
        const auto unite = param.getLabel();
        if (unite.isNotEmpty() && sansUnite.endsWithIgnoreCase (unite))
            sansUnite = sansUnite.dropLastCharacters (unite.length());

        const auto n = nombre (sansUnite);
        if (! n)
            throw Erreur (("unreadable value '" + texte + "' for " + param.paramID + ": expected a number" +
                           (unite.isNotEmpty() ? " in " + unite : juce::String()))
                              .toStdString());
        const auto& plage = param.getNormalisableRange();
        return (float)juce::jlimit ((double)plage.start, (double)plage.end, *n);
    }
} // namespace

void appliquerReglage (CorvelleProcessor& processeur, const juce::String& affectation)
{
    if (! affectation.containsChar ('='))
        throw Erreur (("--set expects ID=VALUE, got '" + affectation + "'").toStdString(), outils::CODE_USAGE);
    const auto id = affectation.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto texte = affectation.fromFirstOccurrenceOf ("=", false, false).trim();

    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processeur.parametres.getParameter (id));
    if (param == nullptr)
        throw Erreur (("unknown parameter ID '" + id + "' (known: " + listeIds() + ")").toStdString());

    const auto* choix = dynamic_cast<juce::AudioParameterChoice*> (param);
    const float valeur = choix != nullptr ? valeurChoix (*choix, texte) : valeurContinue (*param, texte);
    // The host's path: a normalised value, which the parameter snaps to its step.
    param->setValueNotifyingHost (param->convertTo0to1 (valeur));
}

std::optional<juce::String> defautEtat (const juce::MemoryBlock& bloc)
{
    juce::String raison;
    const auto xml = etat::lireBloc (bloc.getData(), bloc.getSize(), &raison);
    if (xml == nullptr)
        return raison;
    if (! xml->getTagName().equalsIgnoreCase ("CORVELLE"))
        return "its root element is <" + xml->getTagName().substring (0, 40) + ">, not <CORVELLE>";
    return std::nullopt;
}

void restaurerEtat (CorvelleProcessor& processeur, const juce::File& fichier)
{
    const auto nom = fichier.getFullPathName().quoted ('\'');
    if (! fichier.existsAsFile())
        throw Erreur (("state file " + nom + (fichier.isDirectory() ? " is a directory" : " does not exist")).toStdString());
    if (fichier.getSize() > TAILLE_ETAT_MAX)
        throw Erreur (("state file " + nom + " is corrupt: it is far too large for a saved state").toStdString());

    juce::MemoryBlock bloc;
    juce::FileInputStream entree (fichier);
    if (entree.failedToOpen())
        throw Erreur (("state file " + nom + " cannot be opened: " + entree.getStatus().getErrorMessage()).toStdString());
    entree.readIntoMemoryBlock (bloc);

    if (const auto defaut = defautEtat (bloc))
        throw Erreur (("state file " + nom + " is corrupt: " + *defaut).toStdString());
    processeur.setStateInformation (bloc.getData(), (int)bloc.getSize());
}

std::vector<ReglageEffectif> reglagesEffectifs (CorvelleProcessor& processeur)
{
    std::vector<ReglageEffectif> liste;
    for (const auto* id : IDS)
    {
        auto* param = processeur.parametres.getParameter (id);
        auto texte = param->getCurrentValueAsText();
        if (param->getLabel().isNotEmpty())
            texte << " " << param->getLabel();
        liste.push_back ({id, param->getName (64), texte, processeur.parametres.getRawParameterValue (id)->load()});
    }
    return liste;
}
} // namespace corvelle::rendu
