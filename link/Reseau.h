#pragma once

// Helpers of the analyser link shared by the member, its messages and the
// console analyser.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace tormise::reseau
{
inline constexpr int PORT_PAR_DEFAUT = 47860;
inline constexpr int PORT_MINIMUM_ESSAI = 1025; // smallest accepted override
inline constexpr int NB_PORTS = 6;              // ports tried per scan
inline constexpr const char* VARIABLE_PORT = "TORMISE_PORT_ESSAI";
inline constexpr const char* ADRESSE = "127.0.0.1";

// The first port for the text of TORMISE_PORT_ESSAI (nullptr when unset): its
// leading decimal digits when they make at least 1025, otherwise 47860.
int portDepuisTexte (const char* texte) noexcept;

// The first port of the six the link scans, read from the environment once per
// process, on first use.
int premierPort();

// A JSON object whose properties keep the given order.
juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);
} // namespace tormise::reseau
