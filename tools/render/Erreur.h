#pragma once

#include <stdexcept>
#include <string>

namespace corvelle::outils
{
// A failure the command reports as one line on stderr before exiting with `code`
// (2 for a misused command line, 1 for everything else).
struct Erreur : std::runtime_error
{
    explicit Erreur (const std::string& message, int codeSortie = 1)
        : std::runtime_error (message)
        , code (codeSortie)
    {
    }
    int code;
};

inline constexpr int CODE_USAGE = 2;
} // namespace corvelle::outils
