// Where and how corvelle-render writes: never over an input or over another
// output of the same run, FLAC or WAV by the output's name, and a pipe gets a
// WAV streamed with its sizes marked unknown.

#include "Outils.h"
#include "support/Support.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; the last test hands it to posix_spawn so that the
// tool runs with this process's environment.
extern char** environ;

namespace corvelle::test
{

// Each case points two roles of one run at the same file. The tool must refuse with code 1 and one
// line on stderr, leaving the folder as it was.
TEST (Sorties, aucuneSortieNeRemplaceUneEntreeNiUneAutreSortie)
{
    DossierTemporaire d;
    ecrireWav (d / "in.wav", sinus (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    (d / "sous").createDirectory();
    (d / "in.wav").createSymbolicLink (d / "lien.wav", true);
    // A hard link has a path of its own that resolves to nothing else, so only comparing the
    // files' identity reveals that it is the input. Without the link, dur.wav would be an ordinary
    // new output and its case would mean nothing.
    ASSERT_EQ (::link (chemin (d / "in.wav").c_str(), chemin (d / "dur.wav").c_str()), 0);
    juce::MemoryBlock etat;
    {
        auto p = processeurPret();
        p->getStateInformation (etat);
    }
    (d / "reglages").replaceWithData (etat.getData(), etat.getSize());
    const auto entree = chemin (d / "in.wav");
    const auto avant = octets (d / "in.wav");
    // Taken once every fixture is in place, so that any later difference comes from the tool.
    const auto contenu = d.contenu();

    // Arguments, then a fragment of the expected message. The first four reach the input by its
    // own name, a symbolic link, a hard link and a path through "..", which is appended as text so
    // that the tool receives it unresolved.
    const std::vector<std::pair<std::vector<std::string>, const char*>> cas{
        {{entree, entree}, "is the same file as input"},
        {{entree, chemin (d / "lien.wav")}, "is the same file as input"},
        {{entree, chemin (d / "dur.wav")}, "is the same file as input"},
        {{entree, chemin (d / "sous") + "/../in.wav"}, "is the same file as input"},
        {{entree, chemin (d / "out.wav"), "--gr-plot", chemin (d / "out.wav")}, "plot '"},
        {{entree, chemin (d / "out.wav"), "--save-state", chemin (d / "sous/../out.wav")}, "state file '"},
        {{entree, chemin (d / "out.wav"), "--gr-plot", entree}, "plot '"},
        {{entree, chemin (d / "reglages"), "--state", chemin (d / "reglages")}, "is the same file as state file"},
    };
    for (const auto& [arguments, message] : cas)
    {
        SCOPED_TRACE (arguments[1] + (arguments.size() > 2 ? " " + arguments[2] : std::string()));
        const auto r = executer (RENDER, arguments);
        EXPECT_EQ (r.code, 1);
        // The first newline is also the last character, hence a single line. Empty text would pass
        // too, as npos equals size_t 0 - 1, but the next check rejects it.
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_NE (r.erreurs.find (message), std::string::npos) << r.erreurs;
        EXPECT_EQ (octets (d / "in.wav"), avant);
        EXPECT_EQ (d.contenu(), contenu) << "a file was written";
    }

    // Updating a state file in place is allowed: it is read before anything is written.
    const auto r = executer (RENDER, {entree, chemin (d / "out.wav"), "--state", chemin (d / "reglages"), "--set",
                                      "threshold=-30", "--save-state", chemin (d / "reglages"), "--quiet"});
    EXPECT_EQ (r.code, 0) << r.erreurs;
    // The new threshold has to show in the saved state; equal bytes would mean that --save-state
    // wrote nothing new.
    EXPECT_NE (octets (d / "reglages"), etat);
}

// Each FLAC is decoded and compared with a WAV rendered from the same input at the same depth.
TEST (Sorties, formatParExtensionEtFlacEgalAuWav24Bits)
{
    constexpr double fe = 44100.0;
    DossierTemporaire d;
    auto entree = bruit (2, 30000, 0.5f, 4);
    ecrireWav (d / "in.wav", entree, fe);
    const auto in = chemin (d / "in.wav");

    // The upper-case extension shows that case does not matter, and the pair without --bits that
    // FLAC defaults to 24.
    for (const auto& [extension, bits] : std::vector<std::pair<std::string, std::string>>{{".flac", "24"}, {".FLAC", "16"}})
    {
        SCOPED_TRACE (extension + " " + bits);
        const auto flac = chemin (d / "out") + extension;
        std::vector<std::string> a{in, flac, "--json"};
        if (bits == "16")
            a.insert (a.end(), {"--bits", "16"});
        const auto r = executer (RENDER, a);
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto json = juce::JSON::parse (juce::String (r.sortie));
        EXPECT_EQ (json["format"].toString(), "FLAC");
        EXPECT_EQ ((int)json["bits"], std::stoi (bits));
        // Rendered again on each pass, because the reference must have the depth of the FLAC it is
        // compared with.
        ASSERT_EQ (executer (RENDER, {in, chemin (d / "ref.wav"), "--bits", bits, "--quiet"}).code, 0);
        const auto lu = lireWav (juce::File (flac));
        EXPECT_EQ (lu.bits, std::stoi (bits));
        // FLAC is lossless, so the samples must match exactly, with no tolerance.
        EXPECT_TRUE (memesEchantillons (lu.audio, lireWav (d / "ref.wav").audio));
        juce::File (flac).deleteFile();
    }

    // No extension and .wav give WAV; anything else is a usage error naming the supported ones.
    ASSERT_EQ (executer (RENDER, {in, chemin (d / "sans"), "--quiet"}).code, 0);
    EXPECT_EQ (juce::String (static_cast<const char*> (octets (d / "sans").getData()), 4), "RIFF");
    // "out.wav.tmp" shows that only the last extension counts. The 32-bit FLAC has a valid name
    // and is refused for its depth, which is why the expected message below depends on whether
    // there are options.
    for (const auto& [sortie, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"out.mp3", {}}, {"out.wav.tmp", {}}, {"out.flac", {"--bits", "32"}}})
    {
        SCOPED_TRACE (sortie);
        std::vector<std::string> a{in, chemin (d / sortie.c_str())};
        a.insert (a.end(), options.begin(), options.end());
        const auto r = executer (RENDER, a);
        EXPECT_EQ (r.code, 2);
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_NE (r.erreurs.find (options.empty() ? ".wav (or none) and .flac" : "--bits 16 or 24"), std::string::npos)
            << r.erreurs;
        // The refusal has to come before the output is created, or an empty file would stay
        // behind.
        EXPECT_FALSE ((d / sortie.c_str()).exists());
    }
}

// The same render goes to a file and to a named pipe, and the two are compared byte by byte beyond
// the size fields.
TEST (Sorties, unTubeRecoitUnWavEnFluxAuxTaillesInconnues)
{
    constexpr double fe = 48000.0;
    DossierTemporaire d;
    ecrireWav (d / "in.wav", bruit (2, 100000, 0.3f, 8), fe);
    ASSERT_EQ (executer (RENDER, {chemin (d / "in.wav"), chemin (d / "ref.wav"), "--bits", "24", "--quiet"}).code, 0);
    const auto tube = chemin (d / "tube");
    ASSERT_EQ (::mkfifo (tube.c_str(), 0600), 0);

    // The reader drains the pipe while the tool writes into it.
    juce::MemoryOutputStream recu;
    // Reading needs a thread of its own: 100000 stereo frames at 24 bits make 600000 bytes, more
    // than a pipe holds by default, so the tool would block on a write with nobody reading.
    std::thread lecteur (
        [&]
        {
            // Opening a FIFO for reading blocks until the tool opens it for writing.
            const int fd = ::open (tube.c_str(), O_RDONLY);
            char tampon[65536];
            // read returns 0 once the tool has closed its end, which ends the loop.
            for (ssize_t n; fd >= 0 && (n = ::read (fd, tampon, sizeof (tampon))) > 0;)
                recu.write (tampon, (size_t)n);
            if (fd >= 0)
                ::close (fd);
        });
    const auto r = executer (RENDER, {chemin (d / "in.wav"), tube, "--bits", "24", "--quiet"});
    // The join is the only synchronisation on the received bytes; they must not be read before it.
    lecteur.join();
    ASSERT_EQ (r.code, 0) << r.erreurs;

    const auto ref = octets (d / "ref.wav");
    const auto flux = recu.getMemoryBlock();
    ASSERT_EQ (flux.getSize(), ref.getSize());
    const auto* o = static_cast<const unsigned char*> (flux.getData());
    // Bytes 4 to 7 of a WAV, just after "RIFF", hold the size of the rest of the file.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (o + 4), 0xffffffffu);
    // Built with an explicit length, so that zero bytes do not end the search. If "data" is
    // absent, npos becomes -1 as an int and the next assertion fails.
    const auto data = (int)std::string (static_cast<const char*> (flux.getData()), flux.getSize()).find ("data");
    ASSERT_GT (data, 0);
    // The chunk's size follows its four-letter name, so the samples start 8 bytes after the place
    // found.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (o + data + 4), 0xffffffffu);
    // Apart from the sizes, the same bytes as the file render.
    EXPECT_EQ (std::memcmp (o + data + 8, static_cast<const char*> (ref.getData()) + data + 8, ref.getSize() - (size_t)data - 8),
               0);
}
} // namespace corvelle::test

namespace corvelle::test
{
// The tool is spawned by hand here, because the test must hold the reading end of its standard
// output and close it at a chosen moment.
TEST (Sorties, laSortieStandardEstUnFluxEtUnLecteurQuiFermeEstUneErreurClaire)
{
    DossierTemporaire d;
    ecrireWav (d / "in.wav", bruit (2, 100000, 0.3f, 9), 48000.0);
    ASSERT_EQ (executer (RENDER, {chemin (d / "in.wav"), chemin (d / "ref.wav"), "--quiet"}).code, 0);
    const auto ref = octets (d / "ref.wav");

    // OUT "-" (standard output) read whole; "-" and /dev/stdout read for their first 1000 bytes only.
    struct Cas
    {
        const char* sortie;
        size_t lus;
        std::string message;
    };
    // An empty message marks the run that must succeed; its limit is never reached, so the stream
    // is read to its end.
    const std::vector<Cas> cas{{"-", 1000, "corvelle-render: output closed by the reader\n"},
                               {"/dev/stdout", 1000, "corvelle-render: output '/dev/stdout' closed by the reader\n"},
                               {"-", std::numeric_limits<size_t>::max(), ""}};
    for (const auto& [nomSortie, lus, message] : cas)
    {
        SCOPED_TRACE (std::string (nomSortie) + ", " + std::to_string (lus));
        int tube[2];
        // Without O_CLOEXEC the tool would inherit the reading end as well, and closing it here
        // would not break the pipe: the tool would block on its own unread output. The copy that
        // dup2 makes on stdout does not carry the flag.
        ASSERT_EQ (::pipe2 (tube, O_CLOEXEC), 0);
        const auto programme = std::string (CORVELLE_BINARY_DIR) + "/" + RENDER;
        std::vector<std::string> args{programme, chemin (d / "in.wav"), nomSortie};
        std::vector<char*> argv;
        // These pointers lead into the strings of args, which must stay unchanged until the spawn.
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        // With stderr in a file, there is no second pipe to drain while reading the first.
        const auto erreurs = chemin (d / "stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, tube[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // SIGPIPE as a shell leaves it, even if this process ignores it.
        posix_spawnattr_t attributs;
        posix_spawnattr_init (&attributs);
        sigset_t defaut;
        sigemptyset (&defaut);
        sigaddset (&defaut, SIGPIPE);
        posix_spawnattr_setsigdefault (&attributs, &defaut);
        // The signal set takes effect only with this flag. An ignored SIGPIPE would otherwise be
        // inherited, and the test would not show that the tool copes with the default action,
        // which is to kill it.
        posix_spawnattr_setflags (&attributs, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, programme.c_str(), &actions, &attributs, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributs);
        ::close (tube[1]);

        std::string recu;
        char tampon[65536];
        // Each read is capped by what is still wanted, so a limit of 1000 gives at most 1000
        // bytes. End of stream can be seen only because this process has closed its own copy of
        // the writing end.
        for (ssize_t n; recu.size() < lus && (n = ::read (tube[0], tampon, std::min (sizeof (tampon), lus - recu.size()))) > 0;)
            recu.append (tampon, (size_t)n);
        ::close (tube[0]);
        int statut = 0;
        // A signal may interrupt the wait, which is then simply resumed.
        while (::waitpid (pid, &statut, 0) < 0 && errno == EINTR)
        {
        }
        // A tool killed by SIGPIPE fails here; it has to notice the failed write and exit by
        // itself.
        ASSERT_TRUE (WIFEXITED (statut)) << "killed by signal " << WTERMSIG (statut);
        const auto texte = (d / "stderr").loadFileAsString().toStdString();
        if (! message.empty())
        {
            EXPECT_EQ (WEXITSTATUS (statut), 1);
            EXPECT_EQ (texte, message);
            // Only the start of the stream was read, so there is nothing to compare with the
            // reference.
            continue;
        }
        EXPECT_EQ (WEXITSTATUS (statut), 0) << texte;
        // The summary went to stderr; the stream is the file's WAV with its sizes unknown.
        EXPECT_NE (texte.find ("Output           - (WAV"), std::string::npos) << texte;
        ASSERT_EQ (recu.size(), ref.getSize());
        const auto data = recu.find ("data");
        ASSERT_NE (data, std::string::npos);
        // Equal total sizes let the offset found in the stream serve for the reference too; what
        // precedes it is left out because the size fields differ.
        EXPECT_EQ (recu.substr (data + 8),
                   std::string (static_cast<const char*> (ref.getData()) + data + 8, ref.getSize() - data - 8));
    }
}
} // namespace corvelle::test
