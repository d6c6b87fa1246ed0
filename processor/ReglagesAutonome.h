#pragma once

// The Standalone app's own settings file (audio device, window, last state),
// which the framework reads at start-up with readers that trust it: a
// recursive XML parser, a key list that grows with the square of its keys, a
// compressed form it inflates without bound, a blocking open. The app checks
// the file before the framework sees it; a file that fails is moved aside to
// NAME.bad and the app starts with its defaults.

#include <juce_core/juce_core.h>

#include <optional>

namespace corvelle::autonome
{
inline constexpr std::size_t TAILLE_MAX = 2u << 20; // a saved state in base64 with the device setup
inline constexpr int CLES_MAX = 64;                 // the framework writes five

// Where the framework keeps the Standalone's settings: ~/.config/Corvelle.settings.
juce::File fichierReglages();

// Why the file cannot be handed to the framework, or nothing when it can (a
// missing file can: the framework starts without one).
std::optional<juce::String> defaut (const juce::File& f);

// Checks the file and moves a bad one aside. Returns the one-line message to
// show (nothing when the file was good or missing); `demarrer` is false when a
// bad file could not be moved aside either.
std::optional<juce::String> verifier (const juce::File& f, bool& demarrer);
} // namespace corvelle::autonome
