#pragma once

// Shared helpers of the test executables: a JUCE message loop for the whole
// run, signal generators and a processor driven as a host drives it.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "editor/Greffon.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvelle::test
{
// Sets up JUCE's message manager once for the test executable (installed as a
// GoogleTest environment by Support.cpp).
void assurerJuce();

// Runs the message loop for ms milliseconds (timers and async callbacks fire).
void pomperMessages (int ms);

// Runs the message loop until cond() is true or timeoutMs passed; returns cond().
bool attendre (const std::function<bool()>& cond, int timeoutMs);

// The plug-in (processor and window) prepared as a host would: layout of `canaux` (1 or 2) in and out.
std::unique_ptr<CorvelleProcessor> processeurPret (int canaux = 2, double sampleRate = 48000.0, int bloc = 512);

// Sets a parameter through its real value, notifying the host.
void regler (CorvelleProcessor& p, const juce::String& id, float valeurReelle);

// The seven raw parameter values, in the order of corvelle::IDS.
std::vector<float> valeursDe (CorvelleProcessor& p);

// Deterministic test signals.
juce::AudioBuffer<float> sinus (int canaux, int n, double sampleRate, double freq, float amplitude);
juce::AudioBuffer<float> bruit (int canaux, int n, float amplitude, int graine);
} // namespace corvelle::test
