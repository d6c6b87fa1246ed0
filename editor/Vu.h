#pragma once

// The gain-reduction VU meter, drawn in three layers: the case and dial
// (`fondVu`, baked into the faceplate image), the live needle (`aiguilleVu`)
// and the glass front (`devantVu`, baked into the transparent top layer).

#include <juce_graphics/juce_graphics.h>

// The geometry every layer of a meter derives from its window r.
struct GeometrieVu
{
    juce::Rectangle<float> face;  // the printed dial, r inset by (0.045 w, 0.085 h)
    juce::Rectangle<float> vitre; // the glass window: the face grown by 2.5 px
    float rayon = 0;              // scale radius R = 1.22 × face width
    juce::Point<float> pivot;     // far below the face
    float demiCourse = 0;         // half-swing θmax, radians

    explicit GeometrieVu (juce::Rectangle<float> r);

    // Point at radius rho and angle phi (radians clockwise from straight up around the pivot).
    juce::Point<float> point (float rho, float phi) const noexcept;
};

// Half-swing of the needle: asin (0.4 / 1.22), the same at every meter size.
inline const float DEMI_COURSE_VU = std::asin (0.4f / 1.22f);

// Position t (0 = left end at −20, 1 = right end at +3) of the amplitude v = 10^(n/20) on the scale.
inline float positionVu (float amplitude) noexcept
{
    return (amplitude - 0.1f) / 1.3125f;
}

// Needle angle in radians (0 = straight up) for a gain reduction in dB: the needle
// reads −reduction VU, parks at the left end beyond 20 dB and shows a negative
// (or non-finite) reduction as 0.
float angleAiguille (float reductionDb) noexcept;

// Case and dial, in the coordinates of `g`; graine picks the wear (11 left, 23 right).
void fondVu (juce::Graphics& g, juce::Rectangle<float> r, int graine);

// Glass front: shadows, lamps, dust, fibres, scratches, fingerprint, sheen, lamp spill.
void devantVu (juce::Graphics& g, juce::Rectangle<float> r, int graine);

// The needle for a gain reduction in dB, clipped to the dial face.
void aiguilleVu (juce::Graphics& g, juce::Rectangle<float> r, float reduction);
