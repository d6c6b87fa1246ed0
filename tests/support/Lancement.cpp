/*
 * Runs a program to its end and returns its exit code, its output, its processor time and its peak
 * memory. The output passes through temporary files rather than pipes, so a talkative program
 * cannot block while its parent waits. They are read after the wait and removed when the launch
 * function returns.
 */
#include "Lancement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvelle::test
{
namespace
{
    // A file under the temporary folder, named after the process and a counter
    // (tests run in parallel stay apart), removed with the object.
    struct Capture
    {
        Capture()
        {
            static std::atomic<int> numero{0};
            chemin = (std::filesystem::temp_directory_path() /
                      ("corvelle-capture-" + std::to_string (::getpid()) + "-" + std::to_string (++numero)))
                         .string();
        }
        ~Capture()
        {
            // The error code keeps the destructor from throwing, and a file that was never created
            // is no problem.
            std::error_code erreur;
            std::filesystem::remove (chemin, erreur);
        }
        // A copy would remove the same file a second time, perhaps while the other object still
        // needs it.
        Capture (const Capture&) = delete;
        Capture& operator= (const Capture&) = delete;
        std::string chemin;
    };

    // The '=' must follow the name at once: "PATH" matches "PATH=/bin" but not "PATHS=x".
    bool retiree (const char* variable, const std::vector<std::string>& noms)
    {
        for (const auto& nom : noms)
            if (std::strncmp (variable, nom.c_str(), nom.size()) == 0 && variable[nom.size()] == '=')
                return true;
        return false;
    }
} // namespace

Execution lancer (const std::string& programme, const std::vector<std::string>& arguments, const OptionsLancement& options)
{
    std::vector<std::string> args{programme};
    args.insert (args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // By reference, because argv must point into args itself and not into a passing copy.
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (! retiree (*e, options.sansVariables))
            env.push_back (*e);
    env.push_back (nullptr);

    // stdout and stderr go to files of their own, read back once the program ends.
    Capture sortie, erreurs;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, options.entree.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, sortie.chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, erreurs.chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    Execution e;
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, and does not search PATH,
    // unlike posix_spawnp.
    const int lance = posix_spawn (&pid, programme.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy (&actions);
    if (lance != 0)
    {
        ADD_FAILURE() << "cannot start " << programme << ": " << std::strerror (lance);
        return e;
    }
    int statut = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, where RUSAGE_CHILDREN would mix in earlier
    // ones.
    while (::wait4 (pid, &statut, 0, &usage) < 0 && errno == EINTR)
    {
    }
    // As in a shell, death by signal 9 gives 137.
    e.code = WIFEXITED (statut) ? WEXITSTATUS (statut) : 128 + WTERMSIG (statut);
    e.secondesCpu = (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
                    ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) * 1e-6;
    e.memoireMaxKio = usage.ru_maxrss;
    e.sortie = contenu (sortie.chemin);
    e.erreurs = contenu (erreurs.chemin);
    return e;
}

// A file that cannot be opened gives an empty string.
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
    // The first folder with an executable of that name wins; empty entries are skipped, and an
    // unset PATH gives an empty result.
    for (std::string dossier; std::getline (dossiers, dossier, ':');)
        if (! dossier.empty() && ::access ((dossier + "/" + nom).c_str(), X_OK) == 0)
            return dossier + "/" + nom;
    return {};
}
} // namespace corvelle::test
