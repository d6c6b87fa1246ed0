/*
 * Writes an output either to a temporary file that later replaces the target, or straight to a
 * device, pipe or copied descriptor. An empty provisoire marks the direct case and decides whether
 * seeking, syncing and renaming apply. Bytes arrive through ecrire or a stream from flux(), and
 * share one descriptor and one position. The first write error is kept and blocks later writes
 * until terminer throws it. Callers write, then call terminer, then publier; an object destroyed
 * before publishing removes its temporary file.
 */
#include "FichierSortie.h"

#include "Erreur.h"
#include "Noms.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::outils
{
// The stream a writer sees: it forwards to the file and never owns it.
class FluxFichier : public juce::OutputStream
{
public:
    explicit FluxFichier (FichierSortie& f)
        : fichier (f)
    {
    }
    // Nothing is buffered here: each write goes straight to the descriptor.
    void flush() override {}
    bool setPosition (juce::int64 p) override { return fichier.positionner (p); }
    juce::int64 getPosition() override { return fichier.position; }
    bool write (const void* donnees, size_t taille) override { return fichier.ecrireBrut (donnees, taille); }

private:
    // Held by reference, so the FichierSortie must outlive the streams it hands out.
    FichierSortie& fichier;
};

namespace
{
    juce::String texteErreur (int numero)
    {
        return std::strerror (numero);
    }

    // The target with any symbolic link resolved, so that publishing replaces the
    // file the link points to rather than the link.
    juce::File resoudre (const juce::File& cible)
    {
        struct stat etat
        {
        };
        // lstat looks at the link itself, where stat would follow it. If the link cannot be
        // resolved, the path is kept as given.
        if (lstatOctets (cible, etat) && S_ISLNK (etat.st_mode))
            return reel (cible).value_or (cible);
        return cible;
    }
} // namespace

FichierSortie::FichierSortie (const juce::File& cibleDemandee, const juce::String& r)
    : fichierCible (resoudre (cibleDemandee))
    , role (r)
    , nomAffiche (cite (fichierCible))
{
    const auto chemin = octets (fichierCible);
    struct stat etat
    {
    };
    if (::stat (chemin.c_str(), &etat) == 0)
    {
        if (S_ISDIR (etat.st_mode))
            echouer ("is a directory");
        if (! S_ISREG (etat.st_mode))
        {
            // Opened without O_CREAT or O_TRUNC, since the target already exists. Returning with
            // provisoire still empty is what makes direct() true.
            fd = ::open (chemin.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                echouer ("cannot be opened", errno);
            return;
        }
    }

    const auto dossier = fichierCible.getParentDirectory();
    if (! statOctets (dossier, etat) || ! S_ISDIR (etat.st_mode))
        echouer ("cannot be created: folder " + cite (dossier) + " does not exist");

    // A hidden name beside the target, so that the rename never crosses file systems.
    juce::Random hasard;
    for (int essai = 0; essai < 20 && fd < 0; ++essai)
    {
        provisoire =
            enfant (dossier, "." + fichierCible.getFileName() + "." + juce::String::toHexString (hasard.nextInt64()) + ".tmp");
        // O_EXCL refuses a name already in use, so another file is never overwritten; only that
        // case leads to a new try. The umask narrows the 0666 mode.
        fd = ::open (octets (provisoire).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
        {
            // Saved at once, because the calls that build the message may change errno.
            const int numero = errno;
            provisoire = juce::File();
            echouer ("cannot be created in " + cite (dossier), numero);
        }
    }
    if (fd < 0)
    {
        provisoire = juce::File();
        echouer ("cannot be created", EEXIST);
    }
}

FichierSortie::FichierSortie (int descripteur, const juce::String& r)
    : role (r)
{
    // The copy gets a number of 3 or more, never that of a standard stream, and closing it leaves
    // the caller's descriptor open.
    fd = ::fcntl (descripteur, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        echouer ("cannot be opened", errno);
}

FichierSortie::~FichierSortie()
{
    if (fd >= 0)
        ::close (fd);
    if (! publie && provisoire != juce::File())
        ::unlink (octets (provisoire).c_str());
}

std::unique_ptr<juce::OutputStream> FichierSortie::flux()
{
    return std::make_unique<FluxFichier> (*this);
}

void FichierSortie::ecrire (const void* donnees, size_t taille)
{
    // The result is dropped here: a failed write stays in erreurEcriture for terminer.
    ecrireBrut (donnees, taille);
}

bool FichierSortie::ecrireBrut (const void* donnees, size_t taille)
{
    if (erreurEcriture != 0 || fd < 0)
        return false;
    return ecrireFd (donnees, taille);
}

bool FichierSortie::ecrireFd (const void* donnees, size_t taille)
{
    const auto* octets = static_cast<const char*> (donnees);
    while (taille > 0)
    {
        // A write may take only part of the block: if 65536 of 100000 bytes are accepted, the loop
        // goes on with the other 34464. An interrupted call is simply repeated.
        const auto n = ::write (fd, octets, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write of zero bytes sets no errno, so EIO stands in; zero would mean that no error
            // happened.
            erreurEcriture = n < 0 ? errno : EIO;
            return false;
        }
        octets += n;
        taille -= (size_t)n;
        position += n;
    }
    return true;
}

bool FichierSortie::positionner (juce::int64 p)
{
    if (erreurEcriture != 0 || fd < 0)
        return false;
    // A direct output accepts only the position it is already at, which lets a writer "seek"
    // without moving.
    if (direct() ? p != position : ::lseek (fd, (off_t)p, SEEK_SET) < 0)
        return false;
    position = p;
    return true;
}

void FichierSortie::terminer()
{
    if (erreurEcriture != 0)
        echouer ("could not be written", erreurEcriture);
    if (fd < 0)
        return;
    // Data on disk before the rename makes the new name visible.
    if (! direct() && ::fsync (fd) != 0)
        echouer ("could not be written", errno);
    const int resultat = ::close (fd);
    // Cleared before the result is checked, so the destructor cannot close the same number twice,
    // even when close reports an error.
    fd = -1;
    if (resultat != 0)
        echouer ("could not be written", errno);
}

void FichierSortie::publier()
{
    if (direct() || publie)
        return;
    // Does not check that terminer has run: the caller must have called it first. If the rename
    // fails, the destructor still removes the temporary file.
    if (std::rename (octets (provisoire).c_str(), octets (fichierCible).c_str()) != 0)
        echouer ("could not be replaced", errno);
    // From here the destructor leaves the files alone, and a second call does nothing.
    publie = true;
}

void FichierSortie::echouer (const juce::String& quoi, int numeroErreur) const
{
    auto message = role + (nomAffiche.isEmpty() ? "" : " " + nomAffiche) + " ";
    // The reading end of the pipe is closed: nothing more can be delivered.
    if (numeroErreur == EPIPE)
        message << "closed by the reader";
    else
    {
        message << quoi;
        // Zero means that there is no system error to explain.
        if (numeroErreur != 0)
            message << ": " << texteErreur (numeroErreur);
    }
    throw Erreur (message.toStdString());
}
} // namespace corvelle::outils
