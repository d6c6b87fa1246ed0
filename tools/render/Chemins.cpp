#include "Chemins.h"

#include "Erreur.h"
#include "Noms.h"

#include <sys/stat.h>
#include <unordered_map>

namespace corvelle::rendu
{
namespace
{
    // What a path names: an existing file by its device and inode (so that links,
    // ".." and hard links meet), a name still free by its folder resolved and the name.
    struct Identite
    {
        bool existe = false, partageable = false;
        dev_t peripherique{};
        ino_t noeud{};
        std::string canonique; // bytes, for a free name
    };

    Identite identifier (const juce::File& f)
    {
        Identite id;
        struct stat etat
        {
        };
        if (outils::statOctets (f, etat))
        {
            id.existe = true;
            id.peripherique = etat.st_dev;
            id.noeud = etat.st_ino;
            id.partageable = S_ISCHR (etat.st_mode);
        }
        else
        {
            const auto dossier = f.getParentDirectory();
            id.canonique = outils::octets (outils::enfant (outils::reel (dossier).value_or (dossier), f.getFileName()));
        }
        return id;
    }

    // One key per file: "i" + device + inode for an existing file, "n" + its path for a free name.
    std::string cle (const Identite& id)
    {
        if (! id.existe)
            return "n" + id.canonique;
        return "i" + std::to_string ((unsigned long long)id.peripherique) + ":" + std::to_string ((unsigned long long)id.noeud);
    }

    juce::String nom (const FichierNomme& f)
    {
        return f.role + " " + outils::cite (f.fichier);
    }
} // namespace

void verifierChemins (const std::vector<FichierNomme>& entrees, const std::vector<FichierNomme>& sorties)
{
    // Each file is identified once; a hash table finds its equal, so the time is
    // linear in the number of paths.
    std::unordered_map<std::string, size_t> vuesEntrees, vuesSorties;
    for (size_t i = 0; i < entrees.size(); ++i)
        vuesEntrees.emplace (cle (identifier (entrees[i].fichier)), i);
    for (size_t i = 0; i < sorties.size(); ++i)
    {
        const auto id = identifier (sorties[i].fichier);
        const auto k = cle (id);
        if (const auto e = vuesEntrees.find (k); e != vuesEntrees.end())
            throw outils::Erreur (
                (nom (sorties[i]) + " is the same file as " + nom (entrees[e->second]) + "; refusing to overwrite it")
                    .toStdString());
        // Devices such as /dev/null may take several outputs.
        if (id.partageable)
            continue;
        if (const auto [s, nouvelle] = vuesSorties.emplace (k, i); ! nouvelle)
            throw outils::Erreur ((nom (sorties[i]) + " is the same file as " + nom (sorties[s->second])).toStdString());
    }
}

bool estFlux (const juce::File& f)
{
    struct stat etat
    {
    };
    return outils::statOctets (f, etat) && (S_ISCHR (etat.st_mode) || S_ISFIFO (etat.st_mode));
}

outils::FormatSortie formatSortie (const juce::File& sortie, int bits)
{
    if (estFlux (sortie))
        return outils::FormatSortie::wav;
    const auto extension = sortie.getFileExtension().toLowerCase();
    if (extension.isEmpty() || extension == ".wav")
        return outils::FormatSortie::wav;
    if (extension != ".flac")
        throw outils::Erreur (("output " + outils::cite (sortie) + " has the extension '" +
                               outils::affiche (sortie.getFileExtension()) +
                               "'; supported: .wav (or none) and .flac (see --help)")
                                  .toStdString(),
                              outils::CODE_USAGE);
    if (bits == 32)
        throw outils::Erreur ("FLAC output is integer only: --bits 16 or 24 (default 24), not 32 (see --help)",
                              outils::CODE_USAGE);
    return outils::FormatSortie::flac;
}
} // namespace corvelle::rendu
