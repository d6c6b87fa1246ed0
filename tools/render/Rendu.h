#pragma once

// The host side: prepares CorvelleProcessor as a host does and feeds it the file
// block by block on this (the message) thread.

#include "processor/PluginProcessor.h"

#include <functional>

namespace corvelle::rendu
{
// Bus layout of `canaux` (1 or 2) in and out, non-realtime mode, sample rate and
// block size, then prepareToPlay. Throws outils::Erreur if the layout is refused.
void preparerHote (CorvelleProcessor& processeur, int canaux, double frequence, int bloc);

// Called after each block with its first sample and its length. This is also the
// place, between two blocks, where the message loop can be given time.
using ApresBloc = std::function<void (int debut, int longueur)>;

// Runs processBlock over the whole buffer in place, in blocks of `bloc` samples
// (the last one shorter), each handed over as a buffer of exactly its length.
void rendre (CorvelleProcessor& processeur, juce::AudioBuffer<float>& audio, int bloc, const ApresBloc& apresBloc);
} // namespace corvelle::rendu
