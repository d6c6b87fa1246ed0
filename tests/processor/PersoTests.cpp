// The user's own presets: files in a folder that is outside input. Names are
// cleaned for the file system, a saved preset gives back its values, and a
// hostile folder (a FIFO, a huge file, a directory or a link named like a
// preset, a file that is no state) moves nothing and blocks nothing.
#include "support/Support.h"

#include "processor/Appliquer.h"
#include "processor/Perso.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace corvelle::test;
namespace perso = corvelle::perso;

namespace
{
struct DossierTemporaire
{
    juce::File d = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-perso", "");
    ~DossierTemporaire() { d.deleteRecursively(); }
};

juce::MemoryBlock etatDe (CorvelleProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

std::vector<juce::String> noms (const juce::File& d)
{
    std::vector<juce::String> n;
    for (const auto& e : perso::lister (d))
        n.push_back (e.nom);
    return n;
}
} // namespace

TEST (Perso, NomsPropresPourLeSystemeDeFichiers)
{
    const std::pair<const char*, const char*> cas[] = {
        {"Ma batterie", "Ma batterie"},
        {"../../etc/passwd", "etcpasswd"},
        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"  .cache", "cache"},
        {"x\ny\tz\x7f", "xyz"},
        {"Été 2026 – doux", "Été 2026 – doux"},
        {"fin  ", "fin"},
        {"...", ""},
        {"", ""},
        {"/", ""},
    };
    for (const auto& [nom, attendu] : cas)
        EXPECT_EQ (perso::nomPropre (juce::String::fromUTF8 (nom)), juce::String::fromUTF8 (attendu)) << nom;
    EXPECT_EQ (perso::nomPropre (juce::String::repeatedString ("a", 300)), juce::String::repeatedString ("a", 64));
}

TEST (Perso, EnregistrerRelireRemplacerSupprimer)
{
    DossierTemporaire t;
    const auto dossier = t.d.getChildFile ("Corvelle/Presets"); // created by the first save
    auto p = processeurPret();
    p->setCurrentProgram (3);
    regler (*p, "mix", 63.0f);
    juce::String erreur;
    const auto f = perso::enregistrer (dossier, "Ma colle/2", etatDe (*p), erreur);
    ASSERT_TRUE (f.has_value()) << erreur;
    EXPECT_EQ (f->getFileName(), "Ma colle2.preset");
    EXPECT_EQ (noms (dossier), std::vector<juce::String>{"Ma colle2"});

    auto q = processeurPret();
    EXPECT_EQ (perso::appliquer (q->parametres, perso::trouver (dossier, "ma COLLE2")->fichier), "");
    EXPECT_EQ (valeursDe (*q), valeursDe (*p));

    // The same name in another case replaces the preset, under its own file name.
    regler (*p, "mix", 20.0f);
    ASSERT_TRUE (perso::enregistrer (dossier, "MA COLLE2", etatDe (*p), erreur).has_value()) << erreur;
    EXPECT_EQ (noms (dossier), std::vector<juce::String>{"Ma colle2"});
    const auto lu = perso::lire (dossier.getChildFile ("Ma colle2.preset"));
    ASSERT_TRUE (lu.valeurs.has_value()) << lu.erreur;
    EXPECT_EQ (lu.valeurs->at (5), 20.0f);

    EXPECT_FALSE (perso::enregistrer (dossier, "../", etatDe (*p), erreur).has_value());
    EXPECT_FALSE (erreur.isEmpty());
    EXPECT_TRUE (perso::supprimer (dossier, "ma colle2"));
    EXPECT_TRUE (noms (dossier).empty());
    EXPECT_FALSE (perso::supprimer (dossier, "ma colle2"));
    EXPECT_TRUE (noms (t.d.getChildFile ("absent")).empty());
}

TEST (Perso, DossierHostileNeChangeRienNeBloqueRien)
{
    DossierTemporaire t;
    const auto& d = t.d;
    ASSERT_TRUE (d.createDirectory());
    auto source = processeurPret();
    source->setCurrentProgram (2);
    juce::String erreur;
    ASSERT_TRUE (perso::enregistrer (d, "Bon", etatDe (*source), erreur).has_value()) << erreur;

    ASSERT_EQ (::mkfifo (d.getChildFile ("fifo.preset").getFullPathName().toRawUTF8(), 0600), 0);
    {
        // 200 MB that take no room: a file far past the bound.
        juce::FileOutputStream gros (d.getChildFile ("gros.preset"));
        ASSERT_TRUE (gros.openedOk());
        ASSERT_TRUE (gros.setPosition (200 << 20));
        gros.writeByte (1);
    }
    ASSERT_TRUE (d.getChildFile ("dossier.preset").createDirectory());
    ASSERT_TRUE (d.getChildFile ("bruit.preset").replaceWithText ("VC2! pas un etat"));
    ASSERT_TRUE (d.getChildFile ("Bon.preset").createSymbolicLink (d.getChildFile ("lien.preset"), true));
    ASSERT_TRUE (d.getChildFile ("autre.xml").replaceWithText ("<CORVELLE/>"));

    // Regular files alone are listed (not read: a bad one is refused when chosen).
    EXPECT_EQ (noms (d), (std::vector<juce::String>{"Bon", "bruit", "gros"}));

    auto p = processeurPret();
    regler (*p, "threshold", -3.3f);
    const auto avant = valeursDe (*p);
    for (const char* nom : {"fifo.preset", "gros.preset", "dossier.preset", "bruit.preset", "lien.preset", "absent.preset"})
    {
        SCOPED_TRACE (nom);
        EXPECT_FALSE (perso::appliquer (p->parametres, d.getChildFile (nom)).isEmpty());
        EXPECT_EQ (valeursDe (*p), avant);
    }
    // Saving over what is not a regular file is refused and leaves it there.
    EXPECT_FALSE (perso::enregistrer (d, "dossier", etatDe (*p), erreur).has_value());
    EXPECT_TRUE (d.getChildFile ("dossier.preset").isDirectory());
    EXPECT_FALSE (perso::supprimer (d, "dossier"));
    EXPECT_FALSE (perso::supprimer (d, "fifo"));
    EXPECT_TRUE (d.getChildFile ("fifo.preset").exists());

    // The good one still applies.
    EXPECT_EQ (perso::appliquer (p->parametres, perso::trouver (d, "bon")->fichier), "");
    EXPECT_EQ (valeursDe (*p), valeursDe (*source));
}
