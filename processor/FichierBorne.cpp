/*
 * Reads a whole file into memory under a byte limit and reports a refusal as a code in the result.
 * lire opens the path, checks the type on the open descriptor, then reads block by block; raison
 * turns the code into a phrase that can follow a file name.
 */
#include "FichierBorne.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::fichier
{
const char* Lecture::raison() const noexcept
{
    switch (refus)
    {
        case Refus::aucun:
            return "was read";
        case Refus::absent:
            return "does not exist";
        case Refus::pasRegulier:
            return "is not a regular file";
        case Refus::illisible:
            return "cannot be read";
        case Refus::tropGrand:
            return "is too large";
    }
    return "cannot be read";
}

Lecture lire (const std::string& chemin, std::size_t maximum)
{
    Lecture l;
    // c_str() would stop at an embedded NUL, so a file other than the one named could be opened.
    if (chemin.empty() || chemin.find ('\0') != std::string::npos)
    {
        l.refus = Refus::absent;
        return l;
    }
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
    // waiting for one; the type is checked on the descriptor itself.
    const int fd = ::open (chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        l.refus = (errno == ENOENT || errno == ENOTDIR) ? Refus::absent : Refus::illisible;
        return l;
    }
    struct stat s
    {
    };
    if (::fstat (fd, &s) != 0 || ! S_ISREG (s.st_mode))
    {
        l.refus = Refus::pasRegulier;
        ::close (fd);
        return l;
    }
    std::string octets;
    char tampon[65536];
    for (;;)
    {
        const auto n = ::read (fd, tampon, sizeof (tampon));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            l.refus = Refus::illisible;
            break;
        }
        if (n == 0)
            break;
        // Tested before the append, so octets never exceeds maximum: with a limit of 100, a file
        // of 100 bytes passes and one of 101 is refused.
        if (octets.size() + (std::size_t)n > maximum)
        {
            l.refus = Refus::tropGrand;
            break;
        }
        octets.append (tampon, (std::size_t)n);
    }
    ::close (fd);
    // Bytes gathered before a refusal are dropped here. An empty file gives an engaged but empty
    // string.
    if (l.refus == Refus::aucun)
        l.octets = std::move (octets);
    return l;
}
} // namespace corvelle::fichier
