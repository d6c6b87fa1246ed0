#pragma once

// The Auto controller: records up to six seconds of the dry input while the host
// plays, hands the recording to the analysis function on a worker thread, applies
// the settings that come back as host-notified gestures, and keeps the previous
// values so that the next click can put them back.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tormise::autoreglage
{
// What an analysis returns.
struct Resultat
{
    // Parameter ID and the value to apply, in the parameter's own units (dB, %,
    // or the choice index), applied in list order.
    std::vector<std::pair<juce::String, float>> consignes;
    // Summary shown as the status message on success.
    juce::String texte;
    // Reason of failure, without the "Auto : " prefix; empty on success.
    juce::String erreur;
};

class Auto : public juce::Timer
{
public:
    enum Etat : int
    {
        repos = 0,    // idle
        ecoute = 1,   // listening, timer running
        calcul = 2,   // worker computing, timer running
        applique = 3, // a result was applied; the previous values are kept
        echec = 4     // the last run failed; the message says why
    };

    using Analyse = std::function<Resultat (const juce::AudioBuffer<float>&, double)>;
    using Liste = std::vector<std::pair<juce::String, float>>;

    Auto();
    ~Auto() override;

    // The analysis, installed by the owner; empty until then. Runs on the worker.
    Analyse analyse;
    // The analysis of a run that heard the side-chain input, with its recording
    // (the same samples' key) beside the input's; when empty, such a run takes
    // `analyse` on the input alone.
    using AnalyseCle = std::function<Resultat (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&, double)>;
    AnalyseCle analyseCle;
    // Millisecond clock that measures the 25 s listening limit. Defaults to the
    // high-resolution counter; tests and offline rendering drive it themselves.
    std::function<double()> horloge;

    // Readable from any thread.
    Etat etat() const noexcept { return etatCourant.load(); }
    int ecrits() const noexcept { return nbEcrits.load(); }
    int capacite() const noexcept { return longueur.load(); }
    juce::String message() const;

    // Sizes the listening buffer: one or two channels of ceil(6 s) samples; none for
    // a rate that is not finite and positive or is above FREQUENCE_MAX. A call with
    // the same rate and channel counts leaves a run in progress alone. With the
    // side-chain input enabled (numKeyChannels, 1 or 2), as much again for its key.
    void preparer (double sampleRate, int numInputChannels, int numKeyChannels = 0);

    // Audio thread: appends the block to the recording while listening, and the
    // block's key (cle: canauxCle channels of the block's length; null when the
    // side-chain does not drive the detector) beside it. No lock, no allocation.
    void capter (const juce::AudioBuffer<float>& bloc, const float* const* cle = nullptr, int canauxCle = 0) noexcept;

    // Message thread.
    void lier (juce::AudioProcessorValueTreeState& tree) noexcept { arbre = &tree; }
    void lancer();
    void arreter();
    void revenir();
    void echouer (const juce::String& raison);
    void poser (const Liste& liste);
    // Copies the first `nombre` recorded samples (under the lock preparer takes)
    // and starts the worker on them; a recording that a preparer discarded in
    // the meantime ends the run as one where nothing was heard.
    void lancerCalcul (int nombre);
    void timerCallback() override;

    // Message thread, outside `calcul`: values the parameters had before the last
    // applied result, and the last result the worker stored.
    const Liste& valeursAvant() const noexcept { return avant; }
    const Resultat& dernierResultat() const noexcept { return resultat; }

    static constexpr double DUREE_S = 6.0;     // length of the recording
    static constexpr double LIMITE_S = 25.0;   // listening gives up after this, silence included
    static constexpr double MINIMUM_S = 2.0;   // less sound than this is not analysed
    static constexpr float SEUIL_SON = 0.001f; // -60 dBFS: quieter blocks are not recorded
    static constexpr int PERIODE_MS = 100;
    static constexpr double FREQUENCE_MAX = 768000.0; // above this, no capture (Auto is not ready)

private:
    void changerMessage (const juce::String& texte);

    // Guards texteMessage, and capture (with frequence) between its sizing in
    // preparer, which the host may call from any thread, and the copy that
    // lancerCalcul makes for the worker. The audio thread never takes it.
    mutable std::mutex verrou;
    juce::AudioBuffer<float> capture;
    // capture's channels, for the audio thread; only changed by preparer.
    float* canauxCapture[2]{nullptr, nullptr};
    int nbCanauxCapture = 0;
    juce::AudioBuffer<float> copie;
    // The key's recording, the same way; whether a block recorded in this run had one.
    juce::AudioBuffer<float> captureCle, copieCle;
    float* canauxCaptureCle[2]{nullptr, nullptr};
    int nbCanauxCle = 0;
    std::atomic<bool> cleEntendue{false};
    std::atomic<double> frequence{0.0};
    double debut = 0.0;
    std::atomic<int> longueur{0};
    std::atomic<int> nbEcrits{0};
    std::atomic<bool> enEcoute{false};
    std::atomic<bool> calculFini{false};
    std::atomic<Etat> etatCourant{repos};
    juce::AudioProcessorValueTreeState* arbre = nullptr;
    std::thread filCalcul;
    Resultat resultat;
    Liste avant;
    juce::String texteMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Auto)
};

using Etat = Auto::Etat;
} // namespace tormise::autoreglage
