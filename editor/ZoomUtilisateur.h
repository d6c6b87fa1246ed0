#pragma once

// The per-user settings file: one value, the window's zoom in percent. It sits
// in ~/.config/Corvelle/Corvelle.settings on Linux (the framework's properties
// file for folder ".config/Corvelle"), or where CORVELLE_SETTINGS_FILE points.
// The file comes from outside: it is read with a size bound and the bounded XML
// reader, and anything missing, unreadable, malformed or out of range reads as
// 100 %.

#include <juce_core/juce_core.h>

namespace corvelle::reglages
{
constexpr int zoomMin = 75, zoomMax = 200, zoomDefaut = 100;
constexpr juce::int64 tailleMax = 64 * 1024; // bytes; a larger file is refused unread

// The zoom steps offered by the window's menu, in percent.
constexpr int pasZoom[] = {75, 100, 125, 150, 175, 200};

// Where the settings live: CORVELLE_SETTINGS_FILE when set, else the per-user file.
juce::File fichier();

// The zoom stored in `f`, in percent, or 100 when there is none worth using;
// `raison` (when given) says why the file was not used.
int lireZoom (const juce::File& f, juce::String* raison = nullptr);

// Writes `pourcent` (limited to 75..200) to `f`, creating its folder; the file
// is replaced as a whole. False when it could not be written.
bool ecrireZoom (const juce::File& f, int pourcent);
} // namespace corvelle::reglages
