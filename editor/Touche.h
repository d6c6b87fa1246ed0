#pragma once

// A small key of the header (the preset arrows, A, B and the copy): the Auto
// button's hardware in miniature, a dark body around a grey face that sinks
// while pressed, lit cherry when it stands for the current choice. Theme-
// independent like the faceplate. A click released on the key calls `clic`.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Touche : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum class Glyphe
    {
        texte,  // the label
        gauche, // a triangle pointing left
        droite  // a triangle pointing right
    };

    explicit Touche (juce::String libelle, Glyphe glyphe = Glyphe::texte);

    void setLibelle (const juce::String& texte);
    const juce::String& getLibelle() const { return libelle; }
    void setAllumee (bool oui); // lit: the current choice
    bool estAllumee() const { return allumee; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> clic;

private:
    juce::String libelle;
    Glyphe glyphe;
    bool allumee = false, survol = false, appui = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Touche)
};

// The body every header key and the preset window sit in: shadow, dark body, faint edge.
void dessinerCorps (juce::Graphics& g, juce::Rectangle<float> zone);
