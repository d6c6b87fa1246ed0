#pragma once

// Where things sit on the faceplate, in faceplate pixels (origin at the
// faceplate's top-left corner). The faceplate drawing places the knob scales
// with the same table, so knobs and legends always line up.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Plan
{
// Index of each knob in `boutons`.
enum Index
{
    threshold = 0,
    makeUp,
    ratio,
    attack,
    release,
    mix,
    scHpf
};

// The seven knob centres: THRESHOLD, MAKE-UP, RATIO, ATTACK, RELEASE, MIX, SC HPF.
inline const std::array<juce::Point<float>, 7> boutons{{
    {149.0f, 284.0f}, // THRESHOLD, under the left VU
    {349.0f, 284.0f}, // MAKE-UP, under the right VU
    {538.0f, 116.0f}, // RATIO
    {686.0f, 116.0f}, // ATTACK
    {834.0f, 116.0f}, // RELEASE
    {538.0f, 284.0f}, // MIX
    {686.0f, 284.0f}, // SC HPF
}};

// The Auto button's centre: under RELEASE, right of SC HPF.
inline const juce::Point<float> boutonAuto{834.0f, 284.0f};
} // namespace Plan
