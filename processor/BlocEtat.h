#pragma once

// A saved-state block as the plug-in writes it: the magic number "VC2!", a
// little-endian length, that many bytes of one-line XML, a zero byte. Every
// path that reads a state (the processor, the renderer) unwraps it here.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace corvelle::etat
{
inline constexpr juce::uint32 MAGIE = 0x21324356; // "VC2!"

// The state's root element, or nullptr when the block is refused; `raison`
// (when given) then says why, as the end of "the state is corrupt: ...".
// The root's tag is not checked here. Values are not checked either: a
// restore decides what to do with each one.
std::unique_ptr<juce::XmlElement> lireBloc (const void* data, std::size_t taille, juce::String* raison = nullptr);
} // namespace corvelle::etat
