#pragma once

// The editor's colours and fonts: the two theme palettes and the one in force,
// the fixed brand and faceplate colours, and the two font helpers. Every drawing
// file takes its colours and fonts from here.

#include <juce_graphics/juce_graphics.h>

struct Palette
{
    juce::Colour fond;         // window background
    juce::Colour texte;        // main text (the Auto message)
    juce::Colour texteDiscret; // subtitle, status line
    juce::Colour logo;         // the wordmark
    juce::Colour bulleFond;    // tooltip background (light theme only)
    juce::Colour bulleTexte;   // tooltip text (light theme only)
    juce::Colour bulleBord;    // tooltip outline (light theme only)
};

// The dark theme leaves the tooltip colours unset: it keeps the framework's
// own dark scheme for tooltips.
inline const Palette SOMBRE{juce::Colour (0xFF0B0B0Cu), juce::Colour (0xFFE8E4DCu), juce::Colour (0x8CE8E4DCu),
                            juce::Colour (0xFFFFFFFFu), juce::Colour (0x00000000u), juce::Colour (0x00000000u),
                            juce::Colour (0x00000000u)};
inline const Palette CLAIR{juce::Colour (0xFFF4F3F8u), juce::Colour (0xFF17151Fu), juce::Colour (0xFF6D6A80u),
                           juce::Colour (0xFF17151Fu), juce::Colour (0xFFFFFFFFu), juce::Colour (0xFF17151Fu),
                           juce::Colour (0xFFC6C3D3u)};

// The palette in force, shared by every open editor; the theme switch moves it.
inline const Palette* paletteActuelle = &SOMBRE;

namespace corvelle
{
inline const juce::Colour cerise{0xFFE0193Fu};       // faceplate title rule, active Auto glow
inline const juce::Colour ceriseClaire{0xFFFF6B81u}; // emblem gradient (light end), Auto button
inline const juce::Colour ceriseFoncee{0xFFB0102Eu}; // emblem gradient (dark end)
inline const juce::Colour ceriseVive{0xFFD4143Au};   // bottom of the active Auto face
inline const juce::Colour ceriseNuit{0xFF6B0718u};   // rest Auto face bottom, progress track
} // namespace corvelle

namespace F
{
inline const juce::Colour oreille{0xFF4A4A52u}; // rack ears
inline const juce::Colour ecrit{0xFFECE6DAu};   // faceplate print, main
inline const juce::Colour ecrit2{0xFFA8A29Eu};  // faceplate print, secondary
} // namespace F

inline const juce::Colour ENCRE_VU{0xFF221A10u}; // VU dial ink
inline const juce::Colour ROUGE_VU{0xFFB4321Cu}; // VU red zone

// The default sans-serif face at `taille` px, bold or plain.
inline juce::Font police (float taille, bool gras)
{
    return juce::Font (taille, gras ? juce::Font::bold : juce::Font::plain);
}

// The default monospaced face at `taille` px, bold or plain.
inline juce::Font chasse (float taille, bool gras)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), taille, gras ? juce::Font::bold : juce::Font::plain);
}
