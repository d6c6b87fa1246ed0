#pragma once

// The console analyser's core: listens on 127.0.0.1, accepts any number of
// plug-in instances, answers their greeting, keeps what they report and sends
// them "regler" requests. It trusts no peer: a bad header, an oversized frame
// or a payload that is not a JSON object with a "type" closes that peer alone.

#include "Journal.h"

#include "link/Liaison.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvelle::moniteur
{
// What the monitor knows of one connected instance.
struct Instance
{
    struct Parametre
    {
        juce::String id;
        juce::String texte;
    };

    // One "mesures" reading, at its millisecond-counter time of arrival.
    struct Mesure
    {
        double ms;
        float reductionDb;
    };

    int numero = 0; // connection serial
    bool salue = false;
    juce::String id, piste, logiciel, plugin, version;
    std::vector<Parametre> parametres;
    float reductionDb = 0.0f;
    float entreeDb = -150.0f;
    double debutMs = 0.0;
    // The readings of the last HISTOIRE_MS, oldest first, at most HISTOIRE_MAX.
    std::deque<Mesure> historique;

    static constexpr double HISTOIRE_MS = 30000.0;
    static constexpr std::size_t HISTOIRE_MAX = 1024;
};

class Moniteur
{
public:
    // Greeted instances served at once; a peer that greets beyond them is
    // closed with a message.
    static constexpr std::size_t INSTANCES_MAX = 64;
    // A peer must greet ("bonjour") within this time of connecting, or it is
    // closed; at most ATTENTE_MAX peers wait to greet, the oldest being closed
    // to make room for a newer one. Idle connections never hold the slots of
    // the instances.
    static constexpr double DELAI_SALUT_MS = 5000.0;
    static constexpr std::size_t ATTENTE_MAX = 32;
    // Parameters kept (and logged) per instance; a list's entries beyond it are
    // ignored, and an id repeated within a list counts once (its last entry).
    static constexpr std::size_t PARAMETRES_MAX = 256;
    // Pause after a failed accept (file descriptors exhausted), doubling.
    static constexpr int PAUSE_ACCUEIL_MIN_MS = 50;
    static constexpr int PAUSE_ACCUEIL_MAX_MS = 1000;

    Moniteur();
    ~Moniteur();

    // Listens on 127.0.0.1:port; false when the port is taken.
    bool ecouter (int port);
    // The first free port of [premier, premier + nb); 0 when none is.
    int ecouterPremierLibre (int premier, int nb);
    int port() const noexcept { return portEcoute; }
    void arreter();

    // Destroys the peers whose connection ended. Call now and then.
    void nettoyer();

    // The greeted instances, in connection order: the rows of the table.
    std::vector<Instance> instances();

    // Logs the session to a CSV file from now on (see Journal). False, with the
    // reason in `erreurTexte`, when the file cannot be opened.
    bool journaliser (const juce::String& chemin, juce::String& erreurTexte);

    // Runs one command line (set, setn, preset, list, help, quit) and returns its answer.
    juce::String commande (const juce::String& ligne);
    bool quitter() const noexcept { return quitterDemande.load(); }

    // Sends {"type": "regler", "parametre": id, "brut"|"valeur": v} to the
    // instance of that row (1-based) or id prefix. Returns an error text, or
    // an empty one on success.
    juce::String regler (const juce::String& instance, const juce::String& parametre, double v, bool brut);

    // The answer of "help".
    static juce::String aide();

    // One line per peer refused for a bad frame (stderr in the tool).
    std::function<void (const juce::String&)> erreur;
    // Each received message as one JSON line (--json), from the reading threads.
    std::function<void (const juce::String&)> json;

private:
    class Pair;
    struct Ecoute;

    void accepter();
    // Closes the peers that did not greet in time and, when `place`, the
    // oldest waiting ones until one more fits within ATTENTE_MAX.
    void fermerLesMuets (bool place);
    void recu (Pair& pair, const juce::var& message);
    void signaler (const juce::String& ligne);
    juce::String reglerTexte (const juce::String& reste, bool brut);
    juce::String presetTexte (const juce::String& reste);
    // Under verrou: the peer of a row number or id prefix, or an error text.
    Pair* trouver (const juce::String& instance, juce::String& erreurTexte);

    std::mutex verrou; // pairs and their Instance records
    std::vector<std::unique_ptr<Pair>> pairs;
    std::mutex verrouSorties;
    std::unique_ptr<Ecoute> ecoute;
    std::unique_ptr<Journal> journal; // set before listening, or under verrou
    std::atomic<int> portEcoute{0};
    std::atomic<int> prochainNumero{1};
    std::atomic<bool> quitterDemande{false};
    std::atomic<bool> refusSignale{false}; // the cap on instances, said once per episode
};

// A text from a peer made safe for a terminal: control characters (C0, DEL,
// C1, the line and paragraph separators and the bidirectional controls that
// reorder what follows them) dropped, at most `largeur` characters.
juce::String propre (const juce::String& texte, int largeur);
bool caractereDeControle (juce::juce_wchar c) noexcept;

// The table shown on a terminal `largeur` columns wide, one line per instance,
// no line longer than largeur - 1 columns. The columns that matter (row, track,
// the seven values, the reduction with its bar, the input) are always there;
// as the width allows, the values get their units, the reduction's history of
// the last 30 s grows, and the connected time, the id prefix, the host and the
// input's bar appear. `unicode`: block characters for the bars and the
// history, else ASCII only (peer texts included).
juce::String tableau (const std::vector<Instance>& instances, double maintenantMs, int port, int largeur, bool unicode);

// Columns a character takes on a terminal: 0, 1 or 2 (East Asian wide forms).
int colonnesDe (juce::juce_wchar c);

// A text from a peer as a cell: control characters dropped, in ASCII ('?' for
// any other character) unless `unicode`, cut to `largeur` columns and, when
// `remplir`, padded with spaces to them.
juce::String cellule (const juce::String& texte, int largeur, bool unicode, bool remplir);

// Each line of a table or an answer made safe and cut to `largeur` - 1 columns.
juce::String couper (const juce::String& texte, int largeur, bool unicode);

// Whether the C library's character type (LC_CTYPE from the environment)
// is UTF-8: the terminal can show the block characters.
bool localeUtf8();
} // namespace corvelle::moniteur
