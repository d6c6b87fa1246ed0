#pragma once

// A reader for the small XML documents that come from outside: saved states,
// the per-user settings file. It never hands outside text to a recursive
// parser: one loop over the text checks every bound and builds the elements
// itself.
//
// What it reads is the XML that JUCE writes and a little more: an optional
// UTF-8 byte-order mark and leading declaration (<?xml ... ?>), comments,
// one root element with attributes (single or double quotes), text and CDATA,
// the five predefined entities and numeric character references. It refuses
// a document type declaration and every other entity (nothing is ever expanded
// or fetched), any other processing instruction, mismatched or unclosed tags,
// duplicate attributes, content after the root, and documents beyond the
// limits below.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace corvelle::xml
{
struct Limites
{
    int profondeur = 8;            // nested elements, the root being 1 (a state has 2)
    int elements = 1000;           // in the whole document
    int attributs = 16;            // on one element
    std::size_t octets = 1u << 20; // of text (a state is under 1 kB)
};

// The document's root element, or nullptr when the text is refused; `raison`
// (when given) then says why, in a short English phrase.
std::unique_ptr<juce::XmlElement> lire (std::string_view texte, juce::String* raison = nullptr, Limites limites = {});
} // namespace corvelle::xml
