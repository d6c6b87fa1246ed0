#pragma once

// The factory presets: starting points for the jobs a bus compressor does,
// each a full set of the seven values on the knobs' own steps. They are the
// plug-in's programs in every host (the same order, the same names), the
// window's preset menu and corvelle-render's --preset.

#include "Faits.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace corvelle
{
// The seven raw parameter values, in the order of FAITS: a continuous
// parameter's value in its units, a choice's entry index.
using Valeurs = std::array<float, FAITS.size()>;

struct Preregle
{
    const char* id;  // short, ASCII, for the command line: "batterie-colle"
    const char* nom; // the name hosts and the window show, in French, UTF-8
    Valeurs valeurs;
};

namespace detail
{
    // A choice's entry index from the engine value it stands for (an entry
    // that is not in the table does not compile).
    consteval float cran (const Fait& f, float valeur)
    {
        for (size_t i = 0; i < f.crans.size(); ++i)
            if (f.crans[i].valeur == valeur)
                return (float)i;
        throw "no such entry";
    }

    // A preset's values written as one reads them on the faceplate: threshold
    // dB, ratio x:1, attack ms, release s (0 for Auto), make-up dB, mix %,
    // side-chain filter Hz (0 for Off).
    consteval Valeurs reglage (float seuil, float ratio, float attaqueMs, float relacheS, float gain, float melange,
                               float filtreHz)
    {
        return {
            seuil,   cran (fait ("ratio"), ratio),   cran (fait ("attack"), attaqueMs), cran (fait ("release"), relacheS), gain,
            melange, cran (fait ("scHpf"), filtreHz)};
    }
} // namespace detail

// In program order. The first is a fresh instance's own values.
inline constexpr Preregle PREREGLAGES[] = {
    {"defaut", "Réglage initial", detail::reglage (-10.0f, 4.0f, 10.0f, 0.0f, 0.0f, 100.0f, 0.0f)},
    {"batterie-colle", "Batterie : colle", detail::reglage (-16.0f, 4.0f, 10.0f, 0.1f, 3.0f, 100.0f, 60.0f)},
    {"batterie-parallele", "Batterie en parallèle", detail::reglage (-24.0f, 10.0f, 0.3f, 0.1f, 8.0f, 40.0f, 0.0f)},
    {"batterie-attaque", "Batterie : attaque", detail::reglage (-18.0f, 4.0f, 30.0f, 0.1f, 3.0f, 100.0f, 60.0f)},
    {"mix-doux", "Bus de mixage doux", detail::reglage (-12.0f, 2.0f, 30.0f, 0.0f, 1.5f, 100.0f, 60.0f)},
    {"master-colle", "Master : colle", detail::reglage (-8.0f, 2.0f, 30.0f, 0.0f, 1.0f, 100.0f, 90.0f)},
    {"voix-bus", "Bus voix", detail::reglage (-14.0f, 4.0f, 3.0f, 0.3f, 3.0f, 100.0f, 150.0f)},
    {"acoustique-piano", "Acoustique et piano", detail::reglage (-12.0f, 2.0f, 10.0f, 0.6f, 2.0f, 100.0f, 60.0f)},
    {"basse-bus", "Bus basse", detail::reglage (-16.0f, 4.0f, 10.0f, 0.3f, 3.0f, 100.0f, 0.0f)},
    {"guitares-bus", "Bus guitares", detail::reglage (-14.0f, 4.0f, 3.0f, 0.6f, 2.0f, 100.0f, 90.0f)},
    {"parole", "Parole", detail::reglage (-20.0f, 4.0f, 1.0f, 0.3f, 5.0f, 100.0f, 150.0f)},
};

inline constexpr std::span<const Preregle> preregles() noexcept
{
    return PREREGLAGES;
}

// The factory preset named by its identifier or its name (exact, or ignoring
// case), or nullptr.
const Preregle* trouverPreregle (std::string_view idOuNom);
} // namespace corvelle
