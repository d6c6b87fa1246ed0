// The header's preset bar and A/B pair: the arrows step through the factory
// presets then the user's and move the knobs, the menu lists them in that
// order, saving and deleting a user's preset, and A/B switching and copying.

#include "Essai.h"

#include "processor/Appliquer.h"
#include "processor/Perso.h"

#include <cstdlib>

using corvelle::utf8;
using Case = corvelle::ComparaisonAB::Case;

namespace
{
// A home folder of its own, so that the user's presets are the test's.
struct Maison
{
    juce::File d = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-ui", "");
    std::string avant = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    Maison()
    {
        d.createDirectory();
        setenv ("HOME", d.getFullPathName().toRawUTF8(), 1);
    }
    ~Maison()
    {
        setenv ("HOME", avant.c_str(), 1);
        d.deleteRecursively();
    }
    juce::File presets() const { return d.getChildFile (".config/Corvelle/Presets"); }
};

// The window on a processor whose user presets are in the test's home folder.
struct Essai
{
    Maison maison;
    corvelle::test::Fenetre f;
    BarrePresets& barre = f.essai.barrePresets();
    PaireAB& ab = f.essai.paireAB();
    CorvelleProcessor& p = *f.processeur;
};

// Writes one of the user's presets holding `v`, as the window saves one.
void ecrirePreset (const juce::File& dossier, const juce::String& nom, const corvelle::Valeurs& v)
{
    auto autre = corvelle::test::processeurPret();
    corvelle::appliquerValeurs (autre->parametres, v);
    juce::MemoryBlock etat;
    autre->getStateInformation (etat);
    juce::String erreur;
    ASSERT_TRUE (corvelle::perso::enregistrer (dossier, nom, etat, erreur).has_value()) << erreur;
}

corvelle::Valeurs reglage (float seuil, float ratioIndex, float gain)
{
    auto v = corvelle::preregles()[0].valeurs;
    v[corvelle::indexFait ("threshold")] = seuil;
    v[corvelle::indexFait ("ratio")] = ratioIndex;
    v[corvelle::indexFait ("makeUp")] = gain;
    return v;
}

void cliquer (Touche& t)
{
    const juce::Point<float> ici (t.getWidth() / 2.0f, t.getHeight() / 2.0f);
    t.mouseDown (corvelle::test::souris (t, ici, ici));
    t.mouseUp (corvelle::test::souris (t, ici, ici));
}

// What the knobs show, in the order of FAITS (a choice's entry index).
corvelle::Valeurs boutons (const EssaiEditeur& e)
{
    corvelle::Valeurs v{};
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
        v[i] = (float)e.bouton (corvelle::FAITS[i].id).curseur.getValue();
    return v;
}

// Counts the program changes the host is told of.
struct Hote : juce::AudioProcessorListener
{
    int programmes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        programmes += d.programChanged ? 1 : 0;
    }
};

const juce::String nomUsine (int i)
{
    return juce::String::fromUTF8 (corvelle::preregles()[(size_t)i].nom);
}
} // namespace

TEST (BarrePresets, LesFlechesDeplacentLeProgrammeEtLesBoutons)
{
    Essai t;
    const auto mien = reglage (-24.0f, 2.0f, 7.0f);
    ecrirePreset (t.maison.presets(), "Mon bus", mien);
    Hote hote;
    t.p.addListener (&hote);

    const int n = corvelle::Programmes::nombre();
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (0));

    // Each click, the name shown, the program and the knobs' values after it:
    // forward from the first, then back across the start onto the user's
    // preset (the list's end), then forward across the end back to the start.
    const struct
    {
        Touche* touche;
        juce::String nom;
        int programme;
        corvelle::Valeurs valeurs;
    } pas[] = {
        {&t.barre.suivant, nomUsine (1), 1, corvelle::preregles()[1].valeurs},
        {&t.barre.suivant, nomUsine (2), 2, corvelle::preregles()[2].valeurs},
        {&t.barre.precedent, nomUsine (1), 1, corvelle::preregles()[1].valeurs},
        {&t.barre.precedent, nomUsine (0), 0, corvelle::preregles()[0].valeurs},
        {&t.barre.precedent, "Mon bus", 0, mien},
        {&t.barre.precedent, nomUsine (n - 1), n - 1, corvelle::preregles()[(size_t)n - 1].valeurs},
        {&t.barre.suivant, "Mon bus", n - 1, mien},
        {&t.barre.suivant, nomUsine (0), 0, corvelle::preregles()[0].valeurs},
    };
    int programmesAnnonces = 0;
    for (const auto& c : pas)
    {
        SCOPED_TRACE (c.nom);
        cliquer (*c.touche);
        EXPECT_EQ (t.barre.texteAffiche(), c.nom);
        EXPECT_EQ (t.p.getCurrentProgram(), c.programme);
        EXPECT_EQ (boutons (t.f.essai), c.valeurs);
        EXPECT_EQ (corvelle::lireValeurs (t.p.parametres), c.valeurs);
        // A factory preset is a program change the host is told of; a user's is not one.
        programmesAnnonces += c.nom == "Mon bus" ? 0 : 1;
        EXPECT_EQ (hote.programmes, programmesAnnonces);
    }
    t.p.removeListener (&hote);
}

TEST (BarrePresets, LeNomSuitLHoteEtLesBoutons)
{
    Essai t;
    // A program the host chooses is shown at the next tick.
    t.p.setCurrentProgram (5);
    t.f.essai.tic (juce::Time::getMillisecondCounterHiRes());
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (5));

    // A knob moved from the preset marks the name; moved back, the mark goes.
    const float avant = t.p.parametres.getRawParameterValue ("threshold")->load();
    corvelle::test::regler (t.p, "threshold", avant - 3.0f);
    t.barre.suivre();
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (5) + " *");
    corvelle::test::regler (t.p, "threshold", avant);
    t.barre.suivre();
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (5));

    // The name outlives the window: a new one shows it too.
    t.f.editeur.reset();
    std::unique_ptr<juce::AudioProcessorEditor> autre (t.p.createEditor());
    EXPECT_EQ (EssaiEditeur{*static_cast<CorvelleEditor*> (autre.get())}.barrePresets().texteAffiche(), nomUsine (5));
}

TEST (BarrePresets, LeMenuListeLUsinePuisLesPresetsDeLUtilisateur)
{
    Essai t;
    ecrirePreset (t.maison.presets(), "zz basse", reglage (-20.0f, 1.0f, 2.0f));
    ecrirePreset (t.maison.presets(), "Aa voix", reglage (-12.0f, 2.0f, 1.0f));

    auto articles = [&]
    {
        std::vector<std::tuple<juce::String, int, bool, bool, bool>> l; // text, ID, header, enabled, ticked
        const auto menu = t.barre.menu();
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        {
            const auto& a = i.getItem();
            if (! a.isSeparator)
                l.emplace_back (a.text, a.itemID, a.isSectionHeader, a.isEnabled, a.isTicked);
        }
        return l;
    };

    const int n = corvelle::Programmes::nombre();
    auto l = articles();
    ASSERT_EQ ((int)l.size(), 1 + n + 1 + 2 + 2);
    EXPECT_EQ (l[0], std::make_tuple (utf8 ("Pr\xc3\xa9r\xc3\xa9glages d'usine"), 0, true, true, false));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (l[(size_t)i + 1], std::make_tuple (nomUsine (i), i + 1, false, true, i == 0)) << i;
    EXPECT_EQ (l[(size_t)n + 1], std::make_tuple (utf8 ("Mes pr\xc3\xa9r\xc3\xa9glages"), 0, true, true, false));
    EXPECT_EQ (l[(size_t)n + 2], std::make_tuple (juce::String ("Aa voix"), (int)BarrePresets::PERSO, false, true, false));
    EXPECT_EQ (l[(size_t)n + 3], std::make_tuple (juce::String ("zz basse"), BarrePresets::PERSO + 1, false, true, false));
    EXPECT_EQ (l[(size_t)n + 4],
               std::make_tuple (utf8 ("Enregistrer sous\xe2\x80\xa6"), (int)BarrePresets::ENREGISTRER, false, true, false));
    // "Delete" only for a user's preset.
    EXPECT_EQ (l[(size_t)n + 5], std::make_tuple (juce::String ("Supprimer"), (int)BarrePresets::SUPPRIMER, false, false, false));

    // A user's preset chosen from the menu: its values, its name, ticked, deletable.
    t.barre.choisir (BarrePresets::PERSO + 1);
    EXPECT_EQ (t.barre.texteAffiche(), "zz basse");
    EXPECT_EQ (corvelle::lireValeurs (t.p.parametres), reglage (-20.0f, 1.0f, 2.0f));
    l = articles();
    EXPECT_FALSE (std::get<4> (l[1]));
    EXPECT_TRUE (std::get<4> (l[(size_t)n + 3]));
    EXPECT_EQ (l[(size_t)n + 5],
               std::make_tuple (utf8 ("Supprimer \xc2\xab zz basse \xc2\xbb"), (int)BarrePresets::SUPPRIMER, false, true, false));

    // A factory preset from the menu is its program.
    t.barre.choisir (4);
    EXPECT_EQ (t.p.getCurrentProgram(), 3);
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (3));

    // With none of the user's, the menu says so and offers none.
    Essai vide;
    const auto m = [&]
    {
        std::vector<juce::String> textes;
        const auto menu = vide.barre.menu();
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            if (i.getItem().itemID >= BarrePresets::PERSO)
                textes.push_back (i.getItem().text);
        return textes;
    }();
    EXPECT_TRUE (m.empty());
}

TEST (BarrePresets, EnregistrerSousPuisSupprimer)
{
    Essai t;
    corvelle::test::regler (t.p, "threshold", -27.0f);
    const auto valeurs = corvelle::lireValeurs (t.p.parametres);

    // "Save as" from the menu opens the name in place of the window's text.
    t.barre.choisir (BarrePresets::ENREGISTRER);
    EXPECT_TRUE (t.barre.saisieOuverte());
    t.barre.validerSaisie ("Ma batterie");
    EXPECT_FALSE (t.barre.saisieOuverte());
    const auto fichier = t.maison.presets().getChildFile ("Ma batterie.preset");
    ASSERT_TRUE (fichier.existsAsFile());
    EXPECT_EQ (t.barre.texteAffiche(), "Ma batterie");
    const auto lu = corvelle::perso::lire (fichier);
    ASSERT_TRUE (lu.valeurs.has_value()) << lu.erreur;
    EXPECT_EQ (*lu.valeurs, valeurs);

    // A name that climbs out of the folder stays in it, cleaned; one with
    // nothing usable is refused and writes nothing.
    EXPECT_EQ (t.barre.selection.enregistrer ("../../dehors"), juce::String());
    EXPECT_TRUE (t.maison.presets().getChildFile ("dehors.preset").existsAsFile());
    EXPECT_FALSE (t.maison.d.getChildFile ("dehors.preset").exists());
    EXPECT_NE (t.barre.selection.enregistrer ("/?*"), juce::String());
    EXPECT_EQ (t.barre.selection.liste().size(), (size_t)corvelle::Programmes::nombre() + 2);

    // Deleting the current user's preset removes its file only; the knobs stay
    // and the program's name comes back, marked as moved from it.
    t.barre.choisir (BarrePresets::PERSO + 1); // "Ma batterie", after "dehors"
    ASSERT_EQ (t.barre.texteAffiche(), "Ma batterie");
    EXPECT_TRUE (t.barre.selection.supprimerCourant());
    t.barre.suivre();
    EXPECT_FALSE (fichier.exists());
    EXPECT_TRUE (t.maison.presets().getChildFile ("dehors.preset").existsAsFile());
    EXPECT_EQ (corvelle::lireValeurs (t.p.parametres), valeurs);
    EXPECT_EQ (t.barre.texteAffiche(), nomUsine (0) + " *");
    // A factory preset is never deleted.
    EXPECT_FALSE (t.barre.selection.supprimerCourant());
}

TEST (BarrePresets, ABBasculeEtCopie)
{
    Essai t;
    auto seuil = [&] { return (float)t.f.essai.bouton ("threshold").curseur.getValue(); };

    // Each step: what is done, then the slot lit, the threshold the knob shows
    // and the name shown. The copy key always reads from the lit slot to the other.
    enum Geste
    {
        reglerA20,
        cliquerB,
        presetParole,
        cliquerA,
        copier,
    };
    const auto parole = nomUsine (10);
    const float seuilParole = corvelle::preregles()[10].valeurs[0];
    const struct
    {
        Geste geste;
        Case lit;
        float seuil;
        juce::String nom;
    } pas[] = {
        {reglerA20, Case::a, -20.0f, nomUsine (0) + " *"},
        // B at first holds a copy of A, name and all.
        {cliquerB, Case::b, -20.0f, nomUsine (0) + " *"},
        {presetParole, Case::b, seuilParole, parole},
        {cliquerA, Case::a, -20.0f, nomUsine (0) + " *"},
        {cliquerB, Case::b, seuilParole, parole},
        // Copying B into A, then A shows B's settings and name.
        {copier, Case::b, seuilParole, parole},
        {cliquerA, Case::a, seuilParole, parole},
    };
    for (const auto& c : pas)
    {
        SCOPED_TRACE ((int)(&c - pas));
        switch (c.geste)
        {
            case reglerA20:
                corvelle::test::regler (t.p, "threshold", -20.0f);
                break;
            case cliquerB:
                cliquer (t.ab.b);
                break;
            case presetParole:
                t.barre.choisir (11);
                break;
            case cliquerA:
                cliquer (t.ab.a);
                break;
            case copier:
                cliquer (t.ab.copie);
                break;
        }
        t.barre.suivre();
        EXPECT_EQ (t.p.ab.courante(), c.lit);
        EXPECT_EQ (t.ab.a.estAllumee(), c.lit == Case::a);
        EXPECT_EQ (t.ab.b.estAllumee(), c.lit == Case::b);
        EXPECT_EQ (t.ab.copie.getLibelle(), utf8 (c.lit == Case::a ? "A\xe2\x86\x92"
                                                                     "B"
                                                                   : "B\xe2\x86\x92"
                                                                     "A"));
        EXPECT_FLOAT_EQ (seuil(), c.seuil);
        EXPECT_EQ (t.barre.texteAffiche(), c.nom);
    }
}
