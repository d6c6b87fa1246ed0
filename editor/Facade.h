#pragma once

// The faceplate, rendered once at twice the logical resolution (more for a
// zoomed window on a dense display) into two cached images: the opaque aged faceplate with its VU dials, and a transparent layer
// holding only the VU glass. Every random choice comes from fixed seeds, so the
// same size always gives the same pixels.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace facade
{
// Value noise on a regular lattice of `pas` px cells, smoothstep-interpolated.
struct Bruit
{
    float pas = 1.0f;
    int colonnes = 0;           // lattice points per row
    int rangees = 0;            // lattice rows
    std::vector<float> valeurs; // colonnes × rangees draws in [0, 1), row-major

    Bruit (float largeur, float hauteur, float pas, int graine);

    float valeur (float x, float y) const noexcept;
};

// Three octaves (61, 20.4 and 6.1 px cells) weighted 0.5, 0.3, 0.2.
struct Fbm
{
    Bruit grossier, moyen, fin;

    Fbm (float largeur, float hauteur, int graineGrossier, int graineMoyen, int graineFin);

    float valeur (float x, float y) const noexcept;
};

// A ring worn around a knob by the hand turning it.
struct Anneau
{
    juce::Point<float> centre;
    float phase = 0.0f; // where the ring is worn most, radians
};

// An elliptical scuff.
struct Frottement
{
    juce::Point<float> centre;
    float rayonX = 0.0f, rayonY = 0.0f;
};

using Boutons = std::array<juce::Point<float>, 7>;

// Everything the ageing pass reads besides the images: the noise lattices, one
// streak value per image row, and the rings and scuffs.
struct Usure
{
    Fbm encre;                 // where the print has worn thin
    Fbm metal;                 // where the paint has worn through to bare metal
    Fbm crasse;                // how thick the grime is
    Bruit grain;               // the brushed metal's grain
    std::vector<float> stries; // brushing streaks, one per half faceplate px of height
    std::vector<Anneau> anneaux;
    std::vector<Frottement> frottements;
};

// What the faceplate is built from. `plaque` and the VU windows are in window
// coordinates; `boutons` holds the knob centres in faceplate px, in the order
// THRESHOLD, MAKE-UP, RATIO, ATTACK, RELEASE, MIX, SC HPF; `graver` engraves the
// knob legends (faceplate px) into the print layer, in that order.
struct Scene
{
    juce::Rectangle<int> plaque;
    juce::Rectangle<int> vuGauche, vuDroit;
    Boutons boutons;
    std::function<void (juce::Graphics&)> graver;
    float echelle = 2.0f; // image px per faceplate px (2 at 100 %, up to 4 for a zoomed dense display)
};

struct Images
{
    juce::Image fond;   // opaque faceplate, W × H times the scene's scale (2W × 2H at 100 %)
    juce::Image devant; // transparent, the two VU glass fronts
};

// The whole build, step after step. Empty images when the faceplate has no area.
Images construire (const Scene& scene);

// The steps, in the order `construire` runs them (W × H the faceplate in px).
juce::Image peindreBase (int W, int H, float echelle = 2.0f);     // picture, sheen, rack ears
juce::Image peindreImpression (int W, int H, const Scene& scene); // legends, title rule, engraved knobs
Usure preparerUsure (float W, float H, const Boutons& boutons, juce::Random& scene);
void vieillir (juce::Image& fond, const juce::Image& impression, const Usure& usure, float W, float H);
void peindreMateriel (juce::Image& fond, const Scene& scene, juce::Random& alea); // screws, marks, badge, VU dials
juce::Image peindreVitre (const Scene& scene);

// Copies of the two 2x images at the size they land on when that is smaller
// (one physical pixel per window pixel at 100 %, 1.5 at 150 % on such a
// display), made on the first paint after a build: their blit gives the pixels
// that resampling the 2x images on every frame gives, at a fraction of the cost.
// From 2 physical pixels per faceplate pixel up, the images are drawn directly.
struct CacheEcran
{
    juce::Image fond, devant;
    const juce::ImagePixelData* source = nullptr; // the imageFond they were made from
    float echelle = 0.0f;                         // physical px per faceplate px they were made for
};

// Blits the faceplate into `plaque` (window coordinates) clipped to its rounded
// corners, with both needles showing `reduction` between the faceplate and the
// glass. Empty images are skipped.
void dessinerPlaque (juce::Graphics& g, const juce::Image& fond, const juce::Image& devant, juce::Rectangle<int> plaque,
                     juce::Rectangle<int> vuGauche, juce::Rectangle<int> vuDroit, float reduction, CacheEcran* cache = nullptr);

// The screw centres of a W × H faceplate: top left, bottom left, top right, bottom right.
std::array<juce::Point<float>, 4> vis (float W, float H);
} // namespace facade
