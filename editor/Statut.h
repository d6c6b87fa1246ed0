#pragma once

// The status line under the faceplate: the reduction text, the link state and,
// when Auto has something to say, its message sharing the line.

#include <juce_graphics/juce_graphics.h>

struct Palette;

// "Réduction −3,2 dB · aucune latence", with " · clé externe" while the
// side-chain input drives the detector and " · relié à Pelorane" while linked.
// Below 0.05 dB the amount reads "0".
juce::String texteStatut (float reductionDb, bool relie, bool cleExterne = false);

// How a status line of width `largeur` is shared with an Auto message: the status
// text gets its width + 4 px but at most a third, the separator up to 16 px.
struct PartageStatut
{
    int statut = 0;
    int separateur = 0;
    int message = 0;
};
PartageStatut partagerStatut (int largeur, const juce::String& statut);

// Draws the status line into `zone` in the colours of `palette`.
void dessinerStatut (juce::Graphics& g, juce::Rectangle<int> zone, const juce::String& statut, const juce::String& messageAuto,
                     const Palette& palette);
