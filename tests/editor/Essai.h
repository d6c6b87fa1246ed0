#pragma once

#include "support/Golden.h"

// What the editor tests share: an editor on a fresh processor, access to its
// display state, synthetic mouse events and golden-image comparison.

#include "support/Support.h"

#include "editor/Outils.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"

#include <map>
#include <memory>
#include <stdexcept>

// Reaches the editor's private display state (a friend of CorvelleEditor).
struct EssaiEditeur
{
    CorvelleEditor& e;

    juce::Rectangle<int> zoneTitre() const { return e.zoneTitre; }
    juce::Rectangle<int> zonePlaque() const { return e.zonePlaque; }
    juce::Rectangle<int> zoneVus() const { return e.zoneVus; }
    juce::Rectangle<int> zoneVuGauche() const { return e.zoneVuGauche; }
    juce::Rectangle<int> zoneVuDroit() const { return e.zoneVuDroit; }
    juce::Rectangle<int> zoneStatut() const { return e.zoneStatut; }
    const juce::Image& imageFond() const { return e.imageFond; }
    const juce::Image& imageDevant() const { return e.imageDevant; }
    juce::LookAndFeel_V4& styleBulles() const { return e.styleBulles; }
    juce::TooltipWindow& bulles() const { return e.bulles; }
    tormise::theme::Suivi& suivi() const { return e.suivi; }
    int& tics() const { return e.tics; }
    double& dernierTic() const { return e.dernierTic; }
    float& reductionAffichee() const { return e.reductionAffichee; }
    void tic (double maintenantMs) const { e.tic (maintenantMs); }
    void arreterTimer() const { e.stopTimer(); }
    void resized() const { e.resized(); }
    void disposer() const { e.disposer(); }
    void bornerA (int maximum) const { e.bornerA (maximum); }
    std::unique_ptr<CorvelleEditor::Bouton>& threshold() const { return e.boutonThreshold; }
    CorvelleEditor::BoutonAuto& boutonAuto() const { return *e.boutonAuto; }
    BarrePresets& barrePresets() const { return *e.barrePresets; }
    PaireAB& paireAB() const { return *e.paireAB; }
    const juce::String& messageAuto() const { return e.messageAuto; }
    const juce::String& statutAffiche() const { return e.statutAffiche; }
    juce::Component& contenu() const { return e.contenu; }
    juce::PopupMenu menuZoom() const { return e.menuZoom(); }
    float echelleCouches() const { return e.echelleCouches; }

    // The knobs in member order, with their parameter IDs.
    std::vector<std::pair<const char*, CorvelleEditor::Bouton*>> boutons() const
    {
        return {{"threshold", e.boutonThreshold.get()}, {"ratio", e.boutonRatio.get()},   {"attack", e.boutonAttack.get()},
                {"release", e.boutonRelease.get()},     {"makeUp", e.boutonMakeUp.get()}, {"mix", e.boutonMix.get()},
                {"scHpf", e.boutonScHpf.get()}};
    }

    CorvelleEditor::Bouton& bouton (const char* id) const
    {
        for (auto [nom, b] : boutons())
            if (juce::String (nom) == id)
                return *b;
        throw std::runtime_error ("no such knob");
    }
};

namespace corvelle::test
{
// A processor and its editor; the timer is stopped so the tests drive the ticks.
struct Fenetre
{
    Fenetre()
        : processeur (processeurPret())
        , editeur (static_cast<CorvelleEditor*> (processeur->createEditor()))
        , essai{*editeur}
    {
        essai.arreterTimer();
    }

    ~Fenetre() { editeur.reset(); }

    std::unique_ptr<CorvelleProcessor> processeur;
    std::unique_ptr<CorvelleEditor> editeur;
    EssaiEditeur essai;
};

// A mouse event on `cible` at `position` (component coordinates).
juce::MouseEvent souris (juce::Component& cible, juce::Point<float> position, juce::Point<float> appui, int clics = 1,
                         bool glisse = false, juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier);

// Renders `c` (and its children) into an ARGB image at `echelle`.
juce::Image rendu (juce::Component& c, float echelle = 2.0f);

// Compares `image` with tests/golden/editor/<nom>.png by mean per-pixel
// difference (0..255 over the four channels). CORVELLE_GOLDEN=1 rewrites the
// golden image; on a failure the image is written beside it as <nom>.echec.png.
::testing::AssertionResult conformeAuModele (const juce::Image& image, const juce::String& nom, double toleranceMoyenne);
} // namespace corvelle::test
