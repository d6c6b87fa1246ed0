#pragma once

// The summary printed after a render, as text or as one JSON object.

#include "AutoRendu.h"
#include "Parametrage.h"
#include "Sonie.h"
#include "Statistiques.h"

#include <optional>

namespace corvelle::rendu
{
struct Resume
{
    // The paths as shown (outils::affiche: bytes that are not UTF-8 as \xHH).
    juce::String entree, sortie;
    juce::String courbe; // the --gr-plot picture, empty when none was drawn
    juce::String cle;    // the --sidechain file, empty when there was none
    double frequence = 0.0;
    int canaux = 0;
    juce::int64 echantillons = 0;
    juce::String formatSortie = "WAV";
    int bloc = 0, bits = 0;
    Niveaux niveauEntree{}, niveauSortie{};
    double reductionMaxDb = 0.0, reductionMoyenneDb = 0.0;
    Sonie sonieEntree{}, sonieSortie{};
    std::vector<ReglageEffectif> reglages;
    std::optional<ResultatAuto> autoReglage; // with --auto
    juce::StringArray avertissements;        // an input shorter than its header says
    double vitesse = 0.0;                    // seconds of audio rendered per second of the render (x real time)

    double dureeS() const noexcept { return frequence > 0.0 ? (double)echantillons / frequence : 0.0; }
};

juce::String texteResume (const Resume& r);

// One line of JSON. Levels of silence (-inf dBFS) are null.
juce::String jsonResume (const Resume& r);
} // namespace corvelle::rendu
