#pragma once

// The host side: prepares CorvelleProcessor as a host does and feeds it the file
// block by block on this (the message) thread, reading it piece by piece.

#include "CleLaterale.h"
#include "LecteurAudio.h"
#include "processor/PluginProcessor.h"

#include <functional>

namespace corvelle::rendu
{
// Bus layout of `canaux` (1 or 2) in and out, non-realtime mode, sample rate and
// block size, then prepareToPlay. Throws outils::Erreur if the layout is refused.
// canauxCle: the side-chain bus enabled with that many channels (1 or 2), or
// left disabled (0).
void preparerHote (CorvelleProcessor& processeur, int canaux, double frequence, int bloc, int canauxCle = 0);

// A piece of the file: frames [0, n) of the buffer are frames [debut, debut + n) of the file.
using Morceau = std::function<void (const juce::AudioBuffer<float>& audio, int n, juce::int64 debut)>;

struct Etapes
{
    Morceau entree; // a piece as read, before the processor sees it
    // After each block, with its first frame and its length: the place, between
    // two blocks, where the message loop can be given time. False stops the render.
    std::function<bool (juce::int64 debut, int longueur)> apresBloc;
    Morceau sortie; // the same piece once processed
};

// Frames in a piece (rounded down to whole blocks, one block at least).
inline constexpr int FRAMES_MORCEAU = 16384;

// Reads the file from the reader's position to its end and runs processBlock
// on it in place, in blocks of `bloc` frames (the last one shorter), each handed
// over as a buffer of exactly its length; pieces hold a whole number of blocks.
// Returns the frames rendered. With a key, its samples go to the side-chain
// bus (which preparerHote enabled), frame for frame beside the input's.
juce::int64 rendre (CorvelleProcessor& processeur, outils::LecteurAudio& lecteur, int bloc, const Etapes& etapes,
                    CleLaterale* cle = nullptr);
} // namespace corvelle::rendu
