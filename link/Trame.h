#pragma once

// The link's wire framing, spoken by the plug-in and by the console analyser:
// an 8-byte header (magic number, payload length, both unsigned 32-bit
// little-endian) followed by the payload, one JSON object in UTF-8 without a
// terminating zero.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace tormise::reseau
{
inline constexpr std::uint32_t MAGIE = 0x544F524D; // bytes 4D 52 4F 54 on the wire
inline constexpr std::size_t TAILLE_ENTETE = 8;
// Largest payload a reader accepts; a header announcing more ends the connection
// before anything is allocated.
inline constexpr std::uint32_t TAILLE_MAX = 1u << 20;

using Entete = std::array<std::uint8_t, TAILLE_ENTETE>;

enum class LectureEntete
{
    valide,
    mauvaiseMagie,
    tropGrande
};

// The header of a payload of `taille` bytes.
Entete entete (std::uint32_t taille) noexcept;

// Checks a received header; on success `taille` receives the payload length.
LectureEntete lireEntete (const Entete& octets, std::uint32_t& taille) noexcept;

// A message as the link writes it: single-line JSON (at most 15 decimal places).
juce::String texteJson (const juce::var& message);

// Bounds on a received payload, checked in one loop before JSON's recursive
// reader sees it. The link's own messages nest 3 deep and hold a few dozen
// values; strings are bounded only by the frame's size.
inline constexpr int JSON_PROFONDEUR_MAX = 16;
inline constexpr int JSON_VALEURS_MAX = 4096;
inline constexpr int JSON_NOMBRE_MAX = 64; // characters of one number

// True when `texte` stays within the bounds above (it may still not be JSON).
bool jsonBorne (const char* texte, std::size_t taille) noexcept;

// A received payload as JSON: a void var when it is not valid UTF-8, goes
// beyond the bounds above, or is not JSON.
juce::var lireJson (const juce::MemoryBlock& charge);

// Header and payload in one block, ready to write.
juce::MemoryBlock trame (const void* donnees, std::size_t taille);
juce::MemoryBlock trame (const juce::String& texte);
} // namespace tormise::reseau
