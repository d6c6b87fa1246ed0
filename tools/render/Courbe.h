#pragma once

// The --gr-plot picture: the input's peak envelope (dBFS) above the gain
// reduction (dB) over time, drawn off-screen with JUCE's graphics.

#include "Statistiques.h"
#include "TraceCourbe.h"

#include <juce_graphics/juce_graphics.h>

namespace corvelle::rendu
{
inline constexpr int LARGEUR_COURBE = 1200;
inline constexpr int HAUTEUR_COURBE = 600;
inline constexpr int MARGE_GAUCHE_COURBE = 70, MARGE_DROITE_COURBE = 24;
// Pixel columns of the two panels: the resolution of a TraceCourbe.
inline constexpr int COLONNES_COURBE = LARGEUR_COURBE - MARGE_GAUCHE_COURBE - MARGE_DROITE_COURBE;

// `colonnes` (COLONNES_COURBE of them) over `total` frames at `frequence`.
juce::Image tracerCourbe (const std::vector<TraceCourbe::Colonne>& colonnes, juce::int64 total, double frequence,
                          const ReleveReduction& reduction, const juce::String& titre);

// The picture as PNG bytes into the stream; false if the stream refused them.
bool ecrirePng (const juce::Image& image, juce::OutputStream& flux);
} // namespace corvelle::rendu
