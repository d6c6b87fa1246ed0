#pragma once

// The plug-in window: a 980 x 503 px console faceplate with seven knobs, two VU
// meters, the Auto button and a status line under a header with the preset
// bar and the A/B pair, in a dark or light theme that
// follows the operating system. The whole picture zooms from 75 % to 200 % at a
// fixed aspect ratio (a right-click menu, the resize corner or the host), and
// the zoom the user last chose is remembered per user.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BarrePresets.h"
#include "Facade.h"
#include "PaireAB.h"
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

    // `selection`: the preset names, kept by the plug-in while the window is closed.
    CorvelleEditor (CorvelleProcessor& p, SelectionPresets& selection);
    ~CorvelleEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Points the palette at the dark or light theme, recolours the tooltips and
    // repaints. The faceplate images are not rebuilt: they are theme-independent.
    void appliquerTheme (bool sombre);

    // Builds the cached faceplate `imageFond` and the glass layer `imageDevant`
    // at `echelleCouches` times the faceplate's size.
    void construireFond();

    // Zooms the window to `pourcent` (limited to 75..200): the editor takes
    // round(980 z) x round(503 z) px and the picture inside is scaled as one.
    // `memoriser` also writes it to the user's settings file.
    void choisirZoom (int pourcent, bool memoriser = true);

    // The zoom shown, in percent (rounded when the resize corner set a zoom between steps).
    int zoomPourcent() const;

    // The window size at `pourcent`: 980 and 503 times the zoom, halves rounded up.
    static juce::Rectangle<int> tailleAuZoom (int pourcent);

    // The largest menu zoom whose window, with a host's frame around it (its
    // title bar, its own tool bar, borders), fits in `zoneUtile`, the usable
    // area of a screen; 75 % when none does.
    static int zoomMaxPour (juce::Rectangle<int> zoneUtile);

    // The largest zoom for the screen the window is on; 200 % while it is on none.
    int zoomMaxEcran() const;

    // The image scale the faceplate layers are built for, given the physical
    // pixels per window pixel of the display and zoom: never below 2, rounded up
    // to a half, at most 4.
    static float echelleCouchesPour (float physique);

    // Engraves every knob's legend into `g` (faceplate coordinates), in the
    // order of Plan::boutons.
    void graverLegendes (juce::Graphics& g);

private:
    friend struct EssaiEditeur;

    // Holds every child and draws the window at 980 x 503 (or whatever frame the
    // editor gives it at the current zoom); the editor scales it as one picture.
    struct Contenu : juce::Component
    {
        explicit Contenu (CorvelleEditor& e)
            : editeur (e)
        {
        }
        void paint (juce::Graphics& g) override { editeur.dessiner (g); }
        void mouseDown (const juce::MouseEvent& e) override;
        CorvelleEditor& editeur;
    };

    // The resize corner's look: its grip shows only while the mouse is on it,
    // so the picture at rest is the window's own.
    struct StyleCoin : juce::LookAndFeel_V4
    {
        void drawCornerResizer (juce::Graphics& g, int w, int h, bool survol, bool glisse) override
        {
            if (survol || glisse)
                LookAndFeel_V4::drawCornerResizer (g, w, h, survol, glisse);
        }
    };

    void timerCallback() override;

    // The layout of the picture, in its own 980 x 503 coordinates.
    void disposer();

    // Everything the window draws, in the picture's coordinates.
    void dessiner (juce::Graphics& g);

    // The zoom menu: 75 to 200 % in steps of 25, the current zoom ticked, those
    // above what the screen holds greyed; an item's ID is its percent.
    juce::PopupMenu menuZoom() const;

    // Writes the zoom to the settings file if it changed.
    void memoriserZoom();

    // Keeps the window on its screen: the corner drags no larger than the
    // largest zoom that fits, and a larger zoom (remembered from a larger
    // screen, or the window moved) is brought down to it without being
    // remembered.
    void bornerAEcran();
    void bornerA (int maximum); // the same for a screen that holds `maximum` %

    // One refresh tick at the millisecond-counter time `maintenantMs`.
    void tic (double maintenantMs);

    // The knob drawn at entry `index` of Plan::boutons.
    Bouton* boutonDuPlan (int index) const;

    CorvelleProcessor& processeur;
    StyleCoin styleCoin;
    Contenu contenu{*this};
    double zoom = 1.0;                      // window px per picture px
    double zoomDemande = 0.0;               // the zoom asked of the host and not answered yet, 0 when none
    juce::Rectangle<int> cadreAvantDemande; // the window's frame when that zoom was asked for
    int zoomMemorise = 100;                 // the percent last read from or written to the settings
    int ticsDepuisZoom = -1;                // ticks since the zoom last changed unsaved, -1 when saved
    int zoomMaxBorne = 200;                 // the largest zoom bornerAEcran last allowed
    float echelleCouches = 2.0f;            // image px per faceplate px of imageFond and imageDevant
    std::unique_ptr<Bouton> boutonThreshold, boutonRatio, boutonAttack, boutonRelease, boutonMakeUp, boutonMix, boutonScHpf;
    std::unique_ptr<BoutonAuto> boutonAuto;
    std::unique_ptr<BarrePresets> barrePresets;
    std::unique_ptr<PaireAB> paireAB;
    juce::String messageAuto;
    juce::String statutAffiche; // the status line's text as last repainted whole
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
    using Repere = corvelle::Repere;

    Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const char* nom, std::vector<Repere> reperes,
            std::function<juce::String (double)> texteValeur);
    ~Bouton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The knob's help, shown when the mouse rests on it: the slider under the
    // mouse carries it too, since the tooltip window asks only the component
    // under the mouse.
    void setTooltip (const juce::String& texte) override;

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
