#pragma once

// The compressor: feed-forward, stereo-linked, peak-detecting, soft knee, with a
// side-chain high-pass filter that only feeds the detector. Plain C++, no
// framework: it takes raw float channel pointers and a settings record.

#include "PasseHaut.h"

#include <atomic>
#include <cstdint>

namespace corvelle
{
// Step tables. The parameters offer only these values and the engine snaps any
// value it is given to one of them. Stored as floats; where they enter a double
// computation they are widened from the float (0.1 is 0.10000000149011612).
inline constexpr float CRANS_RATIO[3] = {2.0f, 4.0f, 10.0f};
inline constexpr float GENOU_DB[3] = {6.0f, 4.0f, 3.0f}; // knee width per ratio step
inline constexpr float CRANS_ATTACK_MS[6] = {0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f};
inline constexpr float CRANS_RELEASE_S[4] = {0.1f, 0.3f, 0.6f, 1.2f};
inline constexpr float CRANS_SC_HPF[3] = {60.0f, 90.0f, 150.0f};

// Settings of one block. Out-of-range values are clamped or snapped by the engine:
//  thresholdDb  [-30, +6] dBFS, NaN means 0
//  ratio        snapped to CRANS_RATIO; 0, negative or NaN means 4
//  attackMs     snapped to CRANS_ATTACK_MS; 0, negative or NaN means 10 ms
//  releaseS     snapped to CRANS_RELEASE_S; 0, negative or NaN means AUTO
//  makeUpDb     [0, 20] dB, negative or NaN means 0
//  mixPct       [0, 100] %, NaN means 100 (0 = dry, 100 = fully compressed)
//  scHpfHz      snapped to CRANS_SC_HPF; below 40 Hz or NaN means Off
struct Reglages
{
    float thresholdDb = -10.0f;
    float ratio = 4.0f;
    float attackMs = 10.0f;
    float releaseS = 0.0f;
    float makeUpDb = 0.0f;
    float mixPct = 100.0f;
    float scHpfHz = 0.0f;
};

// One block's settings after clamping and snapping.
struct ReglagesNets
{
    double thresholdDb;
    int ratioIndex;   // 0..2
    int attackIndex;  // 0..5
    int releaseIndex; // 0..3, or RELEASE_AUTO
    double makeUpDb;
    double mix;   // fraction 0..1
    int hpfIndex; // 0..2, or -1 for Off

    static constexpr int RELEASE_AUTO = -1;
};

// Clamps and snaps a settings record. A snapped value picks the step with the
// smallest |ln(value / step)|, scanning upwards, so a tie goes to the smaller step.
ReglagesNets nettoyer (const Reglages& r) noexcept;

// Index of the step of `table` (ascending, n entries) nearest to value in the
// logarithmic sense; value must be positive. Ties go to the smaller step.
int crantLePlusProche (double value, const float* table, int n) noexcept;

// An external key for the detector (a side-chain input): one block of one
// channel, or of two, whose louder sample feeds the detector as the input's
// would. No channels, or a missing channel pointer, is no key.
struct Cle
{
    const float* const* canaux = nullptr;
    int nbCanaux = 0;

    bool presente() const noexcept
    {
        return canaux != nullptr && nbCanaux > 0 && canaux[0] != nullptr && (nbCanaux == 1 || canaux[1] != nullptr);
    }
};

class Moteur
{
public:
    Moteur() = default;
    Moteur (const Moteur&) = delete;
    Moteur& operator= (const Moteur&) = delete;

    // Sets the engine up for a sample rate and clears its running state. A rate
    // that is not finite and positive is replaced by 48 kHz. Block size and channel
    // count are accepted for the host's convenience and ignored: nothing is
    // allocated, here or in traiter.
    void preparer (double sampleRate, int maxBlockSize, int numChannels) noexcept;

    // Compresses one block in place. One channel: channel 0. Two or more: channels
    // 0 and 1 with one common gain; further channels are never touched. Does
    // nothing before preparer, for an empty block or a missing channel pointer.
    // Stores the block's final gain reduction in reductionDb.
    // With a key (nbEchantillons samples on each of its channels), the detector
    // reads the key instead of the input, through the same side-chain filter and
    // its states; the gain, the make-up and the mix still apply to the input.
    void traiter (float* const* canaux, int nbCanaux, int nbEchantillons, const Reglages& reglages, Cle cle = {}) noexcept;

    // Gain reduction at the end of the last block, dB >= 0; read by other threads.
    std::atomic<float> reductionDb{0.0f};

    // The largest magnitude among the last block's input samples, on the channels
    // it compresses, a key or not (NaN samples are passed over; 0 when traiter
    // did nothing).
    // Taken in the pass that reads them for the detector: for the audio thread,
    // after traiter.
    float creteEntree = 0.0f;

    double getSampleRate() const noexcept { return sampleRate; }

    // The five smoothed values of the curve and the output.
    struct Courbe
    {
        double thresholdDb = 0.0;
        double slope = 0.75; // 1 - 1/ratio
        double kneeDb = 4.0;
        double makeUpDb = 0.0;
        double mix = 1.0; // fraction 0..1
    };

    // Read-only views for tests and diagnostics.
    const Courbe& courbeCourante() const noexcept { return current; }
    const Courbe& courbeCible() const noexcept { return target; }
    bool lisseEnCours() const noexcept { return smoothing; }
    double enveloppePic() const noexcept { return grPeak; }
    double enveloppeAuto() const noexcept { return grAuto; }
    double enveloppeSortie() const noexcept { return grOut; }
    double etatFiltre (int paire, int canal) const noexcept { return paire == 0 ? ic1[canal] : ic2[canal]; }

private:
    // The largest magnitude of the block's input samples so far (see creteEntree).
    double crete = 0.0;

    // What the detector reads: the input's channels, or a key's; droite null
    // for one channel.
    struct Detecteur
    {
        const float* gauche;
        const float* droite;
        bool cle;
    };

    // Per sample while the curve glides; stops after the sample on which it arrives.
    // Returns how many samples it processed.
    template <bool Auto>
    int boucleLissage (float* gauche, float* droite, Detecteur det, int n, double attack, double release, bool ecrire) noexcept;

    // The curve fixed: the side-chain filter here, the rest in the four-lane
    // passes (QuatreVoies.h).
    void boucle (float* gauche, float* droite, Detecteur det, int n, double attack, double release, bool autoRelease,
                 bool ecrire) noexcept;

    double coef (double seconds) const noexcept;

    double sampleRate = 48000.0;
    double smoothingS = 0.005;
    double smoothingCoef = 1.0;
    double attackCoefs[6]{};
    double releaseCoefs[4]{};
    double autoFastCoef = 0.0, autoSlowFallCoef = 0.0, autoSlowRiseCoef = 0.0;
    PasseHaut hpf[3]{};

    // The last settings record and its clamped, snapped form: hosts send the same
    // settings block after block, and snapping costs a dozen logarithms.
    Reglages reglagesVus{};
    ReglagesNets reglagesNets{};
    bool reglagesConnus = false;

    Courbe current, target;
    bool smoothing = false;
    bool resetPending = true;
    bool prepared = false;
    bool wasAuto = false;
    int32_t hpfIndex = -1;

    // Envelopes, dB of gain reduction (0 = none).
    double grPeak = 0.0, grSlow = 0.0, grAuto = 0.0, grOut = 0.0;
    // Side-chain filter states, entry 0 = left or mono, 1 = right.
    double ic1[2]{}, ic2[2]{};
};

} // namespace corvelle
