#include "Moniteur.h"

#include <cmath>

namespace corvelle::moniteur
{
namespace
{
    // A bar of `largeur` cells filled in proportion to fraction (0..1).
    juce::String barre (double fraction, int largeur)
    {
        const int plein = juce::jlimit (0, largeur, (int)std::lround (fraction * largeur));
        return juce::String::repeatedString ("#", plein) + juce::String::repeatedString (".", largeur - plein);
    }

    juce::String colonne (const juce::String& texte, int largeur)
    {
        return propre (texte, largeur).paddedRight (' ', largeur) + " ";
    }

    juce::String duree (double ms)
    {
        const auto s = (int)(ms / 1000.0);
        return juce::String::formatted ("%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    }
} // namespace

juce::String tableau (const std::vector<Instance>& instances, double maintenantMs, int port)
{
    juce::String t;
    t << "corvelle-monitor  127.0.0.1:" << port << "  " << (int)instances.size() << " instance(s)\n\n";
    t << colonne ("#", 3) << colonne ("id", 8) << colonne ("piste", 16) << colonne (texte ("hôte"), 14);
    for (const auto* nom : {"threshold", "ratio", "attack", "release", "makeUp", "mix", "scHpf"})
        t << colonne (nom, 9);
    t << colonne (texte ("réduction"), 20) << colonne (texte ("entrée"), 22) << texte ("durée\n");

    int rang = 1;
    for (const auto& i : instances)
    {
        t << colonne (juce::String (rang++), 3) << colonne (i.id.substring (0, 8), 8) << colonne (i.piste, 16)
          << colonne (i.logiciel, 14);
        for (size_t k = 0; k < 7; ++k)
            t << colonne (k < i.parametres.size() ? i.parametres[k].texte : juce::String(), 9);
        const auto gr = std::isfinite (i.reductionDb) ? i.reductionDb : 0.0f;
        const auto niveau = std::isfinite (i.entreeDb) ? i.entreeDb : -150.0f;
        t << colonne (juce::String (gr, 1).paddedLeft (5, ' ') + " " + barre (gr / 20.0, 12), 20);
        t << colonne (juce::String (niveau, 1).paddedLeft (6, ' ') + " " + barre ((niveau + 60.0) / 60.0, 12), 22);
        t << duree (maintenantMs - i.debutMs) << "\n";
    }
    return t;
}
} // namespace corvelle::moniteur
