#pragma once

// corvelle-snapshot --icon SIZE OUT.png: the application icon as a PNG.

#include <juce_core/juce_core.h>

#include <optional>

namespace instantane
{
// The side asked for, when `texte` is a whole number of pixels from 16 to 1024.
std::optional<int> tailleIcone (const juce::String& texte);

// Writes the icon, `taille` px square, to `sortie` (through a temporary file,
// so a failed write leaves no partial picture); 0 on success, 1 with a message
// on stderr otherwise.
int ecrireIcone (int taille, const juce::File& sortie);
} // namespace instantane
