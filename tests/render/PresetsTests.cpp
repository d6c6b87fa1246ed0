// corvelle-render --preset and --list-presets: a factory preset by its
// identifier or its name, or one of the user's; --state, then --preset, then
// the --set values, whatever their order on the command line; a preset that
// is not there, or a user's file that is refused, stops the render with one
// line and no output.

#include "Outils.h"
#include "support/Support.h"

#include "processor/Preregles.h"

#include <cstdlib>
#include <sys/stat.h>

namespace corvelle::test
{
namespace
{
    // A home folder of its own for the tools this test runs (their presets
    // under .config/Corvelle/Presets).
    struct ConfigurationTemporaire
    {
        DossierTemporaire d;
        juce::File presets = d.dossier.getChildFile (".config/Corvelle/Presets");
        // Members are initialised in the order declared: the folder, the path built from it, then
        // the old HOME, read before the constructor's body replaces it.
        std::string maison = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        ConfigurationTemporaire()
        {
            setenv ("HOME", chemin (d.dossier).c_str(), 1);
            presets.createDirectory();
        }
        // The destructor's body runs before the members are destroyed, so HOME no longer points at
        // the scratch folder when that folder is removed.
        ~ConfigurationTemporaire() { setenv ("HOME", maison.c_str(), 1); }
    };

    std::vector<float> valeursDe (const corvelle::Valeurs& v)
    {
        return {v.begin(), v.end()};
    }

    const corvelle::Valeurs& factory (const char* id)
    {
        // The result is dereferenced unchecked: id must be one that trouverPreregle finds.
        return corvelle::trouverPreregle (id)->valeurs;
    }

    // The seven values a render ran with, from the state it saved.
    std::vector<float> valeursDuRendu (const DossierTemporaire& d, std::vector<std::string> options, Execution& r)
    {
        std::vector<std::string> a{chemin (d / "in.wav"), chemin (d / "out.wav"), "--quiet", "--save-state",
                                   chemin (d / "apres.state")};
        // The case's options come after the fixed ones. in.wav must already be in the folder, and
        // the launch result goes back through r so that the caller can check the exit code as
        // well.
        a.insert (a.end(), options.begin(), options.end());
        r = executer (RENDER, a);
        const auto bloc = octets (d / "apres.state");
        // A fresh processor decodes the saved block, so the values compared are those the render
        // really used, not those read from its text output.
        auto p = processeurPret();
        p->setStateInformation (bloc.getData(), (int)bloc.getSize());
        return corvelle::test::valeursDe (*p);
    }
} // namespace

TEST (Presets, PresetPuisSetDansCetOrdre)
{
    ConfigurationTemporaire config;
    const auto& d = config.d;
    ecrireWav (d / "in.wav", sinus (2, 4800, 48000.0, 1000.0, 0.5f), 48000.0);

    // A state with other values, and a user preset.
    auto source = processeurPret();
    regler (*source, "threshold", -2.0f);
    regler (*source, "makeUp", 12.0f);
    juce::MemoryBlock etat;
    source->getStateInformation (etat);
    ASSERT_TRUE ((d / "autre.state").replaceWithData (etat.getData(), etat.getSize()));
    // autre.state is already written, so this change reaches only the user's preset: the two files
    // share threshold -2 and makeUp 12, and differ in mix.
    regler (*source, "mix", 21.0f);
    juce::MemoryBlock perso;
    source->getStateInformation (perso);
    ASSERT_TRUE (config.presets.getChildFile ("Ma colle.preset").replaceWithData (perso.getData(), perso.getSize()));

    // v is taken by value, so the factory preset itself stays as it was.
    auto avec = [] (corvelle::Valeurs v, size_t i, float x)
    {
        v[i] = x;
        return v;
    };
    struct Cas
    {
        const char* nom;
        std::vector<std::string> options;
        corvelle::Valeurs attendu;
    };
    // Names match whatever their case: "bus VOIX" finds voix-bus and "ma colle" finds Ma
    // colle.preset. Index 5 is mix, so parole with mix=50 differs from the factory values in that
    // place alone. In the last case -2, 12 and 21 are the threshold, makeUp and mix set above; the
    // other four are as processeurPret leaves them.
    const Cas cas[] = {
        {"identifiant", {"--preset", "batterie-colle"}, factory ("batterie-colle")},
        {"nom", {"--preset", "bus VOIX"}, factory ("voix-bus")},
        {"nom accentué", {"--preset=Batterie en parallèle"}, factory ("batterie-parallele")},
        {"puis --set", {"--preset", "parole", "--set", "mix=50"}, avec (factory ("parole"), 5, 50.0f)},
        {"--set écrit avant", {"--set", "mix=50", "--preset", "parole"}, avec (factory ("parole"), 5, 50.0f)},
        {"après --state", {"--preset", "master-colle", "--state", chemin (d / "autre.state")}, factory ("master-colle")},
        {"preset de l'utilisateur", {"--preset", "ma colle"}, corvelle::Valeurs{-2.0f, 1, 4, 4, 12.0f, 21.0f, 0}},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Execution r;
        // This call fills r, so it has to come before the check of the exit code.
        EXPECT_EQ (valeursDuRendu (d, c.options, r), valeursDe (c.attendu));
        EXPECT_EQ (r.code, 0) << r.erreurs;
    }
}

TEST (Presets, AbsentOuRefuseArreteLeRendu)
{
    ConfigurationTemporaire config;
    const auto& d = config.d;
    ecrireWav (d / "in.wav", sinus (2, 4800, 48000.0, 1000.0, 0.5f), 48000.0);
    // Opening a FIFO for reading blocks until something writes to it: a renderer that tried to
    // read this one would hang instead of reporting an absent preset.
    ASSERT_EQ (::mkfifo (config.presets.getChildFile ("fifo.preset").getFullPathName().toRawUTF8(), 0600), 0);
    // An ordinary file with the right extension is found by its name and refused for its content,
    // hence a message of its own, unlike the FIFO and the folder, which count as absent.
    ASSERT_TRUE (config.presets.getChildFile ("bruit.preset").replaceWithText ("VC2! rien"));
    ASSERT_TRUE (config.presets.getChildFile ("dossier.preset").createDirectory());

    const std::pair<const char*, const char*> cas[] = {
        {"inconnu", "no preset named 'inconnu'"},
        {"fifo", "no preset named 'fifo'"},
        {"dossier", "no preset named 'dossier'"},
        {"bruit", "the preset bruit.preset is not a saved state"},
    };
    for (const auto& [nom, message] : cas)
    {
        SCOPED_TRACE (nom);
        const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--preset", nom});
        EXPECT_NE (r.code, 0);
        EXPECT_NE (r.erreurs.find (message), std::string::npos) << r.erreurs;
        // Counting line feeds holds the message to exactly one line, which the search for its text
        // alone would not.
        EXPECT_EQ (std::count (r.erreurs.begin(), r.erreurs.end(), '\n'), 1) << r.erreurs;
        EXPECT_FALSE ((d / "out.wav").exists());
    }
}

TEST (Presets, ListeDesPresets)
{
    ConfigurationTemporaire config;
    // This content is not a saved state, yet the name must be listed: the listing may not depend
    // on the file being loadable.
    ASSERT_TRUE (config.presets.getChildFile ("Ma colle.preset").replaceWithText ("pas lu pour la liste"));
    const auto r = executer (RENDER, {"--list-presets"});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    for (const auto& p : corvelle::preregles())
    {
        EXPECT_NE (r.sortie.find (std::string ("  ") + p.id), std::string::npos) << p.id;
        EXPECT_NE (r.sortie.find (p.nom), std::string::npos) << p.nom;
    }
    EXPECT_NE (r.sortie.find ("-16.0 dB, 4:1, 10 ms, 0.1 s, +3.0 dB, 100 %, 60 Hz"), std::string::npos) << r.sortie;
    // The line feed right after the name checks that the extension is dropped and that no settings
    // follow a user's preset.
    EXPECT_NE (r.sortie.find ("  Ma colle\n"), std::string::npos) << r.sortie;

    const auto aide = executer (RENDER, {"--help"});
    EXPECT_NE (aide.sortie.find ("--preset NAME"), std::string::npos);
    EXPECT_NE (aide.sortie.find ("--list-presets"), std::string::npos);
}
} // namespace corvelle::test
