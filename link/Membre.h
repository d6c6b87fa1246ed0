#pragma once

// The plug-in's member of the analyser's local network: a thread that scans
// 127.0.0.1 for the analyser, greets it, keeps it informed of the parameter
// list and hands its requests to the callbacks.
//
// The member thread is the only one that writes to the connection. Other
// threads (the host's, the reporter's) queue their messages for it, so none of
// them ever waits on a peer that stops reading; the lock they share with the
// member thread is never held while sending.

#include "Reseau.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tormise::reseau
{
class Membre : public juce::Thread
{
public:
    class Connexion;

    static constexpr int DELAI_CONNEXION_MS = 250; // per port
    static constexpr int PAUSE_RELIE_MS = 250;     // between passes while connected
    static constexpr int PAUSE_ECHEC_MS = 2000;    // after a scan that found nothing
    static constexpr int ARRET_MS = 3000;          // allowed to the thread at destruction
    // Messages waiting for the member thread: one per "type", at most this many types.
    static constexpr std::size_t SORTANTS_MAX = 8;

    Membre (const juce::String& nomFil, const juce::String& produit, const juce::String& role, const juce::String& version);
    ~Membre() override;

    void run() override;

    // Callable from any thread; returns at once. While connected, queues the
    // message for the member thread, which sends it: a message of the same
    // "type" still waiting is replaced (the latest measurement wins), a new type
    // beyond SORTANTS_MAX is dropped. While not connected it is dropped.
    void envoyer (const juce::var& message);

    // The host's track name: stored when not empty and new, then queued as a
    // "piste" message like envoyer (the latest name wins). Callable from any
    // thread; returns at once. False when the name was empty or already known.
    bool changerPiste (const juce::String& nom);

    // Installed by brancher before the thread starts.
    std::function<juce::var()> description;
    std::function<void (const juce::String&, float)> regleValeur;
    std::function<void (const juce::String&, float)> regleBrut;
    std::function<void (const juce::var&)> autreMessage;

    juce::String logiciel;
    const juce::String produit;
    const juce::String role;
    const juce::String version;
    const juce::String identifiant; // 32 lower-case hex digits, drawn at construction

    // The current connection: member thread only (and the destructor, once
    // the thread has stopped).
    std::unique_ptr<Connexion> connexion;
    // Guards piste and the queue; held only for short copies, never while
    // sending, connecting or waiting.
    std::mutex verrouMembre;
    juce::String piste;               // guarded by verrouMembre
    juce::String derniereDescription; // member thread only
    std::atomic<bool> relie{false};

private:
    struct Sortant
    {
        juce::String type;
        juce::var message; // turned into text by the member thread
    };

    void passeReliee();
    void balayer();
    void saluer();
    // Puts a message in the queue, replacing one of the same type; under verrouMembre.
    void enfiler (const juce::String& type, const juce::var& message);
    // Member thread: sends what waits in the queue.
    void viderSortants();
    // Member thread: writes one message on the connection, if connected.
    void emettre (const juce::String& texte);

    std::vector<Sortant> sortants;       // guarded by verrouMembre
    double prochaineDescriptionMs = 0.0; // member thread only

    JUCE_DECLARE_NON_COPYABLE (Membre)
};
} // namespace tormise::reseau
