#pragma once

// Running a built program from a test: its output captured, its exit status,
// CPU time and peak memory read back once it ends.

#include <string>
#include <vector>

namespace corvelle::test
{
struct Execution
{
    int code = -1;
    std::string sortie, erreurs; // stdout, stderr
    double secondesCpu = 0.0;    // user + system time of the program
    long memoireMaxKio = 0;      // its peak resident memory
};

struct OptionsLancement
{
    std::string entree = "/dev/null";       // what the program reads on stdin
    std::vector<std::string> sansVariables; // environment variables taken away (e.g. "DISPLAY")
};

// Runs `programme` (a path) with `arguments` and waits for it.
Execution lancer (const std::string& programme, const std::vector<std::string>& arguments, const OptionsLancement& options = {});

// The file's whole content ("" when it cannot be read).
std::string contenu (const std::string& chemin);

// The full path of `nom` in PATH, or "" when it is not there.
std::string dansLeChemin (const std::string& nom);
} // namespace corvelle::test
