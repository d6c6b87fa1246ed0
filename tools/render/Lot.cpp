/*
 * Renders a batch by running this same executable once per input, with up to `paralleles` children
 * at a time. executerLot first checks every path, then loops: it starts children while slots are
 * free, polls their pipes, reports those that ended and redraws the progress bar. A Tache carries
 * one child's pipes and collected text from lancer to its report. A child counts as ended once all
 * its pipes are closed, and only then is it waited for. Its output is held back until that moment,
 * so the texts of parallel renders never mix.
 */
#include "Lot.h"

#include "Chemins.h"
#include "Erreur.h"
#include "Noms.h"
#include "link/Json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; lancer passes it on so that children get our
// environment.
extern char** environ;

namespace corvelle::rendu
{
namespace
{
    // One input being rendered by a child process.
    struct Tache
    {
        juce::File entree;
        // Stays -1 when the child could not be started; there is then nothing to wait for.
        pid_t pid = -1;
        // -1 means closed or never opened. When all three are -1, executerLot reports the task.
        int fdSortie = -1, fdErreurs = -1, fdProgression = -1; // our ends of its pipes
        // The first two grow until the report; `progression` keeps only the line not yet complete.
        std::string sortie, erreurs, progression;
        double fraction = 0.0; // of its file, from its progress lines
    };

    using outils::octets;

    // The command line of a single render of one file with the batch's settings.
    // Names and texts go as the bytes they were given as.
    std::vector<std::string> argumentsEnfant (const Options& o, const juce::File& entree, const juce::File& sortie,
                                              bool progression, bool unSeulFil)
    {
        // Only the name the child sees as argv[0]; lancer chooses the program that runs.
        std::vector<std::string> a{"corvelle-render"};
        if (o.preset)
            a.insert (a.end(), {"--preset", octets (*o.preset)});
        for (const auto& r : o.reglages)
            a.insert (a.end(), {"--set", octets (r)});
        if (o.etat)
            a.insert (a.end(), {"--state", octets (*o.etat)});
        a.insert (a.end(), {"--block", std::to_string (o.bloc)});
        if (o.bitsDonnes)
            a.insert (a.end(), {"--bits", std::to_string (o.bits)});
        if (o.autoReglage)
            a.push_back ("--auto");
        if (o.cle)
            a.insert (a.end(), {"--sidechain", octets (*o.cle)});
        if (o.piste)
            a.insert (a.end(), {"--track", octets (*o.piste)});
        if (o.json)
            a.push_back ("--json");
        if (o.silencieux)
            a.push_back ("--quiet");
        // 3 is the descriptor onto which lancer duplicates the progress pipe; the two must agree.
        if (progression)
            a.insert (a.end(), {"--progress-fd", "3"});
        // Set when at least two renders can run at once. With one file and eight slots, min(1, 8)
        // is 1 and the child keeps its threads.
        if (unSeulFil)
            a.push_back ("--single-thread");
        // By the usual convention "--" ends the options, so a file whose name starts with a dash
        // is still taken as a file.
        a.insert (a.end(), {"--", octets (entree), octets (sortie)});
        return a;
    }

    // Starts one child and leaves the read ends of its pipes in `t`. A failure to create a pipe
    // throws and stops the batch; a failure to start the child is recorded in `t` and goes through
    // the same report as a failed render.
    void lancer (Tache& t, const std::vector<std::string>& arguments, bool progression)
    {
        // Without progress, `avance` stays at -1 and the task simply has no third pipe.
        int sortie[2], erreurs[2], avance[2] = {-1, -1};
        // Close-on-exec keeps a child from inheriting our ends of the pipes of children started
        // before it. The duplicates made below do not carry the flag, so the child keeps just
        // those.
        if (::pipe2 (sortie, O_CLOEXEC) != 0 || ::pipe2 (erreurs, O_CLOEXEC) != 0 ||
            (progression && ::pipe2 (avance, O_CLOEXEC) != 0))
            throw outils::Erreur (std::string ("cannot create a pipe: ") + std::strerror (errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Children must not consume, or wait on, the batch's own standard input.
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, sortie[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, erreurs[1], STDERR_FILENO);
        if (progression)
            posix_spawn_file_actions_adddup2 (&actions, avance[1], 3);
        std::vector<char*> argv;
        // posix_spawn takes non-const char pointers. They point into this copy, which must stay
        // unchanged until the call returns.
        std::vector<std::string> copie = arguments;
        for (auto& a : copie)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        // On Linux this link names the running executable, so the child is the same program
        // whatever PATH or the current folder says.
        const int resultat = posix_spawn (&t.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        // Our copies of the write ends are closed next, whether or not the start succeeded: while
        // we held one, read would never report the end of the pipe and the task would never
        // finish.
        posix_spawn_file_actions_destroy (&actions);
        ::close (sortie[1]);
        ::close (erreurs[1]);
        if (progression)
            ::close (avance[1]);
        t.fdSortie = sortie[0];
        t.fdErreurs = erreurs[0];
        t.fdProgression = avance[0];
        if (resultat != 0)
        {
            // posix_spawn returns its error number instead of setting errno, and may leave the pid
            // unspecified. The message goes where the child's stderr would have gone.
            t.pid = -1;
            t.erreurs = std::string ("corvelle-render: cannot start a render: ") + std::strerror (resultat) + "\n";
        }
    }

    // Reads what is there; false at the end of the pipe (then closes it).
    bool lire (int& fd, std::string& dans)
    {
        char tampon[4096];
        // One read per call, made after poll reported the pipe, so it does not block. Anything
        // beyond 4096 bytes is reported again by the next poll.
        const auto n = ::read (fd, tampon, sizeof (tampon));
        if (n < 0 && errno == EINTR)
            return true;
        // 0 is the end of the pipe; a read error other than an interruption is treated as the end
        // too.
        if (n <= 0)
        {
            ::close (fd);
            // `fd` refers to the task's own field, so this also takes the pipe out of the next
            // poll.
            fd = -1;
            return false;
        }
        dans.append (tampon, (size_t)n);
        return true;
    }

    // Consumes the complete "done total" lines; the last one sets the fraction. From "512
    // 2048\n10" the fraction becomes 0.25 and "10" waits for the rest of its line.
    void lireProgression (Tache& t)
    {
        size_t fin;
        while ((fin = t.progression.find ('\n')) != std::string::npos)
        {
            long long fait = 0, total = 0;
            // A total of 0 leaves the fraction as it was instead of dividing by it.
            if (std::sscanf (t.progression.c_str(), "%lld %lld", &fait, &total) == 2 && total > 0)
                t.fraction = std::clamp ((double)fait / (double)total, 0.0, 1.0);
            t.progression.erase (0, fin + 1);
        }
    }

    // "killed by signal 11 (SIGSEGV, Segmentation fault)".
    juce::String texteSignal (int signal)
    {
        // Gives "SEGV" for signal 11, hence the "SIG" added below, and null for a number without a
        // name, whose abbreviation is then left out.
        const char* abrege = ::sigabbrev_np (signal);
        const char* description = ::strsignal (signal);
        return "killed by signal " + juce::String (signal) + " (" +
               (abrege != nullptr ? "SIG" + juce::String (abrege) + ", " : "") +
               juce::String (description != nullptr ? description : "unknown") + ")";
    }

    // The JSON line of a file whose render was killed: its names as shown, and the signal.
    juce::String jsonEchec (const juce::File& entree, const juce::File& sortie, const juce::String& raison, int signal)
    {
        // Reference-counted: the juce::var built below takes hold of it and releases it, so
        // nothing here deletes it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("input", outils::affiche (entree));
        o->setProperty ("output", outils::affiche (sortie));
        o->setProperty ("failed", raison);
        o->setProperty ("signal", signal);
        return tormise::reseau::texteJson (juce::var (o));
    }

    // A progress bar redrawn in place on one line of stderr. Call effacer before printing anything
    // else, or the text lands on the bar's line; the destructor erases it when an exception leaves
    // the batch.
    class Barre
    {
    public:
        Barre (bool active, int nb)
            : actif (active)
            , nbFichiers (nb)
        {
        }
        ~Barre() { effacer(); }
        void effacer()
        {
            // Back to the first column, then erase to the end of the line.
            if (actif && affichee)
                std::fputs ("\r\033[K", stderr);
            affichee = false;
        }
        void dessiner (double fait, int finis)
        {
            if (! actif)
                return;
            // `fait` counts files, fractions included: 1.5 of 4 files gives 37 %, and 37 * 40 /
            // 100 fills 14 cells.
            const int pourcent = (int)(fait * 100.0 / nbFichiers);
            constexpr int largeur = 40;
            const int plein = std::clamp (pourcent * largeur / 100, 0, largeur);
            // The first field prints `plein` characters of the row of '#', the second pads an
            // empty string with the remaining spaces, so the bar keeps its width.
            std::fprintf (stderr, "\rRendering [%.*s%*s] %3d%% (%d/%d files)", plein, "########################################",
                          largeur - plein, "", pourcent, finis, nbFichiers);
            std::fflush (stderr);
            affichee = true;
        }

    private:
        bool actif, affichee = false;
        int nbFichiers;
    };
} // namespace

// Only the last extension is replaced: "take.1.aiff" becomes "take.1.wav". Inputs "a.aiff" and
// "a.flac" therefore share one output name, which is why executerLot checks the outputs against
// each other.
juce::File sortieDuLot (const Options& options, const juce::File& entree)
{
    return outils::enfant (*options.dossierSortie, entree.getFileNameWithoutExtension() + (options.flac ? ".flac" : ".wav"));
}

// Returns 0 when every render succeeded and 1 when at least one failed; a failed render does not
// stop the others. What prevents the batch itself from running throws Erreur.
int executerLot (const Options& options, const juce::StringArray&)
{
    const auto& dossier = *options.dossierSortie;
    struct stat etat
    {
    };
    const bool existe = outils::statOctets (dossier, etat);
    if (! existe || ! S_ISDIR (etat.st_mode))
        throw outils::Erreur (
            ("output folder " + outils::cite (dossier) + (existe ? " is not a folder" : " does not exist")).toStdString());
    // No output may be an input, or the output of another input of the batch.
    std::vector<FichierNomme> entrees, sorties;
    for (const auto& e : options.entrees)
    {
        entrees.push_back ({e, "input"});
        sorties.push_back ({sortieDuLot (options, e), "output"});
    }
    // The children read these two files as well, so they join the inputs that no output may
    // replace.
    if (options.etat)
        entrees.push_back ({*options.etat, "state file"});
    if (options.cle)
        entrees.push_back ({*options.cle, "side-chain"});
    verifierChemins (entrees, sorties);

    // hardware_concurrency may return 0 when it cannot tell, hence at least one.
    const int paralleles = options.taches > 0 ? options.taches : std::max (1, (int)std::thread::hardware_concurrency());
    // This also decides whether children get a progress pipe: without a bar, nobody would use the
    // figures.
    const bool barre = ! options.silencieux && ::isatty (STDERR_FILENO) != 0;
    Barre affichage (barre, (int)options.entrees.size());

    std::vector<Tache> taches (options.entrees.size());
    // Several renders at once fill the cores by themselves: each keeps to one thread.
    const bool unSeulFil = std::min (taches.size(), (size_t)paralleles) > 1;
    size_t suivante = 0;
    // `imprimes` counts the text summaries already printed, for the blank line between them.
    int enCours = 0, finies = 0, echecs = 0, imprimes = 0;
    std::vector<size_t> actives;
    while (suivante < taches.size() || enCours > 0)
    {
        // A child that failed to start takes a slot too, until the reporting pass below frees it.
        while (enCours < paralleles && suivante < taches.size())
        {
            auto& t = taches[suivante];
            t.entree = options.entrees[suivante];
            lancer (t, argumentsEnfant (options, t.entree, sortieDuLot (options, t.entree), barre, unSeulFil), barre);
            actives.push_back (suivante++);
            ++enCours;
        }

        // Rebuilt on every round, since pipes close and tasks come and go. `quoi` has the same
        // indices as `attente` and leads from a descriptor back to its task.
        std::vector<pollfd> attente;
        std::vector<std::pair<size_t, int>> quoi; // task, which pipe (0 out, 1 err, 2 progress)
        for (auto i : actives)
        {
            auto& t = taches[i];
            for (int k = 0; k < 3; ++k)
            {
                const int fd = k == 0 ? t.fdSortie : (k == 1 ? t.fdErreurs : t.fdProgression);
                if (fd >= 0)
                {
                    attente.push_back ({fd, POLLIN, 0});
                    quoi.push_back ({i, k});
                }
            }
        }
        // When a signal interrupts poll, every `revents` is still 0, so the loop below reads
        // nothing and the round goes on.
        if (! attente.empty() && ::poll (attente.data(), attente.size(), 200) < 0 && errno != EINTR)
            throw outils::Erreur (std::string ("poll failed: ") + std::strerror (errno));
        for (size_t k = 0; k < attente.size(); ++k)
        {
            // A closed pipe with nothing left in it may show POLLHUP alone. It must still be read,
            // because the empty read is what closes it in `lire`.
            if ((attente[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // Every pipe is drained while the child runs: one that filled up would block the child
            // on its next write.
            auto& t = taches[quoi[k].first];
            if (quoi[k].second == 0)
                lire (t.fdSortie, t.sortie);
            else if (quoi[k].second == 1)
                lire (t.fdErreurs, t.erreurs);
            else if (lire (t.fdProgression, t.progression))
                lireProgression (t);
        }

        // Children whose pipes are all closed have ended: report them in the order they end.
        for (auto it = actives.begin(); it != actives.end();)
        {
            auto& t = taches[*it];
            if (t.fdSortie >= 0 || t.fdErreurs >= 0 || t.fdProgression >= 0)
            {
                ++it;
                continue;
            }
            int statut = 0;
            // These values stand for a child that never started: a failure without a signal, whose
            // reason lancer put in `erreurs`.
            int code = 1, signal = 0;
            if (t.pid > 0)
            {
                // Collects the exit status and lets the system drop the finished process; an
                // interrupted wait is simply repeated.
                while (::waitpid (t.pid, &statut, 0) < 0 && errno == EINTR)
                {
                }
                signal = WIFSIGNALED (statut) ? WTERMSIG (statut) : 0;
                // The shell's convention for a killed process: signal 9 gives 137.
                code = WIFEXITED (statut) ? WEXITSTATUS (statut) : 128 + signal;
            }
            // stdout and stderr may be the same terminal, so the bar goes before either is
            // written.
            affichage.effacer();
            // Text summaries one after another, a blank line between them; JSON one per line.
            if (! options.json && ! t.sortie.empty() && imprimes++ > 0)
                std::cout << "\n";
            std::cout << t.sortie;
            // A child killed by a signal printed nothing for its file: its line says so.
            const auto raison = signal != 0 ? texteSignal (signal) : "exit status " + juce::String (code);
            if (signal != 0 && options.json)
                std::cout << jsonEchec (t.entree, sortieDuLot (options, t.entree), raison, signal) << "\n";
            std::cout << std::flush;
            // Warnings name their file already; a failure is named here with its reason.
            // The child's stderr is read as bytes and shown as text.
            juce::StringArray lignes;
            lignes.addLines (outils::afficheOctets (t.erreurs));
            // With blank lines gone, an empty list means the child gave no reason, which the test
            // after the loop relies on.
            lignes.removeEmptyStrings();
            const juce::String prefixe = "corvelle-render: ";
            for (const auto& ligne : lignes)
            {
                // The child's own prefix is removed so that it does not appear twice:
                // "corvelle-render: disk full" becomes "corvelle-render: failed: ", the file's
                // name, then ": disk full". Warnings, and all lines of a successful render, pass
                // unchanged.
                if (code != 0 && ! ligne.startsWith (prefixe + "warning: "))
                    std::cerr << prefixe << "failed: " << outils::cite (t.entree) << ": "
                              << (ligne.startsWith (prefixe) ? ligne.substring (prefixe.length()) : ligne) << std::endl;
                else
                    std::cerr << ligne << std::endl;
            }
            // Covers a child that failed silently. A killed child gets this line even if it had
            // written others, since none of them can name the signal.
            if (code != 0 && (lignes.isEmpty() || signal != 0))
                std::cerr << prefixe << "failed: " << outils::cite (t.entree) << ": " << raison << std::endl;
            echecs += code != 0 ? 1 : 0;
            // Failed files count as finished too, so the bar still reaches the end.
            ++finies;
            --enCours;
            t.fraction = 1.0;
            it = actives.erase (it);
        }

        // Finished files count 1 each and running ones their fraction: two done and one halfway
        // make 2.5.
        double fait = finies;
        for (auto i : actives)
            fait += taches[i].fraction;
        affichage.dessiner (fait, finies);
    }
    affichage.effacer();
    // A reader that closed standard output lost the summaries; the renders went on.
    if (! std::cout)
        throw outils::Erreur ("the summaries could not be written to standard output");
    return echecs > 0 ? 1 : 0;
}
} // namespace corvelle::rendu
