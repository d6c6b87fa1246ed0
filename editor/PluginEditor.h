#pragma once

// The plug-in window: a fixed 980 x 503 px console faceplate with seven knobs,
// two VU meters, the Auto button and a status line, in a dark or light theme
// that follows the operating system.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Facade.h"
#include "Theme.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

struct EssaiEditeur; // test and snapshot access to the display state

class CorvelleEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    class Bouton;
    class BoutonAuto;

    explicit CorvelleEditor (CorvelleProcessor& p);
    ~CorvelleEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Points the palette at the dark or light theme, recolours the tooltips and
    // repaints. The faceplate images are not rebuilt: they are theme-independent.
    void appliquerTheme (bool sombre);

    // Builds the cached faceplate `imageFond` and the glass layer `imageDevant`
    // at twice the faceplate's size.
    void construireFond();

    // Engraves every knob's legend into `g` (faceplate coordinates), in the
    // order of Plan::boutons.
    void graverLegendes (juce::Graphics& g);

private:
    friend struct EssaiEditeur;

    void timerCallback() override;

    // One refresh tick at the millisecond-counter time `maintenantMs`.
    void tic (double maintenantMs);

    // The knob drawn at entry `index` of Plan::boutons.
    Bouton* boutonDuPlan (int index) const;

    CorvelleProcessor& processeur;
    std::unique_ptr<Bouton> boutonThreshold, boutonRatio, boutonAttack, boutonRelease, boutonMakeUp, boutonMix, boutonScHpf;
    std::unique_ptr<BoutonAuto> boutonAuto;
    juce::String messageAuto;
    juce::Image imageFond, imageDevant;
    facade::CacheEcran cacheEcran; // display-sized copies of the two images
    juce::LookAndFeel_V4 styleBulles;
    juce::TooltipWindow bulles;
    tormise::theme::Suivi suivi;
    int tics = 0;
    double dernierTic = 0.0;
    float reductionAffichee = 0.0f;
    juce::Rectangle<int> zoneTitre, zonePlaque, zoneVus, zoneVuGauche, zoneVuDroit, zoneStatut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleEditor)
};

// One console knob: an invisible rotary slider bound to a parameter, under a
// knob painted live from the slider's position. Its engraved legend is drawn
// into the faceplate by `graver`.
class CorvelleEditor::Bouton : public juce::Component, public juce::SettableTooltipClient
{
public:
    // A scale mark: a position in the parameter's own units and its label
    // (a null label engraves an empty one).
    struct Repere
    {
        double valeur;
        const char* etiquette;
    };

    Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const char* nom, std::vector<Repere> reperes,
            std::function<juce::String (double)> texteValeur);
    ~Bouton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Engraves the name, the ticks and the scale labels around `centre`.
    void graver (juce::Graphics& g, juce::Point<float> centre);

    // The pointer's angle in radians, clockwise from 12 o'clock: -135 degrees
    // at the minimum, +135 degrees at the maximum.
    float angle();

    // The scale angle of a value in the parameter's units.
    float angleDe (double valeur);

    // Angles of the minor ticks engraved between the marks (none on a stepped knob).
    std::vector<float> anglesMineurs();

    bool crante = false; // moves in steps: no minor ticks
    juce::Slider curseur;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    juce::String nom;
    std::vector<Repere> reperes;
    std::function<juce::String (double)> texteValeur;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bouton)
};

// The Auto button: starts a listening run, shows its progress, stops it, and
// undoes an applied result. The controller's state chooses the label and the look.
class CorvelleEditor::BoutonAuto : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto (CorvelleProcessor& p);

    // The label for a controller state and the capture's progress (samples
    // recorded out of the capture's length).
    static juce::String libellePour (int etat, int ecrits, int capacite);

    // Brings the label, the state and the progress up to date from the
    // controller; repaints only when they change.
    void suivre();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    CorvelleProcessor& processeur;
    juce::String libelle;
    int etatAffiche;          // a tormise::autoreglage::Etat value
    float progression = 0.0f; // listening progress shown, 0..1
    bool survol = false;      // the mouse is over the button
    bool appui = false;       // a mouse button is held down on it

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutonAuto)
};
