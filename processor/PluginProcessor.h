#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "EntreeLaterale.h"
#include "Moteur.h"
#include "Parametres.h"
#include "ComparaisonAB.h"
#include "Programmes.h"
#include "auto/Auto.h"
#include "link/FilReduction.h"
#include "link/Membre.h"

#include <atomic>
#include <memory>

// The host-facing processor. It owns the parameter tree, the engine and the
// analyser link; its block callback is the only place where audio is touched.
// Its window belongs to the layer above: the plug-in that hosts load
// (CorvelleGreffon, editor/Greffon.h) is this processor with its editor.
class CorvelleProcessor : public juce::AudioProcessor
{
public:
    // Whether the instance joins the analyser link. A host's instance does; a
    // tool that renders files builds one that never connects nor announces itself.
    enum class Lien
    {
        rejoint,
        absent
    };
    explicit CorvelleProcessor (Lien lien = Lien::rejoint);
    ~CorvelleProcessor() override;

    const juce::String getName() const override { return "Corvelle"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // The factory presets (processor/Programmes.h).
    int getNumPrograms() override { return corvelle::Programmes::nombre(); }
    int getCurrentProgram() override { return programmes.courant(); }
    void setCurrentProgram (int index) override { programmes.choisir (index); }
    const juce::String getProgramName (int index) override { return corvelle::Programmes::nom (index); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // The parameter layout: seven parameters, in the order of corvelle::IDS.
    // `uniteDansLeTexte` puts the unit after a continuous parameter's value text
    // ("-10.0 dB", "100 %") for hosts that show the text alone.
    static juce::AudioProcessorValueTreeState::ParameterLayout reglages (bool uniteDansLeTexte = false);

    // The track name the host last reported, read under the link member's lock.
    juce::String pisteCourante();

    juce::AudioProcessorValueTreeState parametres;
    corvelle::Programmes programmes{parametres};
    corvelle::ComparaisonAB ab{parametres};
    corvelle::Moteur moteur;
    // The side-chain input, whose samples feed the engine's detector when the host routes it.
    corvelle::EntreeLaterale entreeLaterale;
    tormise::reseau::Membre membre;
    // Millisecond-counter time of the last block whose input peak exceeded 0.001.
    std::atomic<double> dernierSignalMs{0.0};
    // Largest input peak since a reader last took it (exchange against 0).
    std::atomic<float> creteEntree{0.0f};
    corvelle::ValeursBrutes valeurs{};
    // Reports gain reduction and input level over the link (stopped first at destruction).
    std::unique_ptr<tormise::reseau::FilReduction> filReduction;

    // The Auto controller; declared last so that it is destroyed first, joining
    // its worker while everything the analysis reads still exists.
    tormise::autoreglage::Auto autoReglage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleProcessor)
};
