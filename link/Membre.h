#pragma once

// The plug-in's member of the analyser's local network: a thread that scans
// 127.0.0.1 for the analyser, greets it, keeps it informed of the parameter
// list and hands its requests to the callbacks.

#include "Reseau.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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

    Membre (const juce::String& nomFil, const juce::String& produit, const juce::String& role, const juce::String& version,
            bool rappelsSurFilMessages);
    ~Membre() override;

    void run() override;

    // Sends one message if connected; callable from any thread.
    void envoyer (const juce::var& message);

    // Installed by brancher before the thread starts.
    std::function<juce::var()> description;
    std::function<void (const juce::String&, float)> regleValeur;
    std::function<void (const juce::String&, float)> regleBrut;
    std::function<void (const juce::var&)> autreMessage;

    juce::String logiciel;
    const juce::String produit;
    const juce::String role;
    const juce::String version;
    const bool rappelsSurFilMessages;
    const juce::String identifiant; // 32 lower-case hex digits, drawn at construction

    std::unique_ptr<Connexion> connexion; // guarded by verrouMembre
    std::mutex verrouMembre;              // connexion, piste and every send
    juce::String piste;                   // guarded by verrouMembre
    juce::String derniereDescription;     // member thread only
    std::atomic<bool> relie{false};

private:
    void passeReliee();
    void balayer();
    void saluer();

    JUCE_DECLARE_NON_COPYABLE (Membre)
};
} // namespace tormise::reseau
