#pragma once

// The facts of the seven parameters, written once: IDs, names, ranges, steps,
// defaults, choice entries, the texts a host shows ("0.1 ms", "+2.5"), the
// window's French read-outs ("0,1 ms", "+2,5 dB"), what the faceplate engraves
// (the knob's name, its scale marks) and the field of the engine's settings
// record each one drives. The parameter layout, the editor's knobs and read-outs,
// the Auto analysis, corvelle-render's --set and corvelle-monitor's set all read
// them from here. The choice entries take their values from the engine's step
// tables (the engine knows no framework), the only copy of those values.
//
// The text-to-value reading (lireValeur) serves our command-line tools only:
// the parameters themselves have no text-to-value function of their own.

#include "Moteur.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace corvelle
{
// One entry of a choice parameter.
struct Cran
{
    float valeur;        // in the engine's units; 0 for the "Auto" release and the "Off" filter
    const char* texte;   // the host's text: "0.3 ms"
    const char* lecture; // the window's French read-out, UTF-8: "0,3 ms"
    const char* grave;   // its label engraved on the faceplate: ".3"
};

// A scale mark engraved around a continuous parameter's knob: a position in
// the parameter's units and its label.
struct Repere
{
    double valeur;
    const char* etiquette;
};

// How a parameter's value becomes text.
enum class Forme
{
    signee,  // one decimal with a sign: "+2.5" for a host, "+2,5 dB" in the window
    entiere, // a whole number: "50" for a host, "50 %" in the window
    choix,   // the entry's texts
};

struct Fait
{
    const char* id;
    const char* nom;
    const char* abrege; // for narrow tables: "Thr"
    const char* unite;  // the label hosts show beside the text; empty for a choice
    Forme forme;
    float min, max, pas; // continuous: the range in units and its step; choice: 0..n-1, step 1
    float defaut;        // in units; a choice's index
    std::span<const Cran> crans;
    float Reglages::*champ;          // the engine setting this parameter drives
    const char* grave;               // the knob's name engraved on the faceplate: "MAKE-UP"
    std::span<const Repere> reperes; // a continuous knob's scale marks (a choice's are its entries)

    constexpr bool estChoix() const noexcept { return forme == Forme::choix; }
};

inline constexpr Cran CRANS_RATIO_TEXTES[] = {
    {CRANS_RATIO[0], "2:1", "2:1", "2"}, {CRANS_RATIO[1], "4:1", "4:1", "4"}, {CRANS_RATIO[2], "10:1", "10:1", "10"}};
inline constexpr Cran CRANS_ATTACK_TEXTES[] = {
    {CRANS_ATTACK_MS[0], "0.1 ms", "0,1 ms", ".1"}, {CRANS_ATTACK_MS[1], "0.3 ms", "0,3 ms", ".3"},
    {CRANS_ATTACK_MS[2], "1 ms", "1 ms", "1"},      {CRANS_ATTACK_MS[3], "3 ms", "3 ms", "3"},
    {CRANS_ATTACK_MS[4], "10 ms", "10 ms", "10"},   {CRANS_ATTACK_MS[5], "30 ms", "30 ms", "30"}};
inline constexpr Cran CRANS_RELEASE_TEXTES[] = {{CRANS_RELEASE_S[0], "0.1 s", "0,1 s", ".1"},
                                                {CRANS_RELEASE_S[1], "0.3 s", "0,3 s", ".3"},
                                                {CRANS_RELEASE_S[2], "0.6 s", "0,6 s", ".6"},
                                                {CRANS_RELEASE_S[3], "1.2 s", "1,2 s", "1.2"},
                                                {0.0f, "Auto", "Auto", "AUTO"}};
inline constexpr Cran CRANS_SC_HPF_TEXTES[] = {{0.0f, "Off", "Off", "OFF"},
                                               {CRANS_SC_HPF[0], "60 Hz", "60 Hz", "60"},
                                               {CRANS_SC_HPF[1], "90 Hz", "90 Hz", "90"},
                                               {CRANS_SC_HPF[2], "150 Hz", "150 Hz", "150"}};

// One entry per engine step, and the release's "Auto" (last) and the filter's
// "Off" (first) besides, both 0 for the engine: a step added to an engine table
// needs its texts here.
static_assert (std::size (CRANS_RATIO_TEXTES) == std::size (CRANS_RATIO));
static_assert (std::size (CRANS_ATTACK_TEXTES) == std::size (CRANS_ATTACK_MS));
static_assert (std::size (CRANS_RELEASE_TEXTES) == std::size (CRANS_RELEASE_S) + 1 &&
               CRANS_RELEASE_TEXTES[std::size (CRANS_RELEASE_S)].valeur == 0.0f);
static_assert (std::size (CRANS_SC_HPF_TEXTES) == std::size (CRANS_SC_HPF) + 1 && CRANS_SC_HPF_TEXTES[0].valeur == 0.0f);

namespace detail
{
    constexpr Fait choix (const char* id, const char* nom, const char* abrege, std::span<const Cran> crans, int defaut,
                          float Reglages::*champ, const char* grave)
    {
        return {id,   nom,           abrege, "",    Forme::choix, 0.0f, (float)crans.size() - 1.0f,
                1.0f, (float)defaut, crans,  champ, grave,        {}};
    }
} // namespace detail

inline constexpr Repere REPERES_THRESHOLD[] = {{-30, "-30"}, {-20, "-20"}, {-10, "-10"}, {0, "0"}, {6, "+6"}};
inline constexpr Repere REPERES_MAKE_UP[] = {{0, "0"}, {5, "5"}, {10, "10"}, {15, "15"}, {20, "20"}};
inline constexpr Repere REPERES_MIX[] = {{0, "DRY"}, {50, "50"}, {100, "WET"}};

// In layout order.
inline constexpr std::array<Fait, 7> FAITS{{
    {"threshold",
     "Threshold",
     "Thr",
     "dB",
     Forme::signee,
     -30.0f,
     6.0f,
     0.1f,
     -10.0f,
     {},
     &Reglages::thresholdDb,
     "THRESHOLD",
     REPERES_THRESHOLD},
    detail::choix ("ratio", "Ratio", "Rat", CRANS_RATIO_TEXTES, 1, &Reglages::ratio, "RATIO"),
    detail::choix ("attack", "Attack", "Att", CRANS_ATTACK_TEXTES, 4, &Reglages::attackMs, "ATTACK"),
    detail::choix ("release", "Release", "Rel", CRANS_RELEASE_TEXTES, 4, &Reglages::releaseS, "RELEASE"),
    {"makeUp",
     "Make-Up",
     "MkUp",
     "dB",
     Forme::signee,
     0.0f,
     20.0f,
     0.1f,
     0.0f,
     {},
     &Reglages::makeUpDb,
     "MAKE-UP",
     REPERES_MAKE_UP},
    {"mix", "Mix", "Mix", "%", Forme::entiere, 0.0f, 100.0f, 1.0f, 100.0f, {}, &Reglages::mixPct, "MIX", REPERES_MIX},
    detail::choix ("scHpf", "SC HPF", "HPF", CRANS_SC_HPF_TEXTES, 0, &Reglages::scHpfHz, "SC HPF"),
}};

// The seven parameter IDs, in layout order.
inline constexpr std::array<const char*, 7> IDS = []
{
    std::array<const char*, 7> ids{};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = FAITS[i].id;
    return ids;
}();

// The position of a parameter in FAITS by its exact ID, or FAITS.size().
constexpr size_t indexFait (std::string_view id) noexcept
{
    for (size_t i = 0; i < FAITS.size(); ++i)
        if (id == FAITS[i].id)
            return i;
    return FAITS.size();
}

// The facts of a parameter by its exact ID, or nullptr.
constexpr const Fait* trouverFait (std::string_view id) noexcept
{
    const size_t i = indexFait (id);
    return i < FAITS.size() ? &FAITS[i] : nullptr;
}

// The facts of a parameter named in the code (an unknown ID does not compile).
// By position, not by pointer: GCC's sanitizers make comparing a global's
// address with nullptr no constant expression.
consteval const Fait& fait (std::string_view id)
{
    const size_t i = indexFait (id);
    if (i == FAITS.size())
        throw "unknown parameter ID";
    return FAITS[i];
}

// Nearest integer to a raw choice value, halves going to the even neighbour.
int indexChoix (float brut) noexcept;

// The engine's value for a raw parameter value (a choice's index picks its entry,
// kept inside the table).
float valeurMoteur (const Fait& f, float brut) noexcept;

// The raw parameter value that drives the engine setting of `reglages` (a choice:
// the index of the entry nearest to it).
float brutDepuis (const Fait& f, const Reglages& reglages) noexcept;

// The text a host shows for a value in units (a choice: its index), without the
// label: "+2.5", "-10.0", "100", "0.3 ms". `longueurMax` cuts the whole-number
// text as the framework's own does; the others ignore it.
juce::String texteHote (const Fait& f, float valeur, int longueurMax = 0);

// The window's French read-out of a value in units (a choice: its index, the
// nearest entry): "−12,3 dB", "50 %", "0,3 ms".
juce::String lecture (const Fait& f, double valeur);

// "+" above 0, the minus sign U+2212 below 0, nothing at exactly 0, then |valeur|
// with exactly `decimales` decimals and a decimal comma: -12.34 -> "−12,3".
juce::String signeFrancais (double valeur, int decimales);

// A plain decimal number as our tools read it: optional sign (or the minus sign
// U+2212), digits, one decimal point or comma, an optional exponent; no
// hexadecimal, "inf" or "nan".
std::optional<double> lireNombre (juce::String texte);

// A value typed for one of our tools, in units or as a host shows it: a number
// (a decimal comma and the minus sign U+2212 are read too), optionally followed
// by the unit label ("-18 dB", "50%"); for a choice, one of its host texts (case
// and spaces ignored: "10:1", "0.3ms", "auto") or its index. Values out of range
// are clamped to it. Either the value (a choice: its index) or an English error.
struct ValeurLue
{
    std::optional<float> valeur;
    juce::String erreur;
};
ValeurLue lireValeur (const Fait& f, const juce::String& texte);
// The same for a parameter by ID; an unknown ID is an error naming the known ones.
ValeurLue lireValeur (const juce::String& id, const juce::String& texte);
} // namespace corvelle
