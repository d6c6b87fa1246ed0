#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvelle
{
// The processor the host's entry point (createPluginFilter) made last on the
// calling thread. The LV2 entry point reads it right after the framework's
// instantiation, which creates the processor on that thread, to reach the
// parameters behind the framework's instance.
juce::AudioProcessor*& dernierProcesseurCree() noexcept;
} // namespace corvelle
