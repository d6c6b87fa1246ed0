// Batches: every input rendered into --out-dir exactly as a single render of it
// would be, a bad file named with its reason without stopping the others, and
// no two outputs (or an output and an input) the same file.

#include "Outils.h"
#include "support/Support.h"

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
