#pragma once

// The LV2 bundle's description, rewritten after the framework writes it: the
// seven parameters become control input ports, the only parameters a host such
// as Ardour 7 automates, shows and saves from changes made in the plug-in's own
// window (it reads patch properties but never takes a value the plug-in reports
// for one). The framework's own ports keep their indices; ours follow them.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace corvelle::lv2
{
// dsp.ttl with the parameters as control input ports from index `premierPort`
// on, in the order of FAITS, and without the patch properties the framework
// declares for them; the side-chain bus's audio ports marked as a side-chain.
// Empty when the text is not the framework's (a marker missing).
juce::String decrireDsp (const juce::String& ttl, uint32_t premierPort);

// ui.ttl with the touch feature (a gesture's begin and end) and "no user
// resize" among the optional ones: the window takes the size the editor asks
// for, smaller as well as larger (a host that lets the user drag its frame
// keeps it at the largest size it was given). Empty when the text is not the
// framework's.
juce::String decrireUi (const juce::String& ttl);

// manifest.ttl with each program's preset holding its seven port values (the
// framework writes only the program's index, which moves the parameters but
// not the host's controls), and with "no user resize" on the window. Empty when
// the text is not the framework's or names a preset that is not a factory one.
juce::String decrireManifeste (const juce::String& ttl);
} // namespace corvelle::lv2
