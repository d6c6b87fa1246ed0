#pragma once

// Batch rendering: every input into --out-dir, N files at a time. Each file is
// rendered by a child process running this same program on that one file, so
// that its output is exactly what a single render gives; a file that fails is
// named with its reason and does not stop the others.

#include "Options.h"

namespace corvelle::rendu
{
// The output path of `entree` in the batch: DIR/<name without extension>.wav or .flac.
juce::File sortieDuLot (const Options& options, const juce::File& entree);

// Runs the batch; returns the exit code (1 if any file failed).
int executerLot (const Options& options, const juce::StringArray& arguments);
} // namespace corvelle::rendu
