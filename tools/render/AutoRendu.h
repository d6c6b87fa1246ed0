#pragma once

// --auto: an Auto run on the file, driven as a host drives one: started before
// the first block, the file fed block by block while the controller's timer runs
// on this (the message) thread, the controller's clock following the audio.

#include "LecteurAudio.h"
#include "processor/PluginProcessor.h"

#include <utility>
#include <vector>

namespace corvelle::rendu
{
struct ResultatAuto
{
    bool reussi = false;
    juce::String message;                                  // the summary, or the failure text
    std::vector<std::pair<juce::String, float>> consignes; // empty when the run failed
};

// Runs Auto on the file through the prepared processor, reading from the reader
// until the capture is full or the listening ends (the rest of the file is not
// read). When the file ends before the capture is full, the clock jumps past the
// listening limit, so the run ends as the limit would end it, without waiting.
// On return the processor holds the settings of the run (or its unchanged ones
// if it failed).
ResultatAuto executerAuto (CorvelleProcessor& processeur, outils::LecteurAudio& lecteur, int bloc);
} // namespace corvelle::rendu
