/*
 * Keeps the user's presets as files in a folder: lists, finds, reads, saves and deletes them.
 * Names go through nomPropre and are matched against what lister returns, so a typed name does not
 * become a path as it stands. lire takes a file through its checks and the state parser and gives
 * either one value for each parameter or an error text. chercher and appliquer build on it, and
 * enregistrer and supprimer use trouver to reach an existing file.
 */
#include "Perso.h"

#include "Appliquer.h"
#include "BlocEtat.h"
#include "FichierBorne.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace corvelle::perso
{
namespace
{
    // A regular file itself (a link is not followed: it may lead anywhere).
    bool estRegulier (const juce::File& f)
    {
        struct stat s
        {
        };
        return ::lstat (f.getFullPathName().toRawUTF8(), &s) == 0 && S_ISREG (s.st_mode);
    }
} // namespace

juce::File dossier()
{
    // In the home folder ($HOME), beside the Standalone app's settings.
    return juce::File ("~/.config/Corvelle/Presets");
}

// Drops control characters and those file systems reserve, then leading dots and blanks: " ../a:b
// " becomes "ab". Cleaning a clean name changes nothing, which lister relies on.
juce::String nomPropre (const juce::String& nom)
{
    juce::String propre;
    for (const auto c : nom)
        if (c >= 32 && c != 127 && ! juce::String ("/\\:*?\"<>|").containsChar (c))
            propre << juce::String::charToString (c);
    propre = propre.trimCharactersAtStart (". ").trimEnd();
    // The cut may fall just after a space, hence the second trimEnd.
    if (propre.length() > LONGUEUR_NOM_MAX)
        propre = propre.substring (0, LONGUEUR_NOM_MAX).trimEnd();
    return propre;
}

std::vector<Entree> lister (const juce::File& d)
{
    std::vector<Entree> liste;
    int vus = 0;
    for (const auto& e : juce::RangedDirectoryIterator (d, false, juce::String ("*") + EXTENSION, juce::File::findFiles))
    {
        // Counts the files met, not those kept, so a folder full of unusable files cannot prolong
        // the scan.
        if (++vus > NOMBRE_MAX)
            break;
        const auto f = e.getFile();
        const auto nom = f.getFileNameWithoutExtension();
        // A name that nomPropre would alter is left out: trouver cleans the name it looks for and
        // could never match it.
        if (estRegulier (f) && nom == nomPropre (nom) && nom.isNotEmpty())
            liste.push_back ({nom, f});
    }
    // The directory gives no useful order; the natural comparison puts "Pad 2" before "Pad 10".
    std::sort (liste.begin(), liste.end(), [] (const Entree& a, const Entree& b) { return a.nom.compareNatural (b.nom) < 0; });
    return liste;
}

Lu lire (const juce::File& f)
{
    // Needed besides the check in fichier::lire, whose open follows a link and then sees only the
    // target.
    if (! estRegulier (f))
        return {std::nullopt, "the preset " + f.getFileName() + " is not a regular file"};
    const auto lu = fichier::lire (f.getFullPathName().toStdString(), TAILLE_MAX);
    if (! lu.octets)
        return {std::nullopt, "the preset " + f.getFileName() + " " + lu.raison()};
    juce::String raison;
    const auto xml = etat::lireBloc (lu.octets->data(), lu.octets->size(), &raison);
    if (xml == nullptr)
        return {std::nullopt, "the preset " + f.getFileName() + " is not a saved state: " + raison};
    if (! xml->hasTagName ("CORVELLE"))
        return {std::nullopt, "the preset " + f.getFileName() + " is not a Corvelle state"};

    Valeurs v{};
    for (size_t i = 0; i < FAITS.size(); ++i)
    {
        // Set first, so a parameter the file does not mention gets its default.
        v[i] = FAITS[i].defaut;
        // The last element naming a parameter wins, as in a restored state.
        for (const auto* enfant : xml->getChildIterator())
            if (enfant->getStringAttribute ("id") == FAITS[i].id && enfant->hasAttribute ("value"))
            {
                const double x = enfant->getDoubleAttribute ("value");
                // Limited as a double before the cast: 1e300 becomes the maximum instead of
                // overflowing a float. NaN and infinities give the default.
                v[i] = std::isfinite (x) ? (float)juce::jlimit ((double)FAITS[i].min, (double)FAITS[i].max, x) : FAITS[i].defaut;
            }
    }
    return {v, {}};
}

Lu chercher (const juce::String& nom, const juce::File& d)
{
    // Factory presets come first, so a user preset with the same name as one of them is not
    // reached here.
    if (const auto* p = trouverPreregle (nom.toStdString()))
        return {p->valeurs, {}};
    if (const auto e = trouver (d, nom))
        return lire (e->fichier);
    juce::StringArray ids;
    for (const auto& p : preregles())
        ids.add (p.id);
    return {std::nullopt,
            "no preset named '" + nom + "': a factory preset is one of " + ids.joinIntoString (", ") + " (or its name)", true};
}

juce::String appliquer (juce::AudioProcessorValueTreeState& parametres, const juce::File& f)
{
    const auto lu = lire (f);
    // Applied only once the whole file has been read and accepted, so a refused preset changes no
    // parameter. The text returned is then empty.
    if (lu.valeurs)
        appliquerValeurs (parametres, *lu.valeurs);
    return lu.erreur;
}

std::optional<Entree> trouver (const juce::File& d, const juce::String& nom)
{
    const auto cherche = nomPropre (nom);
    if (cherche.isEmpty())
        return std::nullopt;
    // Case is ignored. If two files differ only by case, the first in lister's order is taken.
    for (auto& e : lister (d))
        if (e.nom.equalsIgnoreCase (cherche))
            return e;
    return std::nullopt;
}

std::optional<juce::File> enregistrer (const juce::File& d, const juce::String& nom, const juce::MemoryBlock& etat,
                                       juce::String& erreur)
{
    const auto propre = nomPropre (nom);
    if (propre.isEmpty())
    {
        erreur = "the name '" + nom + "' holds nothing a file name can keep";
        return std::nullopt;
    }
    if (! d.createDirectory())
    {
        erreur = "cannot create " + d.getFullPathName();
        return std::nullopt;
    }
    // An existing preset of that name (in any case) is replaced under its own file name.
    const auto existant = trouver (d, propre);
    const auto cible = existant ? existant->fichier : d.getChildFile (propre + EXTENSION);
    // lister passes over a folder that bears this name, so trouver does not report it; it is
    // caught here before anything is written.
    if (cible.exists() && ! estRegulier (cible))
    {
        erreur = cible.getFullPathName() + " is not a regular file";
        return std::nullopt;
    }
    // The data goes to a temporary file beside the target, which replaces it only once fully
    // written. If the write fails, the old preset is still there.
    juce::TemporaryFile temporaire (cible);
    if (! temporaire.getFile().replaceWithData (etat.getData(), etat.getSize()) ||
        ! temporaire.overwriteTargetFileWithTemporary())
    {
        erreur = "cannot write " + cible.getFullPathName();
        return std::nullopt;
    }
    return cible;
}

bool supprimer (const juce::File& d, const juce::String& nom)
{
    const auto e = trouver (d, nom);
    // False both when no preset has that name and when the deletion fails.
    return e && e->fichier.deleteFile();
}
} // namespace corvelle::perso
