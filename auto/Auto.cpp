/*
 * Takes an Auto run from the click to the applied settings, or to a message saying why it failed.
 * The audio thread copies sounding blocks into a preallocated recording; a timer notices when
 * there is enough, copies it and hands the copy to a worker thread; a later tick joins the worker,
 * saves the current parameter values and applies the new ones. etatCourant decides what each tick
 * does and makes clicks no-ops during the computation. The audio thread shares only atomics and
 * the capture buffers with the rest, while the message text and the resizing of those buffers go
 * through verrou. preparer must have given a usable rate before lancer can start a run.
 */
#include "Auto.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tormise::autoreglage
{
namespace
{
    juce::String texte (const char* utf8)
    {
        // The messages hold accented UTF-8 characters, which juce::String's plain const char*
        // constructor does not decode.
        return juce::String::fromUTF8 (utf8);
    }

    // The first three go through echouer, which adds the "Auto : " prefix and the final period;
    // the last two are shown as they stand.
    const char* const PAS_PRET = "le plugin n'est pas encore prêt : relance la lecture";
    const char* const RIEN_ENTENDU =
        "je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto";
    const char* const CALCUL_ECHOUE = "le calcul a échoué";
    const char* const ARRETE = "Auto arrêté.";
    const char* const REMIS = "Réglages d'avant l'Auto remis.";
} // namespace

Auto::Auto()
    : horloge ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

Auto::~Auto()
{
    // The timer stops first so that no tick runs during the teardown. The worker uses members of
    // this object, and destroying a std::thread that is still joinable would terminate the
    // program, hence the join.
    stopTimer();
    if (filCalcul.joinable())
        filCalcul.join();
}

juce::String Auto::message() const
{
    const std::scoped_lock verrouille (verrou);
    return texteMessage;
}

void Auto::changerMessage (const juce::String& nouveau)
{
    const std::scoped_lock verrouille (verrou);
    texteMessage = nouveau;
}

void Auto::preparer (double sampleRate, int numInputChannels, int numKeyChannels)
{
    const std::scoped_lock verrouille (verrou);
    const int canaux = numInputChannels >= 2 ? 2 : 1;
    const int canauxCle = numKeyChannels >= 2 ? 2 : (numKeyChannels == 1 ? 1 : 0);
    // A rate that is not a positive number, or an absurd one, gives no buffer: Auto
    // then reports it is not ready instead of allocating six seconds of it.
    const bool utilisable = std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= FREQUENCE_MAX;
    // At 48000 Hz this gives 288000 samples per channel.
    const int taille = utilisable ? (int)std::ceil (DUREE_S * sampleRate) : 0;

    if (std::abs (sampleRate - frequence.load()) > 0.5 || canaux != nbCanauxCapture || taille != longueur.load() ||
        canauxCle != nbCanauxCle)
    {
        enEcoute.store (false);
        // The key's buffer goes first because this test still needs the old longueur, which the
        // block below overwrites: in the other order a new length alone would leave the key's
        // buffer at its old size.
        if (canauxCle != nbCanauxCle || taille != longueur.load())
        {
            captureCle.setSize (canauxCle, canauxCle > 0 ? taille : 0, false, false, false);
            nbCanauxCle = canauxCle;
            for (int c = 0; c < 2; ++c)
                canauxCaptureCle[c] = c < nbCanauxCle ? captureCle.getWritePointer (c) : nullptr;
        }
        if (canaux != nbCanauxCapture || taille != longueur.load())
        {
            capture.setSize (canaux, taille, false, false, false);
            nbCanauxCapture = capture.getNumChannels();
            // setSize may move the samples, so the cached pointers are taken again after it.
            for (int c = 0; c < 2; ++c)
                canauxCapture[c] = c < nbCanauxCapture ? capture.getWritePointer (c) : nullptr;
            longueur.store (capture.getNumSamples());
        }
        frequence.store (sampleRate);
        // A zero count is what marks the recording as discarded; lancerCalcul checks for it.
        nbEcrits.store (0);
    }
}

//==============================================================================
// Audio thread from here to the end of capter: no lock, no allocation.
void Auto::capter (const juce::AudioBuffer<float>& bloc, const float* const* cle, int canauxCle) noexcept
{
    // Pairs with the release store in lancer: once this reads true, the reset count is visible
    // too.
    if (! enEcoute.load (std::memory_order_acquire))
        return;

    const int n = bloc.getNumSamples();
    const int deja = nbEcrits.load (std::memory_order_relaxed);
    const int place = longueur.load (std::memory_order_relaxed) - deja;
    const int canauxBloc = bloc.getNumChannels();
    if (n <= 0 || place <= 0 || canauxBloc <= 0 || bloc.hasBeenCleared())
        return;

    // The peak covers every channel of the block, even those beyond the two that can be recorded.
    // Quiet blocks are skipped, not stored as silence, so the recording is the sounding blocks
    // joined end to end.
    float crete = 0.0f;
    for (int c = 0; c < canauxBloc; ++c)
        crete = std::max (crete, bloc.getMagnitude (c, 0, n));
    if (crete < SEUIL_SON)
        return;

    // The last block is cut to fit: with 287900 of 288000 samples written, a block of 512 adds 100
    // and ends the capture. When the block has fewer channels than the recording, its last one is
    // repeated.
    const int m = std::min (n, place);
    for (int c = 0; c < nbCanauxCapture; ++c)
        juce::FloatVectorOperations::copy (canauxCapture[c] + deja, bloc.getReadPointer (std::min (c, canauxBloc - 1)), m);
    const bool avecCle = cle != nullptr && canauxCle > 0;
    // A block without a key writes silence here instead of nothing, so that sample k of the key
    // still matches sample k of the input.
    for (int c = 0; c < nbCanauxCle; ++c)
        if (avecCle)
            juce::FloatVectorOperations::copy (canauxCaptureCle[c] + deja, cle[std::min (c, canauxCle - 1)], m);
        else
            juce::FloatVectorOperations::clear (canauxCaptureCle[c] + deja, m);
    if (avecCle && nbCanauxCle > 0)
        cleEntendue.store (true, std::memory_order_relaxed);

    const int total = deja + m;
    // Published after the samples, with release, so that a thread that acquires this count can
    // read that many samples.
    nbEcrits.store (total, std::memory_order_release);
    if (total >= longueur.load (std::memory_order_relaxed))
        enEcoute.store (false, std::memory_order_release);
}
// End of the audio thread's code.
//==============================================================================

void Auto::lancer()
{
    if (etat() == calcul)
        return; // the worker is busy: a click changes nothing
    if (capacite() == 0 || ! analyse)
    {
        echouer (texte (PAS_PRET));
        return;
    }
    nbEcrits.store (0);
    cleEntendue.store (false);
    changerMessage ({});
    debut = horloge();
    etatCourant.store (ecoute);
    // Set last: the audio thread may start recording at once and must find the count already at
    // zero.
    enEcoute.store (true, std::memory_order_release);
    startTimer (PERIODE_MS);
}

void Auto::arreter()
{
    // A worker that has started is never cancelled; its result arrives through the timer.
    if (etat() == calcul)
        return;
    enEcoute.store (false);
    etatCourant.store (repos);
    stopTimer();
    changerMessage (texte (ARRETE));
}

void Auto::revenir()
{
    if (etat() == calcul)
        return;
    poser (avant);
    // The saved values serve once: a second call finds an empty list and changes no parameter.
    avant.clear();
    etatCourant.store (repos);
    changerMessage (texte (REMIS));
}

void Auto::echouer (const juce::String& raison)
{
    enEcoute.store (false);
    // Stored before the state, so that whoever reads echec finds the reason already in place.
    changerMessage ("Auto : " + raison + ".");
    etatCourant.store (echec);
    stopTimer();
}

void Auto::poser (const Liste& liste)
{
    if (arbre == nullptr)
        return;
    for (const auto& [id, valeur] : liste)
    {
        // IDs the tree does not know are skipped. The others are clamped in the parameter's own
        // units, then normalised to 0..1 as setValueNotifyingHost expects, inside a gesture so
        // that the host sees a complete edit.
        auto* p = arbre->getParameter (id);
        if (p == nullptr)
            continue;
        const auto& plage = p->getNormalisableRange();
        const float v = valeur < plage.start ? plage.start : std::min (valeur, plage.end);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (v));
        p->endChangeGesture();
    }
}

void Auto::lancerCalcul (int nombre)
{
    // The worker of an earlier run reads copie: it goes first.
    if (filCalcul.joinable())
        filCalcul.join();

    double fs = 0.0;
    bool ecartee = false;
    {
        // The host may call preparer from its own thread at any moment: the copy
        // holds the same lock, so capture is never resized or freed under it.
        const std::scoped_lock verrouille (verrou);
        // A preparer since the listening ended discarded the recording (it
        // resets the count): nothing of this run is left to analyse.
        ecartee = nombre > nbEcrits.load (std::memory_order_acquire) || nombre > capture.getNumSamples();
        if (! ecartee)
        {
            const int canaux = capture.getNumChannels();
            // The last argument keeps the memory already allocated when it is large enough, so
            // repeated runs seldom reallocate.
            copie.setSize (canaux, nombre, false, false, true);
            for (int c = 0; c < canaux; ++c)
                copie.copyFrom (c, 0, capture.getReadPointer (c), nombre);
            // The key, when the run heard one and its recording is as long.
            const int canauxCle =
                analyseCle && cleEntendue.load() && captureCle.getNumSamples() >= nombre ? captureCle.getNumChannels() : 0;
            copieCle.setSize (canauxCle, canauxCle > 0 ? nombre : 0, false, false, true);
            for (int c = 0; c < canauxCle; ++c)
                copieCle.copyFrom (c, 0, captureCle.getReadPointer (c), nombre);
            fs = frequence.load();
        }
    }
    // Handled outside the block above because echouer takes verrou through changerMessage, and a
    // std::mutex cannot be locked twice by the same thread.
    if (ecartee)
    {
        echouer (texte (RIEN_ENTENDU));
        return;
    }

    // Cleared before the thread exists: done afterwards, it could erase the signal of a worker
    // that had already finished, and the run would never end.
    calculFini.store (false);
    try
    {
        filCalcul = std::thread (
            [this, fs]
            {
                Resultat r;
                // An exception leaving a thread's function would terminate the program, so it
                // becomes an ordinary failure result.
                try
                {
                    r = copieCle.getNumChannels() > 0 ? analyseCle (copie, copieCle, fs) : analyse (copie, fs);
                }
                catch (...)
                {
                    r = Resultat{};
                    r.erreur = texte (CALCUL_ECHOUE);
                }
                resultat.consignes = std::move (r.consignes);
                resultat.texte = std::move (r.texte);
                resultat.erreur = std::move (r.erreur);
                // The worker's last write. The timer reads resultat only after acquiring this
                // flag, so it needs no lock.
                calculFini.store (true, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        // The system would not give us a thread: the run cannot be computed.
        echouer (texte (CALCUL_ECHOUE));
    }
}

void Auto::timerCallback()
{
    switch (etat())
    {
        case ecoute:
        {
            // Listening ends when the buffer is full or the time is up. At 48000 Hz, 3 s of sound
            // when the limit is reached is analysed, but 1.5 s (72000 samples, under the 96000
            // required) fails.
            if (ecrits() < capacite() && (horloge() - debut) / 1000.0 < LIMITE_S)
                return;
            enEcoute.store (false, std::memory_order_release);
            const int nombre = nbEcrits.load (std::memory_order_acquire);
            if (nombre < (int)(MINIMUM_S * frequence.load()))
            {
                echouer (texte (RIEN_ENTENDU));
                return;
            }
            // Set before the call because lancerCalcul may fail and store echec; the other order
            // would overwrite that and wait for a worker that does not exist.
            etatCourant.store (calcul);
            lancerCalcul (nombre);
            return;
        }
        case calcul:
        {
            if (! calculFini.load (std::memory_order_acquire))
                return;
            filCalcul.join();
            calculFini.store (false);
            if (resultat.erreur.isNotEmpty())
            {
                echouer (resultat.erreur);
                return;
            }
            // The current values must be read before poser changes them. They are kept in the
            // parameters' own units, the form poser takes back, and replace those of any earlier
            // run.
            avant.clear();
            if (arbre != nullptr)
                for (const auto& [id, valeur] : resultat.consignes)
                    if (auto* p = arbre->getParameter (id))
                        avant.emplace_back (id, p->convertFrom0to1 (p->getValue()));
            poser (resultat.consignes);
            changerMessage (resultat.texte);
            etatCourant.store (applique);
            stopTimer();
            return;
        }
        case repos:
        case applique:
        case echec:
        default:
            stopTimer();
            return;
    }
}
} // namespace tormise::autoreglage
