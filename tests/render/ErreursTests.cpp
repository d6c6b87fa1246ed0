// Every way a render can fail: one line on stderr, a non-zero exit, and no
// output or temporary file left behind.

#include "Outils.h"
#include "support/Support.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::test
{
namespace
{
    // A state block as the processor writes it: magic, length, text, a zero byte.
    juce::MemoryBlock blocEtat (const std::string& texte, int longueur = -1)
    {
        // For "<CORVELLE/>", which has 11 characters, the block is 4 + 4 + 11 + 1 = 20 bytes. The
        // integers are written low byte first, as JUCE streams do.
        juce::MemoryOutputStream m;
        m.writeInt (0x21324356);
        // A negative length means the true size of the text, without its closing zero byte. Zero
        // counts as a forced value, which is how zero.state announces nothing although its text is
        // there.
        m.writeInt (longueur >= 0 ? longueur : (int)texte.size());
        m.write (texte.data(), texte.size());
        m.writeByte (0);
        return m.getMemoryBlock();
    }

    // One row of the failure table. The arguments are a function, not a list, because they hold
    // paths in a temporary folder that is created only after the table.
    struct CasErreur
    {
        const char* nom;
        std::function<std::vector<std::string> (const DossierTemporaire&)> arguments;
        const char* message; // a part of the one line on stderr
        // 1 is the common case. The rows that set 2 are refused for the form of the command line
        // itself; a well-formed --set with an unknown ID or an unreadable value still gives 1.
        int code = 1;
    };

    // Builds input, output, then options. The input is a name inside the folder, but a given
    // output is taken as it stands, so that a row can aim at /dev/full or another folder; an empty
    // one means out.wav in the folder.
    std::vector<std::string> rendu (const DossierTemporaire& d, const char* entree, std::vector<std::string> options = {},
                                    std::string sortie = {})
    {
        std::vector<std::string> a{chemin (d / entree), sortie.empty() ? chemin (d / "out.wav") : sortie};
        a.insert (a.end(), options.begin(), options.end());
        return a;
    }
} // namespace

// All rows share one folder and are compared with one listing of it taken before the first run, so
// a file left by one row also makes the later rows fail.
TEST (Rendu, chaqueErreurDonneUneLigneEtNeLaisseAucunFichier)
{
    // As root every folder is writable, except those of a kernel file system.
    const bool root = ::geteuid() == 0;

    const std::vector<CasErreur> cas{
        {"entrée absente", [] (auto& d) { return rendu (d, "absent.wav"); }, "does not exist"},
        {"entrée illisible", [] (auto& d) { return rendu (d, "bruit.wav"); },
         "is not a readable WAV, AIFF, FLAC or Ogg audio file"},
        {"entrée dossier", [] (auto& d) { return rendu (d, "sous-dossier"); }, "is a directory"},
        // A pipe (a FIFO without a writer, or `<(command)`) would be opened several times, and wait forever.
        {"entrée tube", [] (auto& d) { return rendu (d, "tube.wav"); }, "is not a regular file"},
        {"clé tube",
         [] (auto& d) {
             // The input is a good file here, so the refusal can only come from the key.
             return rendu (d, "in.wav", {"--sidechain", chemin (d / "tube.wav")});
         },
         "is not a regular file"},
        {"trois canaux", [] (auto& d) { return rendu (d, "trois.wav"); }, "has 3 channels; only mono and stereo"},
        {"option inconnue", [] (auto& d) { return rendu (d, "in.wav", {"--loud"}); }, "unknown option '--loud'", 2},
        {"option sans valeur", [] (auto& d) { return rendu (d, "in.wav", {"--block"}); }, "option --block needs a value", 2},
        {"bloc nul",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--block", "0"});
         },
         "--block must be between 1 and", 2},
        {"bits",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--bits", "20"});
         },
         "--bits must be 16, 24 or 32", 2},
        {"sortie manquante", [] (auto& d) { return std::vector<std::string>{chemin (d / "in.wav")}; }, "missing output file", 2},
        {"ID inconnu",
         [] (auto& d) {
             // The ID=VALUE form is right and only the ID is wrong, hence exit code 1; the next
             // row lacks the equals sign and gives 2.
             return rendu (d, "in.wav", {"--set", "knee=3"});
         },
         "unknown parameter ID 'knee'"},
        {"--set sans =",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--set", "threshold"});
         },
         "--set expects ID=VALUE", 2},
        {"valeur illisible",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--set", "threshold=loud"});
         },
         "unreadable value 'loud' for threshold"},
        {"nombre non fini",
         [] (auto& d) {
             // Common number parsers accept "inf", so this text needs a refusal of its own.
             return rendu (d, "in.wav", {"--set", "makeUp=inf"});
         },
         "unreadable value 'inf' for makeUp"},
        {"choix inconnu",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--set", "ratio=3:1"});
         },
         "unreadable value '3:1' for ratio: expected one of 2:1, 4:1, 10:1"},
        {"index fractionnaire",
         [] (auto& d) {
             // 1.5 falls between positions 1 and 2 and must be refused, not rounded to either.
             return rendu (d, "in.wav", {"--set", "attack=1.5"});
         },
         "unreadable value '1.5' for attack"},
        {"dossier de sortie absent", [] (auto& d) { return rendu (d, "in.wav", {}, chemin (d / "nulle-part/out.wav")); },
         "does not exist"},
        {"dossier de sortie protégé",
         [root] (auto& d) { return rendu (d, "in.wav", {}, root ? "/sys/corvelle-out.wav" : chemin (d / "protege/out.wav")); },
         "cannot be created in"},
        {"sortie dossier", [] (auto& d) { return rendu (d, "in.wav", {}, chemin (d / "sous-dossier")); }, "is a directory"},
        {"disque plein", [] (auto& d) { return rendu (d, "in.wav", {}, "/dev/full"); }, "No space left on device"},
        {"courbe impossible",
         [] (auto& d) {
             // The audio output path is valid and only the plot's folder is absent, so the folder
             // check also requires that no out.wav remains when the plot fails.
             return rendu (d, "in.wav", {"--gr-plot", chemin (d / "nulle-part/gr.png")});
         },
         "plot '"},
        {"extension inconnue", [] (auto& d) { return rendu (d, "in.wav", {}, chemin (d / "out.mp3")); },
         "supported: .wav (or none) and .flac", 2},
        {"FLAC en flottant",
         [] (auto& d) {
             // 32 is an accepted value of --bits; it is the pairing with a .flac output that is
             // refused.
             return rendu (d, "in.wav", {"--bits", "32"}, chemin (d / "out.flac"));
         },
         "FLAC output is integer only", 2},
        {"--format sans lot",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--format", "flac"});
         },
         "it needs --out-dir", 2},
        {"courbe dans un lot",
         [] (auto& d) {
             // Written out by hand because rendu always adds an output file, which a batch
             // replaces with --out-dir.
             return std::vector<std::string>{chemin (d / "in.wav"), "--out-dir", chemin (d.dossier), "--gr-plot",
                                             chemin (d / "gr.png")};
         },
         "cannot be used with --out-dir", 2},
        {"-j nul",
         [] (auto& d) {
             return rendu (d, "in.wav", {"-j", "0"});
         },
         "-j must be between 1 and", 2},
        {"sortie égale à l'entrée", [] (auto& d) { return rendu (d, "in.wav", {}, chemin (d / "in.wav")); },
         "is the same file as input"},
        {"fréquence absurde", [] (auto& d) { return rendu (d, "rapide.wav"); }, "the highest supported is 768000 Hz"},
        {"état absent",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "absent.state")});
         },
         "does not exist"},
        {"état aléatoire",
         [] (auto& d) {
             // The noise file serves twice, as an undecodable input and as a state with a wrong
             // start.
             return rendu (d, "in.wav", {"--state", chemin (d / "bruit.wav")});
         },
         "is corrupt: it does not start with the state block's magic number"},
        {"état court",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "court.state")});
         },
         "is corrupt: it is too short"},
        {"état longueur nulle",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "zero.state")});
         },
         "is corrupt: its length field is zero"},
        {"état pas XML",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "pasxml.state")});
         },
         "is corrupt: its content is not XML"},
        {"état d'un autre",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "autre.state")});
         },
         "is corrupt: its root element is <AUTRE>"},
        {"état hostile : entité récursive",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "entite.state")});
         },
         "is corrupt: its content is not XML the plug-in accepts (a document type declaration)"},
        {"état hostile : instruction suivie de texte",
         [] (auto& d) {
             return rendu (d, "in.wav", {"--state", chemin (d / "instruction.state")});
         },
         "is corrupt: its content is not XML the plug-in accepts (a processing instruction)"},
    };

    DossierTemporaire d;
    ecrireWav (d / "in.wav", sinus (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    ecrireWav (d / "trois.wav", sinus (3, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    ecrireWav (d / "rapide.wav", sinus (1, 4800, 48000.0, 440.0, 0.5f), 358.0e6);
    // The fixed seed gives the same bytes at every run, so whether they resemble a header is not
    // left to chance.
    juce::Random hasard (7);
    juce::MemoryBlock octets (4096);
    hasard.fillBitsRandomly (octets.getData(), octets.getSize());
    (d / "bruit.wav").replaceWithData (octets.getData(), octets.getSize());
    (d / "sous-dossier").createDirectory();
    // Without the pipe its rows would meet an absent file instead, so the test stops here if it
    // cannot be made.
    ASSERT_EQ (::mkfifo (chemin (d / "tube.wav").c_str(), 0600), 0);
    const auto etat = [&] (const char* nom, const juce::MemoryBlock& b) { (d / nom).replaceWithData (b.getData(), b.getSize()); };
    juce::MemoryBlock court = blocEtat ("<CORVELLE/>");
    // Keeps the first 8 of 20 bytes: the magic number and a length of 11, with no text behind
    // them.
    court.setSize (8);
    etat ("court.state", court);
    etat ("zero.state", blocEtat ("<CORVELLE/>", 0));
    etat ("pasxml.state", blocEtat ("CORVELLE value=\"1\">"));
    // Sound XML with a parameter ID the program knows, so that only the root element can be at
    // fault.
    etat ("autre.state", blocEtat ("<AUTRE><PARAM id=\"threshold\" value=\"0\"/></AUTRE>"));
    // The entity refers to itself, so expanding it would never end; the expected message shows a
    // refusal at the document type declaration.
    etat ("entite.state", blocEtat ("<!DOCTYPE CORVELLE [<!ENTITY a \"&&a;\">]><CORVELLE>&a;</CORVELLE>"));
    etat ("instruction.state", blocEtat ("<CORVELLE><?p?>t</CORVELLE>"));
    // Permissions do not stop root, so the read-only folder is made only for other users; root's
    // row aims at /sys.
    if (! root)
    {
        (d / "protege").createDirectory();
        (d / "protege").setReadOnly (true);
    }
    // Must follow the last fixture, or the fixtures themselves would count as files left behind.
    const auto avant = d.contenu();

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto r = executer (RENDER, c.arguments (d));
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.sortie.empty()) << r.sortie;
        // Has to stop the test: on an empty string find gives npos and size() - 1 wraps round to
        // the same value, so the next check would pass.
        ASSERT_FALSE (r.erreurs.empty());
        // The first newline must be the last character, which rules out both a second line and an
        // unfinished one.
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << "more than one line: " << r.erreurs;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ (r.erreurs.rfind ("corvelle-render: ", 0), 0u) << r.erreurs;
        EXPECT_NE (r.erreurs.find (c.message), std::string::npos) << r.erreurs;
        EXPECT_EQ (d.contenu(), avant) << "a file was left behind";
    }
    // This path lies outside the temporary folder, where the listing cannot see it.
    EXPECT_FALSE (juce::File ("/sys/corvelle-out.wav").exists());
    // Run as root, a clean-up that deletes the failed output would remove the device itself.
    EXPECT_TRUE (juce::File ("/dev/full").exists());
}

// The state is refused while an output file already exists. Its content is plain text, so any
// overwriting would show.
TEST (Rendu, unRenduEchoueLaisseLaSortieExistanteIntacte)
{
    DossierTemporaire d;
    ecrireWav (d / "in.wav", sinus (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    (d / "out.wav").replaceWithText ("previous render");
    (d / "faux.state").replaceWithText ("not a state");

    const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--state", chemin (d / "faux.state")});
    EXPECT_NE (r.code, 0);
    EXPECT_EQ ((d / "out.wav").loadFileAsString(), "previous render");
    // The exact list of names also catches a temporary file left beside the output.
    EXPECT_EQ (d.contenu(), (std::vector<std::string>{"faux.state", "in.wav", "out.wav"}));
}
} // namespace corvelle::test
