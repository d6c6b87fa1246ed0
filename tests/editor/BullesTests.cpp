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
