#include "Progression.h"

#include <cstdio>
#include <unistd.h>

namespace corvelle::rendu
{
Progression::Progression (bool permise, juce::int64 t, double dureeS)
    : active (permise && dureeS > DUREE_MIN_S && ::isatty (STDERR_FILENO) != 0)
    , total (t)
{
}

Progression::~Progression()
{
    if (active && dernierPourcent >= 0)
        std::fputs ("\r\033[K", stderr);
}

void Progression::avancer (juce::int64 fait)
{
    if (! active || total <= 0)
        return;
    const int pourcent = (int)(fait * 100 / total);
    if (pourcent == dernierPourcent)
        return;
    dernierPourcent = pourcent;
    constexpr int largeur = 40;
    const int plein = pourcent * largeur / 100;
    std::fprintf (stderr, "\rRendering [%.*s%*s] %3d%%", plein, "########################################", largeur - plein, "",
                  pourcent);
    std::fflush (stderr);
}
} // namespace corvelle::rendu
