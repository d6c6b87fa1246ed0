/*
 * Shows how far a render has got, either as a bar on stderr or as lines written to a parent's
 * descriptor, never both from one object.
 */
#include "Progression.h"

#include <cstdio>
#include <unistd.h>

namespace corvelle::rendu
{
Progression::Progression (bool permise, juce::int64 t, double dureeS, int fd)
    : active (fd < 0 && permise && dureeS > DUREE_MIN_S && ::isatty (STDERR_FILENO) != 0)
    , fdParent (fd)
    , total (t)
{
}

Progression::~Progression()
{
    // Nothing is erased unless a bar was drawn.
    if (active && dernierPourcent >= 0)
        std::fputs ("\r\033[K", stderr);
}

void Progression::avancer (juce::int64 fait)
{
    // A total of zero, as for an unknown length, would divide by zero below.
    if ((! active && fdParent < 0) || total <= 0)
        return;
    const int pourcent = (int)(fait * 100 / total);
    // Repeated percentages are dropped, which keeps writes few however small the blocks.
    if (pourcent == dernierPourcent)
        return;
    dernierPourcent = pourcent;
    if (fdParent >= 0)
    {
        char ligne[64];
        const int n = std::snprintf (ligne, sizeof (ligne), "%lld %lld\n", (long long)fait, (long long)total);
        [[maybe_unused]] const auto ecrit = ::write (fdParent, ligne, (size_t)n); // a lost line only delays the bar
        return;
    }
    constexpr int largeur = 40;
    // At 25 %, 10 marks are followed by 30 spaces.
    const int plein = pourcent * largeur / 100;
    std::fprintf (stderr, "\rRendering [%.*s%*s] %3d%%", plein, "########################################", largeur - plein, "",
                  pourcent);
    std::fflush (stderr);
}
} // namespace corvelle::rendu
