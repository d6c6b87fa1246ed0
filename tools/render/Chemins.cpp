#include "Chemins.h"

#include "Erreur.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace corvelle::rendu
{
namespace
{
    struct Identite
    {
        bool existe = false, partageable = false;
        dev_t peripherique{};
        ino_t noeud{};
        juce::String canonique;
    };

    juce::String reel (const juce::String& chemin)
    {
        char tampon[PATH_MAX];
        return ::realpath (chemin.toRawUTF8(), tampon) != nullptr ? juce::String (juce::CharPointer_UTF8 (tampon)) : chemin;
    }

    Identite identifier (const juce::File& f)
    {
        Identite id;
        const auto chemin = f.getFullPathName();
        struct stat etat
        {
        };
        if (::stat (chemin.toRawUTF8(), &etat) == 0)
        {
            id.existe = true;
            id.peripherique = etat.st_dev;
            id.noeud = etat.st_ino;
            id.partageable = S_ISCHR (etat.st_mode);
            id.canonique = reel (chemin);
        }
        else
        {
            // A name still free: its folder resolved, then the name itself.
            id.canonique = reel (f.getParentDirectory().getFullPathName()) + "/" + f.getFileName();
        }
        return id;
    }

    bool meme (const Identite& a, const Identite& b)
    {
        if (a.existe && b.existe)
            return a.peripherique == b.peripherique && a.noeud == b.noeud;
        return a.canonique == b.canonique;
    }

    juce::String nom (const FichierNomme& f)
    {
        return f.role + " " + f.fichier.getFullPathName().quoted ('\'');
    }
} // namespace

void verifierChemins (const std::vector<FichierNomme>& entrees, const std::vector<FichierNomme>& sorties)
{
    std::vector<Identite> ids;
    for (const auto& s : sorties)
        ids.push_back (identifier (s.fichier));
    for (size_t i = 0; i < sorties.size(); ++i)
    {
        for (const auto& e : entrees)
            if (meme (ids[i], identifier (e.fichier)))
                throw outils::Erreur (
                    (nom (sorties[i]) + " is the same file as " + nom (e) + "; refusing to overwrite it").toStdString());
        for (size_t j = 0; j < i; ++j)
            if (meme (ids[i], ids[j]) && ! (ids[i].partageable && ids[j].partageable))
                throw outils::Erreur ((nom (sorties[i]) + " is the same file as " + nom (sorties[j])).toStdString());
    }
}

bool estFlux (const juce::File& f)
{
    struct stat etat
    {
    };
    return ::stat (f.getFullPathName().toRawUTF8(), &etat) == 0 && (S_ISCHR (etat.st_mode) || S_ISFIFO (etat.st_mode));
}

outils::FormatSortie formatSortie (const juce::File& sortie, int bits)
{
    if (estFlux (sortie))
        return outils::FormatSortie::wav;
    const auto extension = sortie.getFileExtension().toLowerCase();
    if (extension.isEmpty() || extension == ".wav")
        return outils::FormatSortie::wav;
    if (extension != ".flac")
        throw outils::Erreur (("output " + sortie.getFullPathName().quoted ('\'') + " has the extension '" +
                               sortie.getFileExtension() + "'; supported: .wav (or none) and .flac (see --help)")
                                  .toStdString(),
                              outils::CODE_USAGE);
    if (bits == 32)
        throw outils::Erreur ("FLAC output is integer only: --bits 16 or 24 (default 24), not 32 (see --help)",
                              outils::CODE_USAGE);
    return outils::FormatSortie::flac;
}
} // namespace corvelle::rendu
