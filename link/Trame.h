#pragma once

// The link's wire framing, spoken by the plug-in and by the console analyser:
// an 8-byte header (magic number, payload length, both unsigned 32-bit
// little-endian) followed by the payload, one JSON object in UTF-8 without a
// terminating zero.

#include "Json.h"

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

// The messages themselves are written and read by Json.h.

// Header and payload in one block, ready to write.
juce::MemoryBlock trame (const void* donnees, std::size_t taille);
juce::MemoryBlock trame (const juce::String& texte);
} // namespace tormise::reseau
