// The tooltips, byte for byte (written here as plain UTF-8 text).

#include "Essai.h"

TEST (Bulles, textesExacts)
{
    corvelle::test::Fenetre f;
    const std::map<juce::String, const char*> textes{
        {"threshold",
         "Threshold : le seuil. Plus il est bas, plus Corvelle travaille (regarde l'aiguille : 1 à 3 dB sur un master, "
         "c'est la « colle »)."},
        {"ratio", "Ratio : la force. 2:1 doux (master), 4:1 le classique du bus, 10:1 presque un limiteur (batterie écrasée)."},
        {"attack", "Attack : le temps avant que la compression morde. 10 ou 30 ms laissent passer les attaques du kick et de la "
                   "caisse claire (du punch) ; 0,1 ms les tient."},
        {"release",
         "Release : le temps de retour. AUTO s'adapte au morceau : rapide après un coup isolé, lent quand la compression "
         "dure. Le choix le plus sûr."},
        {"makeUp", "Make-Up : remonte le volume perdu par la compression (pour comparer à volume égal)."},
        {"mix",
         "Mix : compression parallèle. DRY = le son sans Corvelle, WET = tout compressé ; entre les deux, la force du compressé "
         "et le naturel du son d'origine."},
        {"scHpf",
         "SC HPF : Corvelle n'écoute plus le grave sous cette fréquence pour décider (le kick ne fait plus pomper le mix). Le "
         "son, lui, n'est pas filtré."},
    };
    for (auto [id, b] : f.essai.boutons())
        EXPECT_EQ (b->getTooltip(), juce::String::fromUTF8 (textes.at (id))) << id;
}

// What a user meets: the tooltip window asks the component under the mouse for
// its tip, and that component is the knob's slider, not the knob. Every knob
// (at its centre and near its rim) and the Auto button must answer there, at
// every zoom and in both themes, and the tip must show scaled with the picture.
// (TooltipWindow::getTipFor asks the component's TooltipClient only while the
// process is in front, which a test without a display never is; the question
// is asked here directly. tests/fenetre checks it in a real window.)
TEST (Bulles, visiblesSousLaSouris)
{
    auto astuce = [] (juce::Component& c)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (&c);
        return client != nullptr ? client->getTooltip() : juce::String();
    };

    for (int zoom : {100, 150, 75})
        for (bool sombre : {true, false})
        {
            corvelle::test::Fenetre f;
            f.editeur->setVisible (true); // as in a host's window: hidden components hold no mouse
            f.editeur->choisirZoom (zoom, false);
            f.editeur->appliquerTheme (sombre);
            auto& bulles = f.essai.bulles();
            const auto contexte = juce::String (zoom) + " % " + (sombre ? "dark" : "light");

            std::vector<std::pair<juce::Component*, juce::String>> cibles;
            for (auto [id, b] : f.essai.boutons())
                cibles.push_back ({b, b->getTooltip()});
            cibles.push_back ({&f.essai.boutonAuto(), f.essai.boutonAuto().getTooltip()});

            for (auto [cible, attendu] : cibles)
            {
                ASSERT_TRUE (attendu.isNotEmpty());
                const bool estBouton = dynamic_cast<CorvelleEditor::Bouton*> (cible) != nullptr;
                const std::vector<juce::Point<float>> points =
                    estBouton ? std::vector<juce::Point<float>>{{64, 56}, {64 - 24, 56}, {64, 56 + 24}}
                              : std::vector<juce::Point<float>>{{72, 15}, {10, 8}};
                for (auto p : points)
                {
                    const auto ecran = f.editeur->getLocalPoint (cible, p).roundToInt();
                    auto* dessous = f.editeur->getComponentAt (ecran);
                    ASSERT_NE (dessous, nullptr) << contexte;
                    EXPECT_EQ (astuce (*dessous), attendu) << contexte << " at " << ecran.toString();
                }
            }

            // Shown by the tooltip window itself: inside the picture, scaled with it.
            auto& seuil = *f.essai.boutons()[0].second;
            const auto ecran = f.editeur->getLocalPoint (&seuil, juce::Point<float> (64, 56)).roundToInt();
            bulles.displayTip (f.editeur->localPointToGlobal (ecran), seuil.getTooltip());
            EXPECT_TRUE (bulles.isVisible()) << contexte;
            EXPECT_TRUE (f.essai.contenu().getLocalBounds().contains (bulles.getBounds())) << contexte;
            const auto surEcran = f.editeur->getLocalArea (&bulles, bulles.getLocalBounds());
            EXPECT_NEAR (surEcran.getHeight(), bulles.getHeight() * zoom / 100.0, 1.0) << contexte;
            bulles.hideTip();
        }
}
