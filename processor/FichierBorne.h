#pragma once

// Reading a small file that comes from outside (a saved state, a settings
// file) without ever waiting on it: the file is opened non-blocking, must be
// a regular file, and is read up to its bound whatever size it reports (a
// device, a FIFO or a file growing under us reports a size that means
// nothing).

#include <cstddef>
#include <optional>
#include <string>

namespace corvelle::fichier
{
enum class Refus
{
    aucun,
    absent,      // no such file (or a path that cannot name one)
    pasRegulier, // a FIFO, a device, a socket, a directory
    illisible,   // no permission, an I/O error
    tropGrand,   // more than the bound
};

struct Lecture
{
    std::optional<std::string> octets; // the whole file, when read
    Refus refus = Refus::aucun;

    // A short English phrase for a message: "is not a regular file".
    const char* raison() const noexcept;
};

// The file's bytes when it is a regular file of at most `maximum` bytes.
Lecture lire (const std::string& chemin, std::size_t maximum);
} // namespace corvelle::fichier
