/*
 * Carries the host's audio through the compressor. The constructor wires the parameters, the link
 * and the Auto analysis; prepareToPlay then sizes the engine and the recorder, which processBlock
 * relies on. A block is split into main and key channels, offered to Auto still unprocessed, then
 * given to the engine with one reading of the parameters. Its peak and time go into atomics shared
 * with the gain-reduction thread, so audio never waits for the link.
 */
#include "PluginProcessor.h"

#include "DernierCree.h"
#include "auto/Analyse.h"
#include "link/Brancher.h"

#include <juce_audio_processors/juce_audio_processors.h>

CorvelleProcessor::CorvelleProcessor (Lien lien)
    : AudioProcessor (BusesProperties()
                          .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)
                          .withInput (corvelle::EntreeLaterale::NOM, juce::AudioChannelSet::stereo(), false))
    , parametres (*this, nullptr, "CORVELLE", reglages (wrapperType == wrapperType_VST3))
    , membre ("Reseau Tormise", "Corvelle", "plugin", "1.0.0")
{
    // Keeps the pointers to the live values, so that processBlock needs no lookup by identifier.
    for (size_t i = 0; i < corvelle::IDS.size(); ++i)
        valeurs[i] = parametres.getRawParameterValue (corvelle::IDS[i]);

    filReduction = std::make_unique<tormise::reseau::FilReduction> (
        membre, tormise::reseau::FilReduction::Sources{moteur.reductionDb, creteEntree, dernierSignalMs});
    membre.logiciel = juce::PluginHostType().getHostDescription();
    tormise::reseau::brancher (membre, parametres);
    // Without its threads the member never connects: nothing is sent, nothing received.
    if (lien == Lien::rejoint)
    {
        filReduction->startThread (juce::Thread::Priority::low);
        membre.startThread (juce::Thread::Priority::low);
    }

    // Last: the Auto analysis, with the track name the link member holds when it runs.
    autoReglage.analyse = [this] (const juce::AudioBuffer<float>& enregistrement, double sampleRate)
    { return tormise::autoreglage::calculerAuto (enregistrement, sampleRate, pisteCourante()); };
    autoReglage.analyseCle =
        [this] (const juce::AudioBuffer<float>& enregistrement, const juce::AudioBuffer<float>& cle, double sampleRate)
    { return tormise::autoreglage::calculerAuto (enregistrement, sampleRate, pisteCourante(), &cle); };
}

CorvelleProcessor::~CorvelleProcessor()
{
    // Members are destroyed only after this body, so the thread ends while the atomics it was
    // given still exist.
    filReduction->stopThread (tormise::reseau::FilReduction::ARRET_MS);
}

void CorvelleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    moteur.preparer (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels());
    setLatencySamples (0);
    // Bus 1 is the side-chain. Stereo with a stereo key prepares Auto for 2 and 2 channels; a
    // missing or disabled key counts as 0.
    const auto* laterale = getBus (true, 1);
    autoReglage.preparer (sampleRate, getMainBusNumInputChannels(),
                          laterale != nullptr && laterale->isEnabled() ? laterale->getNumberOfChannels() : 0);
    entreeLaterale.preparer (wrapperType == wrapperType_LV2);
}

bool CorvelleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto entree = layouts.getMainInputChannelSet();
    const auto sortie = layouts.getMainOutputChannelSet();
    // Equality comes first, so mono to stereo is refused although each set alone would pass.
    if (entree != sortie || entree.isDisabled())
        return false;
    return (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo()) &&
           corvelle::EntreeLaterale::accepte (layouts);
}

//==============================================================================
// Audio thread from here to the end of processBlock: no lock, no allocation.
void CorvelleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;

    const auto* entree = getBus (true, 0);
    const int n = entree != nullptr ? juce::jlimit (1, 2, entree->getNumberOfChannels()) : 1;
    const int nbEchantillons = buffer.getNumSamples();

    // The side-chain's channels, when it has some, are the key: left alone.
    const corvelle::Cle cle = entreeLaterale.cleDuBloc (*this, buffer);
    // With a stereo main bus and a stereo key, channels 2 and 3 are kept; without a key, whatever
    // follows channel 1 is silenced.
    for (int c = n; c < buffer.getNumChannels(); ++c)
        if (! entreeLaterale.estCanalDeCle (c))
            buffer.clear (c, 0, nbEchantillons);

    // The key follows the main channels directly, so testing channel n is enough. The temporary
    // buffer refers to the first n channels without copying samples, which keeps the key out of
    // the main recording.
    if (entreeLaterale.estCanalDeCle (n))
        autoReglage.capter (
            juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), juce::jmin (n, buffer.getNumChannels()), nbEchantillons),
            cle.canaux, cle.nbCanaux);
    else
        autoReglage.capter (buffer);

    // getWritePointer (0) below needs at least one channel.
    if (buffer.getNumChannels() < 1)
        return;
    const auto reglagesBloc = corvelle::versReglages (valeurs);
    // A null second pointer means mono, even when a stereo bus comes with a one-channel buffer.
    float* canaux[2] = {buffer.getWritePointer (0), n == 2 && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr};
    moteur.traiter (canaux, canaux[1] != nullptr ? 2 : 1, nbEchantillons, reglagesBloc, cle);

    // The input's peak, which the engine took as it read the samples.
    const float crete = moteur.creteEntree;
    if (crete > 0.001f)
        dernierSignalMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    // Raises the shared peak without a lock. With 0.5 stored, 0.8 replaces it and 0.3 ends the
    // loop at once. If a reader resets it to 0 meanwhile, the exchange fails, avant becomes 0 and
    // the next try stores 0.8.
    for (float avant = creteEntree.load (std::memory_order_relaxed);
         crete > avant && ! creteEntree.compare_exchange_weak (avant, crete, std::memory_order_relaxed);)
    {
    }
}
// End of the audio thread's code.
//==============================================================================

void CorvelleProcessor::updateTrackProperties (const TrackProperties& proprietes)
{
    // Returns at once: the link member's thread sends the new name.
    membre.changerPiste (proprietes.name);
}

// Takes a lock, so processBlock must not call it; the Auto analysis does, each time it runs.
juce::String CorvelleProcessor::pisteCourante()
{
    const std::lock_guard<std::mutex> verrou (membre.verrouMembre);
    return membre.piste;
}

juce::AudioProcessor*& corvelle::dernierProcesseurCree() noexcept
{
    // One slot per thread, returned by reference: the LV2 instancier clears it, creates the
    // plug-in and reads it back, unaffected by instances created on other threads.
    thread_local juce::AudioProcessor* dernier = nullptr;
    return dernier;
}
