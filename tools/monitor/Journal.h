#pragma once

// The session log of --log FILE.csv: one row per "mesures" message and one per
// parameter value an instance reports (its values on connecting, then each
// change of a value; a list repeating the values logged adds no row), written and flushed as they arrive. The file grows with the
// session and nothing else bounds it; when a write fails (a full disk), the failure is reported once and logging stops, the rest
// of the monitor going on.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace corvelle::moniteur
{
class Journal
{
public:
    // Opens `chemin` for appending. Returns nullptr and sets `erreur` when it
    // cannot be opened.
    static std::unique_ptr<Journal> ouvrir (const juce::String& chemin, juce::String& erreur);
    ~Journal();

    // Writes the header row when the file is empty (after `echec` is set).
    void commencer();

    static constexpr const char* EN_TETE = "time,instance,track,event,reduction_db,input_db,parameter,value";

    // Rows, from any thread. `heure` is the ISO 8601 time of arrival.
    void mesure (const juce::String& heure, const juce::String& instance, const juce::String& piste, float reductionDb,
                 float entreeDb);
    void parametre (const juce::String& heure, const juce::String& instance, const juce::String& piste, const juce::String& id,
                    const juce::String& texte);

    bool actif();

    // Called once, with the reason, when a write fails and logging stops.
    std::function<void (const juce::String&)> echec;

private:
    Journal (std::FILE* f, juce::String chemin);
    void ecrire (const juce::String& ligne);

    std::mutex verrou;
    std::FILE* fichier;
    juce::String chemin;
    bool arrete = false;
};

// One CSV field from a peer's text: control characters dropped (see propre),
// prefixed with ' when it starts with =, +, -, @, a tab or a carriage return
// (a spreadsheet would take it for a formula), quoted when it holds a comma, a
// quote or starts or ends with a space (quotes doubled). Every row is written
// as valid UTF-8.
juce::String champCsv (const juce::String& texte);
} // namespace corvelle::moniteur
