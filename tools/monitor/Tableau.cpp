// The live table: one line per instance, laid out for the terminal's width.

#include "Moniteur.h"

#include "processor/Faits.h"

#include <cmath>

namespace corvelle::moniteur
{
namespace
{
    constexpr int LARGEUR_RANG = 2;
    constexpr int LARGEUR_ID = 8;
    constexpr int LARGEUR_HOTE = 14;
    constexpr int LARGEUR_DUREE = 8;
    constexpr int LARGEUR_REDUCTION = 4;
    constexpr int LARGEUR_ENTREE = 5;
    constexpr int BARRE_ENTREE = 10;
    constexpr int HISTOIRE_MAX = 30; // cells: one second each at most
    constexpr double ECHELLE_HISTOIRE_DB = 12.0;

    // Which columns a width allows, and how wide.
    struct Disposition
    {
        bool complets = false; // the values with their units, the full parameter names
        int piste = 9;
        int barre = 5;
        int histoire = 0; // cells of the reduction's history, 0 for none
        bool duree = false, id = false, hote = false, barreEntree = false;
    };

    // A value as the instance reports it ("-10.0 dB", "0.3 ms") without its
    // unit label and spaces: "-10.0", "0.3ms".
    juce::String compact (const Fait& f, const juce::String& texte)
    {
        auto t = texte.trim();
        const juce::String unite (f.unite);
        if (unite.isNotEmpty() && t.endsWith (unite))
            t = t.dropLastCharacters (unite.length());
        return t.removeCharacters (" ");
    }

    juce::String enTeteValeur (const Fait& f, bool complets)
    {
        return complets ? f.nom : f.abrege;
    }

    // The widest text the parameter can show, or its header.
    int largeurValeur (const Fait& f, bool complets)
    {
        int w = enTeteValeur (f, complets).length();
        auto mesurer = [&] (const juce::String& texte) { w = std::max (w, (complets ? texte : compact (f, texte)).length()); };
        const juce::String unite = juce::String (f.unite).isEmpty() ? juce::String() : " " + juce::String (f.unite);
        if (f.estChoix())
            for (const auto& c : f.crans)
                mesurer (c.texte);
        else
            for (const float v : {f.min, f.max, f.min + f.pas})
                mesurer (texteHote (f, v) + unite);
        return w;
    }

    // Columns of a line laid out so, each column followed by one space.
    int largeurTotale (const Disposition& d)
    {
        int w = LARGEUR_RANG + 1 + d.piste + 1;
        w += d.id ? LARGEUR_ID + 1 : 0;
        w += d.hote ? LARGEUR_HOTE + 1 : 0;
        for (const auto& f : FAITS)
            w += largeurValeur (f, d.complets) + 1;
        w += LARGEUR_REDUCTION + 1 + d.barre + 1;
        w += d.histoire > 0 ? d.histoire + 1 : 0;
        w += LARGEUR_ENTREE + 1 + (d.barreEntree ? BARRE_ENTREE + 1 : 0);
        w += d.duree ? LARGEUR_DUREE + 1 : 0;
        return w;
    }

    // What matters first, then what comes back as the width grows. A line
    // never takes the last column, so no terminal wraps it.
    Disposition disposer (int largeur)
    {
        Disposition d;
        auto essayer = [&] (auto&& changer)
        {
            auto e = d;
            changer (e);
            if (largeurTotale (e) <= largeur)
                d = e;
        };
        essayer ([] (Disposition& e) { e.histoire = 8; });
        essayer ([] (Disposition& e) { e.complets = true; });
        essayer ([] (Disposition& e) { e.histoire = 15; });
        essayer ([] (Disposition& e) { e.duree = true; });
        essayer ([] (Disposition& e) { e.id = true; });
        essayer ([] (Disposition& e) { e.hote = true; });
        essayer ([] (Disposition& e) { e.piste = 16; });
        essayer ([] (Disposition& e) { e.barre = 10; });
        essayer ([] (Disposition& e) { e.histoire = HISTOIRE_MAX; });
        essayer ([] (Disposition& e) { e.barreEntree = true; });
        essayer ([] (Disposition& e) { e.piste = 24; });
        if (d.histoire > 0)
            d.histoire += std::clamp (largeur - largeurTotale (d), 0, HISTOIRE_MAX - d.histoire);
        return d;
    }

    // A bar of `largeur` cells filled in proportion to fraction (0..1).
    juce::String barre (double fraction, int largeur, bool unicode)
    {
        const int plein = std::isfinite (fraction) ? juce::jlimit (0, largeur, (int)std::lround (fraction * largeur)) : 0;
        return juce::String::repeatedString (unicode ? juce::String::fromUTF8 ("\xe2\x96\x88") : "#", plein) +
               juce::String::repeatedString (unicode ? juce::String::fromUTF8 ("\xc2\xb7") : ".", largeur - plein);
    }

    // The reduction over the last 30 s, oldest on the left: each cell shows the
    // largest reading of its slice in eight levels of 1.5 dB, a blank where no
    // reading came (silence: the instance sends none).
    juce::String histoire (const std::deque<Instance::Mesure>& mesures, double maintenantMs, int cellules, bool unicode)
    {
        std::vector<float> plus (cellules, -1.0f);
        const double debut = maintenantMs - Instance::HISTOIRE_MS;
        const double tranche = Instance::HISTOIRE_MS / cellules;
        for (const auto& m : mesures)
        {
            const int k = (int)std::floor ((m.ms - debut) / tranche);
            if (k >= 0 && k < cellules && std::isfinite (m.reductionDb))
                plus[(size_t)k] = std::max (plus[(size_t)k], std::max (m.reductionDb, 0.0f));
        }
        juce::String t;
        for (const float v : plus)
        {
            if (v < 0.0f)
            {
                t << " ";
                continue;
            }
            const int niveau = juce::jlimit (0, 7, (int)std::ceil (v / (ECHELLE_HISTOIRE_DB / 8.0)) - 1);
            if (unicode)
                t << juce::String::charToString ((juce::juce_wchar) (0x2581 + niveau));
            else
                t << juce::String::charToString ((juce::juce_wchar) "_.:-=+*#"[niveau]);
        }
        return t;
    }

    juce::String duree (double ms)
    {
        const auto s = (int)std::max (0.0, ms / 1000.0);
        return juce::String::formatted ("%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    }

    juce::String decibels (float v, int largeur)
    {
        auto t = juce::String (v, 1);
        if (t.length() > largeur)
            t = juce::String (juce::roundToInt (v));
        return t.paddedLeft (' ', largeur);
    }
} // namespace

juce::String tableau (const std::vector<Instance>& instances, double maintenantMs, int port, int largeur, bool unicode)
{
    const auto d = disposer (largeur);
    auto col = [unicode] (const juce::String& texte, int w) { return cellule (texte, w, unicode, true) + " "; };

    juce::String t;
    t << "corvelle-monitor  127.0.0.1:" << port << "  " << (int)instances.size()
      << (instances.size() == 1 ? " instance" : " instances") << "\n\n";

    t << col ("#", LARGEUR_RANG);
    if (d.id)
        t << col ("Id", LARGEUR_ID);
    t << col ("Track", d.piste);
    if (d.hote)
        t << col ("Host", LARGEUR_HOTE);
    for (const auto& f : FAITS)
        t << col (enTeteValeur (f, d.complets), largeurValeur (f, d.complets));
    t << col ("GR dB", LARGEUR_REDUCTION + 1 + d.barre);
    if (d.histoire > 0)
        t << col (d.histoire >= 12 ? "GR, last 30 s" : "GR 30 s", d.histoire);
    t << col ("In dB", LARGEUR_ENTREE + (d.barreEntree ? BARRE_ENTREE + 1 : 0));
    if (d.duree)
        t << col ("Time", LARGEUR_DUREE);
    t << "\n";

    int rang = 1;
    for (const auto& i : instances)
    {
        t << col (juce::String (rang++), LARGEUR_RANG);
        if (d.id)
            t << col (i.id.substring (0, LARGEUR_ID), LARGEUR_ID);
        t << col (i.piste, d.piste);
        if (d.hote)
            t << col (i.logiciel, LARGEUR_HOTE);
        for (size_t k = 0; k < FAITS.size(); ++k)
        {
            const auto& f = FAITS[k];
            // The instance's own text for this ID, wherever its list puts it.
            juce::String texte;
            for (const auto& p : i.parametres)
                if (p.id == f.id)
                    texte = p.texte;
            t << col (d.complets ? texte : compact (f, texte), largeurValeur (f, d.complets));
        }
        const auto gr = std::isfinite (i.reductionDb) ? juce::jlimit (0.0f, 99.9f, i.reductionDb) : 0.0f;
        const auto niveau = std::isfinite (i.entreeDb) ? juce::jlimit (-150.0f, 99.9f, i.entreeDb) : -150.0f;
        t << col (decibels (gr, LARGEUR_REDUCTION) + " " + barre (gr / 20.0, d.barre, unicode), LARGEUR_REDUCTION + 1 + d.barre);
        if (d.histoire > 0)
            t << col (histoire (i.historique, maintenantMs, d.histoire, unicode), d.histoire);
        t << col (decibels (niveau, LARGEUR_ENTREE) +
                      (d.barreEntree ? " " + barre ((niveau + 60.0) / 60.0, BARRE_ENTREE, unicode) : juce::String()),
                  LARGEUR_ENTREE + (d.barreEntree ? BARRE_ENTREE + 1 : 0));
        if (d.duree)
            t << col (duree (maintenantMs - i.debutMs), LARGEUR_DUREE);
        t << "\n";
    }
    return couper (t.trimEnd(), largeur, unicode);
}
} // namespace corvelle::moniteur
