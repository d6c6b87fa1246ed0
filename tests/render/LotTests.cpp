// Batches: every input rendered into --out-dir exactly as a single render of it
// would be, a bad file named with its reason without stopping the others, and
// no two outputs (or an output and an input) the same file.

#include "Outils.h"
#include "support/Support.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvelle::test
{

TEST (Lot, chaqueSortieEgaleUnRenduSeulEtUnMauvaisFichierNArretePasLesAutres)
{
    DossierTemporaire d;
    ecrireWav (d / "a.wav", bruit (2, 30000, 0.5f, 1), 48000.0);
    {
        juce::AiffAudioFormat aiff;
        ecrireAudio (aiff, d / "b.aiff", bruit (1, 20000, 0.4f, 2), 44100.0, 24);
    }
    ecrireWav (d / "c.wav", sinus (2, 25000, 48000.0, 300.0, 0.9f), 48000.0, 16);
    (d / "casse.wav").replaceWithText ("not audio at all");
    (d / "sorties").createDirectory();
    (d / "seuls").createDirectory();

    for (const bool flac : {false, true})
    {
        SCOPED_TRACE (flac ? "flac" : "wav");
        const std::string ext = flac ? ".flac" : ".wav";
        std::vector<std::string> a{chemin (d / "a.wav"),
                                   chemin (d / "casse.wav"),
                                   chemin (d / "b.aiff"),
                                   chemin (d / "c.wav"),
                                   "--out-dir",
                                   chemin (d / "sorties"),
                                   "-j",
                                   "2",
                                   "--json",
                                   "--set",
                                   "threshold=-25"};
        if (flac)
            a.insert (a.end(), {"--format", "flac"});
        const auto r = executer (RENDER, a);
        EXPECT_EQ (r.code, 1);

        // One JSON object per good file, one line each.
        juce::StringArray lignes;
        lignes.addLines (juce::String (r.sortie));
        lignes.removeEmptyStrings();
        EXPECT_EQ (lignes.size(), 3) << r.sortie;
        juce::StringArray entrees;
        for (const auto& l : lignes)
            entrees.add (juce::JSON::parse (l)["input"].toString());
        entrees.sort (false);
        EXPECT_EQ (entrees.joinIntoString (","), (d / "a.wav").getFullPathName() + "," + (d / "b.aiff").getFullPathName() + "," +
                                                     (d / "c.wav").getFullPathName());

        // The bad file is named, with its reason, on one line.
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_NE (r.erreurs.find ("failed: '" + chemin (d / "casse.wav") + "': input"), std::string::npos) << r.erreurs;
        EXPECT_NE (r.erreurs.find ("is not a readable WAV"), std::string::npos) << r.erreurs;

        for (const char* nom : {"a", "b", "c"})
        {
            SCOPED_TRACE (nom);
            const auto entree = juce::String (nom) + (juce::String (nom) == "b" ? ".aiff" : ".wav");
            const auto seul = d / ("seuls/" + std::string (nom) + ext).c_str();
            ASSERT_EQ (
                executer (RENDER, {chemin (d / entree.toRawUTF8()), chemin (seul), "--set", "threshold=-25", "--quiet"}).code, 0);
            const auto lot = d / ("sorties/" + std::string (nom) + ext).c_str();
            ASSERT_TRUE (lot.existsAsFile());
            if (flac) // FLAC frames carry no date; their decoded samples are compared
                EXPECT_TRUE (memesEchantillons (lireWav (lot).audio, lireWav (seul).audio));
            else
                EXPECT_EQ (octets (lot), octets (seul));
        }
        EXPECT_FALSE ((d / "sorties/casse.wav").exists());
    }
}

TEST (Lot, deuxEntreesDeMemeNomOuUneSortieSurUneEntreeSontRefusees)
{
    DossierTemporaire d;
    (d / "x").createDirectory();
    (d / "y").createDirectory();
    ecrireWav (d / "x/piste.wav", bruit (2, 4800, 0.5f, 1), 48000.0);
    ecrireWav (d / "y/piste.aiff", bruit (2, 4800, 0.5f, 3), 48000.0);
    const auto avant = octets (d / "x/piste.wav");

    const std::vector<std::pair<std::vector<std::string>, const char*>> cas{
        {{chemin (d / "x/piste.wav"), chemin (d / "y/piste.aiff"), "--out-dir", chemin (d.dossier)},
         "is the same file as output"},
        {{chemin (d / "x/piste.wav"), "--out-dir", chemin (d / "x")}, "is the same file as input"},
        {{chemin (d / "x/piste.wav"), "--out-dir", chemin (d / "absent")}, "does not exist"},
    };
    for (const auto& [arguments, message] : cas)
    {
        const auto r = executer (RENDER, arguments);
        EXPECT_EQ (r.code, 1);
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_NE (r.erreurs.find (message), std::string::npos) << r.erreurs;
    }
    EXPECT_EQ (octets (d / "x/piste.wav"), avant);
    EXPECT_FALSE ((d / "piste.wav").exists());
}
} // namespace corvelle::test

namespace corvelle::test
{
TEST (Lot, lesCheminsSontVerifiesEnTempsLineaire)
{
    // Every input checked against every output took minutes for thousands of
    // files. The last input lies in the output folder: its output is itself, so
    // the batch is refused after every path was checked, before any render.
    auto verifier = [] (int nbEntrees)
    {
        DossierTemporaire d;
        (d / "entrees").createDirectory();
        (d / "sorties").createDirectory();
        std::vector<std::string> a{"--out-dir", chemin (d / "sorties")};
        for (int i = 0; i < nbEntrees; ++i)
        {
            const auto f = d / ("entrees/" + std::to_string (i) + ".wav").c_str();
            f.create();
            a.push_back (chemin (f));
        }
        (d / "sorties/dernier.wav").create();
        a.push_back (chemin (d / "sorties/dernier.wav"));
        auto r = executer (RENDER, a);
        EXPECT_EQ (r.code, 1);
        EXPECT_NE (r.erreurs.find ("dernier.wav' is the same file as input"), std::string::npos) << r.erreurs;
        return r.secondesCpu;
    };
    // The least of two runs of each, so that a busy machine does not decide.
    const double peu = std::min (verifier (300), verifier (300));
    const double beaucoup = std::min (verifier (3000), verifier (3000));
    // Ten times the inputs: at most ten times the time when it is linear; by pairs it was over a hundred.
    EXPECT_LE (beaucoup, 25.0 * peu) << "300 inputs: " << peu << " s, 3000 inputs: " << beaucoup << " s";
}

TEST (Lot, unRenduTueParUnSignalDonneSaLigneJson)
{
    // A batch of one long file: its child is killed by SIGSEGV as it renders.
    DossierTemporaire d;
    ecrireWav (d / "long.wav", bruit (2, 48000 * 60, 0.3f, 4), 48000.0, 16);
    (d / "sorties").createDirectory();
    const auto programme = std::string (CORVELLE_BINARY_DIR) + "/" + RENDER;
    std::vector<std::string> args{programme, chemin (d / "long.wav"), "--out-dir", chemin (d / "sorties"), "--json"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto sortie = chemin (d / "stdout"), erreurs = chemin (d / "stderr");
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t lot = 0;
    ASSERT_EQ (posix_spawn (&lot, programme.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    // The batch's child, found by its parent's process id.
    pid_t enfant = 0;
    for (int essai = 0; essai < 2000 && enfant == 0; ++essai)
    {
        for (const auto& f : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = f.getChildFile ("stat").loadFileAsString();
            const auto apres = stat.fromLastOccurrenceOf (")", false, false).trim(); // "S PPID ..."
            if (apres.fromFirstOccurrenceOf (" ", false, false).getIntValue() == lot)
                enfant = f.getFileName().getIntValue();
        }
        if (enfant == 0)
            ::usleep (5000);
    }
    ASSERT_NE (enfant, 0);
    ::kill (enfant, SIGSEGV);
    int statut = 0;
    while (::waitpid (lot, &statut, 0) < 0 && errno == EINTR)
    {
    }
    EXPECT_TRUE (WIFEXITED (statut) && WEXITSTATUS (statut) == 1);

    const auto texte = (d / "stdout").loadFileAsString();
    juce::var ligne;
    ASSERT_TRUE (juce::JSON::parse (texte, ligne).wasOk()) << texte;
    EXPECT_EQ (ligne["input"].toString(), (d / "long.wav").getFullPathName());
    EXPECT_EQ (ligne["output"].toString(), (d / "sorties/long.wav").getFullPathName());
    EXPECT_EQ ((int)ligne["signal"], SIGSEGV);
    EXPECT_EQ (ligne["failed"].toString(), "killed by signal 11 (SIGSEGV, Segmentation fault)");
    EXPECT_EQ ((d / "stderr").loadFileAsString().toStdString(),
               "corvelle-render: failed: '" + chemin (d / "long.wav") + "': killed by signal 11 (SIGSEGV, Segmentation fault)\n");
    EXPECT_FALSE ((d / "sorties/long.wav").exists());
}
} // namespace corvelle::test
