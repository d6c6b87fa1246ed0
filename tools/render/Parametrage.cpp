/*
 * Turns command-line texts, presets and saved state files into parameter values of the processor,
 * and reads those values back as text. A setting, a preset and a state all write to the same
 * parameters, so whichever is applied last wins where they overlap. Each one reads and checks its
 * source before it touches the processor, and a refusal is thrown as Erreur. Wrong usage and
 * unknown preset names carry CODE_USAGE, while unreadable values and files do not.
 */
#include "Parametrage.h"

#include "Erreur.h"
#include "Noms.h"
#include "processor/Appliquer.h"
#include "processor/BlocEtat.h"
#include "processor/FichierBorne.h"

#include <sys/stat.h>

namespace corvelle::rendu
{
namespace
{
    using outils::Erreur;

    // A state's text is at most 1 MiB (the reader's bound); a file far beyond
    // that is not read at all.
    constexpr juce::int64 TAILLE_ETAT_MAX = 2 * 1024 * 1024;
} // namespace

void appliquerReglage (CorvelleProcessor& processeur, const juce::String& affectation)
{
    // Only the first '=' separates, so "X = a=b" gives the ID "X" and the text "a=b". An empty ID
    // or value passes this test and is left to lireValeur.
    if (! affectation.containsChar ('='))
        throw Erreur (("--set expects ID=VALUE, got '" + affectation + "'").toStdString(), outils::CODE_USAGE);
    const auto id = affectation.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto texte = affectation.fromFirstOccurrenceOf ("=", false, false).trim();

    // The reading shared with corvelle-monitor's set: numbers in units, value texts.
    const auto lue = lireValeur (id, texte);
    if (! lue.valeur)
        throw Erreur (lue.erreur.toStdString());
    // The pointer is used untested, so lireValeur must give a value for known IDs only.
    auto* param = processeur.parametres.getParameter (id);
    // The host's path: a normalised value, which the parameter snaps to its step.
    param->setValueNotifyingHost (param->convertTo0to1 (*lue.valeur));
}

Valeurs valeursPreset (const juce::String& nom, const juce::File& dossier)
{
    const auto lu = perso::chercher (nom, dossier);
    // Tested before the values, so that a name not found gets the usage code and the hint, and a
    // preset found but refused keeps its own reason.
    if (lu.absent)
        throw Erreur ((lu.erreur + ", see --list-presets").toStdString(), outils::CODE_USAGE);
    if (! lu.valeurs)
        throw Erreur (lu.erreur.toStdString());
    return *lu.valeurs;
}

void appliquerPreset (CorvelleProcessor& processeur, const juce::String& nom, const juce::File& dossier)
{
    appliquerValeurs (processeur.parametres, valeursPreset (nom, dossier));
}

juce::String texteListePresets (const juce::File& dossier)
{
    juce::String t ("Factory presets (--preset ID or NAME):\n");
    for (const auto& p : preregles())
    {
        juce::StringArray valeurs;
        // FAITS and the preset's values run in parallel: index i is the same parameter in both.
        // trimEnd drops the space left when the unit is empty.
        for (size_t i = 0; i < FAITS.size(); ++i)
        {
            const auto& f = FAITS[i];
            valeurs.add ((texteHote (f, p.valeurs[i]) + " " + f.unite).trimEnd());
        }
        t << "  " << juce::String (p.id).paddedRight (' ', 20) << juce::String::fromUTF8 (p.nom) << "\n"
          << "  " << juce::String().paddedRight (' ', 20) << valeurs.joinIntoString (", ") << "\n";
    }
    t << "User presets (" << dossier.getFullPathName() << "):\n";
    const auto liste = perso::lister (dossier);
    if (liste.empty())
        t << "  (none)\n";
    for (const auto& e : liste)
        t << "  " << e.nom << "\n";
    return t;
}

// An empty result means the block is accepted. Otherwise the text completes a sentence, as
// restaurerEtat puts it after "is corrupt: ".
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
    const auto nom = outils::cite (fichier);
    struct stat etat
    {
    };
    // A failed stat is not reported here: the read below fails in its turn and gives the reason.
    if (outils::statOctets (fichier, etat) && S_ISDIR (etat.st_mode))
        throw Erreur (("state file " + nom + " is a directory").toStdString());
    // Opened without waiting (a FIFO without a writer) and read up to the
    // bound, whatever size the file reports (/dev/zero reports none).
    const auto lu = corvelle::fichier::lire (outils::octets (fichier), (std::size_t)TAILLE_ETAT_MAX);
    if (lu.refus == corvelle::fichier::Refus::tropGrand)
        throw Erreur (("state file " + nom + " is corrupt: it is far too large for a saved state").toStdString());
    if (! lu.octets)
        throw Erreur (("state file " + nom + " " + lu.raison()).toStdString());
    const juce::MemoryBlock bloc (lu.octets->data(), lu.octets->size());

    if (const auto defaut = defautEtat (bloc))
        throw Erreur (("state file " + nom + " is corrupt: " + *defaut).toStdString());
    // setStateInformation returns nothing, so a refusal can only be reported by the checks above.
    // The cast to int cannot overflow, since the read stops at 2 MiB.
    processeur.setStateInformation (bloc.getData(), (int)bloc.getSize());
}

std::vector<ReglageEffectif> reglagesEffectifs (CorvelleProcessor& processeur)
{
    std::vector<ReglageEffectif> liste;
    for (const auto* id : IDS)
    {
        auto* param = processeur.parametres.getParameter (id);
        auto texte = param->getCurrentValueAsText();
        // A parameter without a label gets no trailing space, as in "10:1" beside "-18.0 dB".
        if (param->getLabel().isNotEmpty())
            texte << " " << param->getLabel();
        liste.push_back ({id, param->getName (64), texte, processeur.parametres.getRawParameterValue (id)->load()});
    }
    return liste;
}
} // namespace corvelle::rendu
