#pragma once

// The project's JSON: one writer and one bounded reader, for the link's
// messages on both sides, the monitor's lines and the renderer's summaries.
//
// The writer always gives valid JSON on one line, in ASCII: properties in their
// order, ", " and ": " between items, strings with the standard escapes only
// (\" \\ \b \f \n \r \t, \u00XX for other control characters, \uXXXX for
// anything beyond ASCII), invalid UTF-8 replaced by U+FFFD, and a number
// that is not finite written as null.
//
// The reader takes standard JSON only and keeps what the link's protocol
// names: properties with any other name are read past and dropped at once, so
// a peer's made-up names cost nothing after the message (no framework
// identifier is ever made from received text). It stops at the bounds below
// without recursion, and replaces an escaped lone surrogate (\ud800) by U+FFFD.

#include <juce_core/juce_core.h>

#include <string>

namespace tormise::reseau
{
// Bounds on a received payload (a frame's size is bounded by the framing). The
// link's own messages nest 3 deep and hold a few dozen values; strings are
// bounded only by the frame's size.
inline constexpr int JSON_PROFONDEUR_MAX = 16;
inline constexpr int JSON_VALEURS_MAX = 4096;
inline constexpr int JSON_NOMBRE_MAX = 64; // characters of one number

// Bytes as valid UTF-8: each ill-formed sequence (a stray continuation byte, a
// sequence cut short, an overlong form, beyond U+10FFFF) becomes U+FFFD, one
// per maximal ill-formed part; an encoded surrogate (three bytes) becomes one.
std::string utf8Valide (const char* octets, std::size_t taille);
juce::String texteUtf8Valide (const std::string& octets);

// A value as one line of JSON (see above). Property names are the program's own.
juce::String texteJson (const juce::var& valeur);

// True when `texte` stays within the bounds above (it may still not be JSON):
// a check in one loop, before any parser sees it.
bool jsonBorne (const char* texte, std::size_t taille) noexcept;

// The property names the reader keeps: those of the link's messages.
bool cleDuProtocole (const char* cle, std::size_t taille) noexcept;

// A received payload as JSON: a void var when it holds a zero byte, is not
// valid UTF-8, goes beyond the bounds, or is not standard JSON.
juce::var lireJson (const char* texte, std::size_t taille);
juce::var lireJson (const juce::MemoryBlock& charge);
} // namespace tormise::reseau
