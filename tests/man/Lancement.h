#pragma once

// Runs a built program with its output captured, in an environment without
// a display.

#include <string>
#include <vector>

namespace corvelle::test
{
struct Resultat
{
    int code = -1;
    std::string sortie, erreurs; // stdout, stderr
};

// Runs `programme` with `arguments`, stdin read from `entree`, DISPLAY and
// WAYLAND_DISPLAY removed from the environment, and waits for it.
Resultat lancerSansEcran (const std::string& programme, const std::vector<std::string>& arguments,
                          const std::string& entree = "/dev/null");

// The file's whole content ("" when it cannot be read).
std::string contenu (const std::string& chemin);

// The full path of `nom` in PATH, or "" when it is not there.
std::string dansLeChemin (const std::string& nom);
} // namespace corvelle::test
