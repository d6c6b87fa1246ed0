// The rotary knob: its texts and laws, the mouse and the host driving it, and its look.

#include "Essai.h"

using corvelle::utf8;
using corvelle::test::Fenetre;

namespace
{
// This is the true minus sign, three bytes in UTF-8, not the ASCII hyphen; expected texts typed
// with a hyphen would not match.
const juce::String moins = utf8 ("\xe2\x88\x92");

// Counts a parameter's gestures and value changes.
struct Espion : juce::AudioProcessorParameter::Listener
{
    explicit Espion (juce::AudioProcessorParameter& p)
        : parametre (p)
    {
        // Registration lasts as long as the object, so the parameter must outlive it. The tests
        // ensure this by declaring the Espion after the Fenetre that owns the processor.
        parametre.addListener (this);
    }
    ~Espion() override { parametre.removeListener (this); }
    void parameterValueChanged (int, float) override { ++valeurs; }
    // The conditional picks one of the two counters and the increment applies to that one, so an
    // unbalanced gesture shows up as debuts differing from fins.
    void parameterGestureChanged (int, bool debut) override { (debut ? debuts : fins)++; }

    juce::AudioProcessorParameter& parametre;
    int valeurs = 0, debuts = 0, fins = 0;
};

float valeurReelle (CorvelleProcessor& p, const char* id)
{
    // The raw value is in the parameter's own units, such as dB or a choice index, not the 0 to 1
    // value that hosts exchange.
    return p.parametres.getRawParameterValue (id)->load();
}
} // namespace

TEST (Bouton, signe)
{
    // The sign comes from the value before rounding: -0.04 rounds to zero yet keeps its minus,
    // while an exact 0 has no sign at all. Positive values get a plus, and the decimal separator
    // is a comma.
    const std::vector<std::tuple<double, int, juce::String>> cas{
        {-12.34, 1, moins + "12,3"},    {0.0, 1, "0,0"},  {6.0, 1, "+6,0"},
        {-0.04, 1, moins + "0,0"},      {2.5, 1, "+2,5"}, {7.0, 0, "+7"},
        {-3.14159, 3, moins + "3,142"},
    };
    for (const auto& [valeur, decimales, texte] : cas)
        EXPECT_EQ (corvelle::signe (valeur, decimales), texte) << valeur;
}

TEST (Bouton, lectures)
{
    Fenetre f;
    // Values go straight to texteValeur, so they may lie outside the knob's range. Stepped knobs
    // take an index: it is brought to a valid entry, so ratio 7 reads as the last choice and -1 as
    // the first, and attack 5.4 reads as index 5. Mix is rounded to a whole percentage without a
    // sign, so 99.6 gives 100.
    const std::map<juce::String, std::vector<std::pair<double, juce::String>>> tables{
        {"threshold",
         {{-12.34, moins + "12,3 dB"}, {0, "0,0 dB"}, {6, "+6,0 dB"}, {-0.04, moins + "0,0 dB"}, {-30, moins + "30,0 dB"}}},
        {"makeUp", {{2.5, "+2,5 dB"}, {0, "0,0 dB"}, {20, "+20,0 dB"}}},
        {"mix", {{99.6, "100 %"}, {0, "0 %"}, {50.2, "50 %"}}},
        {"ratio", {{0, "2:1"}, {1, "4:1"}, {2, "10:1"}, {7, "10:1"}, {-1, "2:1"}}},
        {"attack", {{0, "0,1 ms"}, {1, "0,3 ms"}, {2, "1 ms"}, {3, "3 ms"}, {4, "10 ms"}, {5, "30 ms"}, {5.4, "30 ms"}}},
        {"release", {{0, "0,1 s"}, {1, "0,3 s"}, {2, "0,6 s"}, {3, "1,2 s"}, {4, "Auto"}}},
        {"scHpf", {{0, "Off"}, {1, "60 Hz"}, {2, "90 Hz"}, {3, "150 Hz"}}},
    };
    for (const auto& [id, table] : tables)
        for (const auto& [valeur, texte] : table)
            EXPECT_EQ (f.essai.bouton (id.toRawUTF8()).texteValeur (valeur), texte) << id << " " << valeur;
}

TEST (Bouton, noms)
{
    Fenetre f;
    // The flag is crante: it is true for the four knobs that choose from a list and false for the
    // three continuous ones.
    const std::map<juce::String, std::pair<juce::String, bool>> attendus{
        {"threshold", {"THRESHOLD", false}}, {"ratio", {"RATIO", true}},     {"attack", {"ATTACK", true}},
        {"release", {"RELEASE", true}},      {"makeUp", {"MAKE-UP", false}}, {"mix", {"MIX", false}},
        {"scHpf", {"SC HPF", true}},
    };
    for (auto [id, b] : f.essai.boutons())
    {
        // at() throws for an unknown id, so a knob added to the editor has to be added to this
        // table as well.
        EXPECT_EQ (b->nom, attendus.at (id).first);
        EXPECT_EQ (b->crante, attendus.at (id).second) << id;
        EXPECT_TRUE (b->getTooltip().isNotEmpty()) << id;
    }
    EXPECT_EQ (
        f.essai.bouton ("threshold").getTooltip(),
        utf8 ("Threshold : le seuil. Plus il est bas, plus Corvelle travaille (regarde l'aiguille : 1 \xc3\xa0 3 dB sur un "
              "master, c'est la \xc2\xab colle \xc2\xbb)."));
}

TEST (Bouton, loiAngulaire)
{
    Fenetre f;
    const float deg = juce::MathConstants<float>::pi / 180.0f;
    auto& p = *f.processeur;
    struct Cas
    {
        const char* id;
        float valeur;
        float angleDeg;
    };
    // The travel is 270 degrees, from -135 to 135, spread evenly over the range. Threshold spans
    // 36 dB, or 7.5 degrees per dB: -21 is 9 dB above the minimum, so 67.5 degrees up from -135
    // gives -67.5. Choices are spread by index, which puts ratio 1, the middle of three, at 0.
    for (const auto& c :
         {Cas{"threshold", -30, -135}, Cas{"threshold", 6, 135}, Cas{"threshold", -12, 0}, Cas{"threshold", -21, -67.5f},
          Cas{"ratio", 1, 0}, Cas{"ratio", 0, -135}, Cas{"release", 4, 135}, Cas{"mix", 50, 0}})
    {
        corvelle::test::regler (p, c.id, c.valeur);
        corvelle::test::pomperMessages (20); // the attachment follows the parameter asynchronously
        EXPECT_NEAR (f.essai.bouton (c.id).angle(), c.angleDeg * deg, 1e-4f) << c.id << " " << c.valeur;
    }
    // angleBouton takes the position as a proportion of the travel, so one half points straight up
    // whatever the parameter.
    EXPECT_FLOAT_EQ (corvelle::angleBouton (0.5), 0.0f);
}

TEST (Bouton, graduationsMineures)
{
    Fenetre f;
    const float deg = juce::MathConstants<float>::pi / 180.0f;
    // Candidates lie every 27 degrees, a tenth of the travel. Make-up and mix leave out both ends
    // and the centre; threshold keeps its centre. Stepped knobs have no minor marks.
    const std::map<juce::String, std::vector<float>> attendues{
        // THRESHOLD skips -135, -54 (6 degrees from the -20 dB mark at -60) and +135.
        {"threshold", {-108, -81, -27, 0, 27, 54, 81, 108}},
        {"makeUp", {-108, -81, -54, -27, 27, 54, 81, 108}},
        {"mix", {-108, -81, -54, -27, 27, 54, 81, 108}},
        {"ratio", {}},
        {"attack", {}},
        {"release", {}},
        {"scHpf", {}},
    };
    for (auto [id, b] : f.essai.boutons())
    {
        const auto angles = b->anglesMineurs();
        const auto& voulues = attendues.at (id);
        // The sizes must match before the loop indexes both lists; ASSERT leaves the test here
        // instead of reading past the end of the shorter one.
        ASSERT_EQ (angles.size(), voulues.size()) << id;
        for (size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR (angles[i], voulues[i] * deg, 1e-4f) << id;
    }
}

TEST (Bouton, glisserTourneLeParametreAvecGeste)
{
    Fenetre f;
    auto& b = f.essai.bouton ("threshold");
    auto& parametre = *f.processeur->parametres.getParameter ("threshold");
    Espion espion (parametre);
    ASSERT_FLOAT_EQ (valeurReelle (*f.processeur, "threshold"), -10.0f);

    // 65 px up is a quarter of the 260 px drag: +9 dB.
    const juce::Point<float> depart (35.0f, 35.0f);
    // The events go to curseur, the child that handles the mouse, not to the knob around it. Each
    // event also carries the press point, from which the drag distance is measured.
    b.curseur.mouseDown (corvelle::test::souris (b.curseur, depart, depart));
    b.curseur.mouseDrag (corvelle::test::souris (b.curseur, depart.translated (0, -65.0f), depart, 1, true));
    EXPECT_EQ (espion.debuts, 1);
    // The gesture has to stay open until the button is released, so that a host recording
    // automation sees the whole drag as one touch.
    EXPECT_EQ (espion.fins, 0);
    b.curseur.mouseUp (corvelle::test::souris (b.curseur, depart.translated (0, -65.0f), depart, 1, true));
    // 65 / 260 of the 36 dB range is 9 dB, taking -10 to -1.
    EXPECT_NEAR (valeurReelle (*f.processeur, "threshold"), -1.0f, 0.051f);
    EXPECT_EQ (espion.fins, 1);
    EXPECT_GT (espion.valeurs, 0);

    // The whole range takes 260 px: 300 px down lands on the minimum.
    b.curseur.mouseDown (corvelle::test::souris (b.curseur, depart, depart));
    b.curseur.mouseDrag (corvelle::test::souris (b.curseur, depart.translated (0, 300.0f), depart, 1, true));
    b.curseur.mouseUp (corvelle::test::souris (b.curseur, depart.translated (0, 300.0f), depart, 1, true));
    // From -1 dB, 300 px would mean about 41 dB down, well past the end, so the value is held at
    // the minimum.
    EXPECT_FLOAT_EQ (valeurReelle (*f.processeur, "threshold"), -30.0f);
    // The Espion lives through both drags, so its counts add up: 2 means one more gesture, not
    // two.
    EXPECT_EQ (espion.debuts, 2);
    EXPECT_EQ (espion.fins, 2);
}

TEST (Bouton, doubleClicEtAltClicRemettentLeDefaut)
{
    Fenetre f;
    auto& p = *f.processeur;
    const std::vector<std::pair<const char*, float>> cas{
        {"threshold", -10.0f}, {"ratio", 1.0f}, {"mix", 100.0f}, {"scHpf", 0.0f}};
    for (const auto& [id, defaut] : cas)
    {
        auto& b = f.essai.bouton (id);
        Espion espion (*p.parametres.getParameter (id));
        const juce::Point<float> ici (30.0f, 30.0f);

        // The starting value is chosen away from the default, 20 for mix, 3 for threshold and 2
        // for the others; otherwise the check would pass even if nothing were reset.
        corvelle::test::regler (p, id, id == juce::String ("mix") ? 20.0f : (id == juce::String ("threshold") ? 3.0f : 2.0f));
        // The slider has to catch up with the parameter first, or the double-click would act on a
        // knob still showing its old position.
        corvelle::test::pomperMessages (20);
        b.curseur.mouseDoubleClick (corvelle::test::souris (b.curseur, ici, ici, 2));
        EXPECT_FLOAT_EQ (valeurReelle (p, id), defaut) << id;
        // Exactly one gesture is counted although regler changed the value too: setting the
        // parameter that way opens none, so this one belongs to the double-click.
        EXPECT_EQ (espion.debuts, 1) << id;
        EXPECT_EQ (espion.fins, 1) << id;

        corvelle::test::regler (p, id, id == juce::String ("mix") ? 20.0f : (id == juce::String ("threshold") ? 3.0f : 2.0f));
        corvelle::test::pomperMessages (20);
        // The left button is included because these modifiers replace the whole set for the event,
        // and alt alone would not describe a click.
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        b.curseur.mouseDown (corvelle::test::souris (b.curseur, ici, ici, 1, false, alt));
        b.curseur.mouseUp (corvelle::test::souris (b.curseur, ici, ici, 1, false, alt));
        EXPECT_FLOAT_EQ (valeurReelle (p, id), defaut) << id << " (alt-click)";
        EXPECT_EQ (espion.debuts, 2) << id;
        EXPECT_EQ (espion.fins, 2) << id;
    }
}

TEST (Bouton, seulLeCarreDuCurseurPrendLaSouris)
{
    Fenetre f;
    auto& b = f.essai.bouton ("mix");
    // nullptr means the knob refuses the point itself, not only its child, so the mouse goes to
    // whatever lies behind.
    EXPECT_EQ (b.getComponentAt (2, 2), nullptr);      // a corner of the knob
    EXPECT_EQ (b.getComponentAt (120, 110), nullptr);  // the read-out corner
    EXPECT_EQ (b.getComponentAt (64, 56), &b.curseur); // the centre
}

TEST (Bouton, lAutomationDeLHoteTourneLeBouton)
{
    Fenetre f;
    auto& b = f.essai.bouton ("makeUp");
    corvelle::test::regler (*f.processeur, "makeUp", 12.5f);
    // The attachment moves the slider from the message loop, so the test waits for it, up to 500
    // ms, instead of reading the value at once.
    EXPECT_TRUE (corvelle::test::attendre ([&] { return std::abs (b.curseur.getValue() - 12.5) < 1e-6; }, 500));
    EXPECT_EQ (b.texteValeur (b.curseur.getValue()), "+12,5 dB");
}

TEST (Bouton, imagesDeReference)
{
    Fenetre f;
    auto& b = f.essai.bouton ("threshold");
    for (const auto& [valeur, nom] :
         std::vector<std::pair<float, const char*>>{{-30.0f, "bouton_min"}, {-10.0f, "bouton_defaut"}, {6.0f, "bouton_max"}})
    {
        corvelle::test::regler (*f.processeur, "threshold", valeur);
        // The picture is drawn from the slider's position, so it must have arrived before
        // rendering. ASSERT stops the test here, since comparing a knob still at its previous
        // angle would only give a misleading image failure.
        ASSERT_TRUE (corvelle::test::attendre ([&] { return std::abs (b.curseur.getValue() - valeur) < 1e-4; }, 500));
        EXPECT_TRUE (corvelle::test::conformeAuModele (corvelle::test::rendu (b), nom, 0.1));
    }
}
