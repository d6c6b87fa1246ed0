/*
 * Starts a program with posix_spawn, sends its output and errors to two temporary files, waits for
 * it to end, then reads both back into the result. With files rather than pipes, a child that
 * writes a lot does not block waiting for a reader, so reading can come after the wait. The other
 * functions read a whole file and search PATH.
 */
#include "Lancement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvelle::test
{
namespace
{
    // A file under the temporary folder, named after the process and a counter,
    // removed with the object.
    struct Capture
    {
        Capture()
        {
            // The process number separates test programs running at once, the counter the two
            // captures of one call.
            static int numero = 0;
            chemin = (std::filesystem::temp_directory_path() /
                      ("corvelle-man-" + std::to_string (::getpid()) + "-" + std::to_string (++numero)))
                         .string();
        }
        ~Capture() { std::filesystem::remove (chemin); }
        std::string chemin;
    };
} // namespace

Resultat lancerSansEcran (const std::string& programme, const std::vector<std::string>& arguments, const std::string& entree)
{
    std::vector<std::string> args{programme};
    args.insert (args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must not grow or change until the
    // program is started.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "DISPLAY=", 8) != 0 && std::strncmp (*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.push_back (*e);
    env.push_back (nullptr);

    Capture sortie, erreurs;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, entree.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, sortie.chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, erreurs.chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Resultat r;
    pid_t pid = 0;
    const int lance = posix_spawn (&pid, programme.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns the error number itself, hence strerror on lance and not on errno; the
    // result keeps its code of -1.
    if (lance != 0)
    {
        ADD_FAILURE() << "cannot start " << programme << ": " << std::strerror (lance);
        return r;
    }
    int statut = 0;
    while (::waitpid (pid, &statut, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed by a signal has no exit status and gets 128 plus the signal number: signal 11
    // gives 139.
    r.code = WIFEXITED (statut) ? WEXITSTATUS (statut) : 128 + WTERMSIG (statut);
    r.sortie = contenu (sortie.chemin);
    r.erreurs = contenu (erreurs.chemin);
    return r;
}

std::string contenu (const std::string& chemin)
{
    std::ifstream f (chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

std::string dansLeChemin (const std::string& nom)
{
    const char* chemin = std::getenv ("PATH");
    std::istringstream dossiers (chemin != nullptr ? chemin : "");
    // Folders are tried in PATH order and the first match wins; empty entries are skipped.
    for (std::string dossier; std::getline (dossiers, dossier, ':');)
        if (! dossier.empty() && ::access ((dossier + "/" + nom).c_str(), X_OK) == 0)
            return dossier + "/" + nom;
    return {};
}
} // namespace corvelle::test
