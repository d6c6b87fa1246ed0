// corvelle-monitor: a console analyser for Corvelle instances on this computer.
//
//   corvelle-monitor [--port N] [--json] [--log FILE.csv] [--exit-after SECONDS]
//   corvelle-monitor --help | --version
//
// Listens on 127.0.0.1 (the first free port of the six the plug-in scans, from
// TORMISE_PORT_ESSAI or 47860, unless --port is given), shows a live table on
// a terminal (fitted to its width, redrawn when it is resized), logs the
// session to a CSV file with --log, and reads commands on stdin:
//   set INSTANCE PARAM VALUE    sets a parameter: a number in its units or a value
//                               text as a host shows it ("10:1", "0.3 ms", "Auto")
//   setn INSTANCE PARAM VALUE   sets a parameter from a normalised value
//   list                        lists the instances with their values
//   preset INSTANCE NAME        sets all seven parameters from a factory or user preset
//   help                        lists the commands
//   quit
// INSTANCE is a row number (one to three digits) or the beginning of an instance id.

#include "Moniteur.h"

#include "link/Reseau.h"

#include <atomic>
#include <csignal>
#include <deque>
#include <iostream>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace
{
std::atomic<bool> interrompu{false};
std::atomic<bool> redimensionne{false};

void surSignal (int)
{
    interrompu = true;
}

void surRedimension (int)
{
    redimensionne = true;
}

// The terminal's width in columns; 80 when it does not say.
int largeurTerminal()
{
    winsize w{};
    if (::ioctl (STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0)
        return w.ws_col;
    return 80;
}

struct Options
{
    int port = 0;
    bool json = false;
    juce::String journal;
    double sortieApresS = -1.0;
    bool aide = false;    // --help: print the help and do nothing else
    bool version = false; // --version: print the version and do nothing else
};

constexpr const char* USAGE = "usage: corvelle-monitor [--port N] [--json] [--log FILE.csv] [--exit-after SECONDS]\n";

juce::String texteAide()
{
    return juce::String (USAGE) + "\n"
                                  "Listens on 127.0.0.1 for the Corvelle instances running on this computer, shows them in a\n"
                                  "table redrawn four times a second on a terminal, and reads commands on standard input\n"
                                  "(set, setn, preset, list, help, quit; type help for what they do).\n"
                                  "\n"
                                  "  --port N              listen on port N (1 to 65535) instead of the first free port of\n"
                                  "                        the six the instances scan, from TORMISE_PORT_ESSAI (default 47860)\n"
                                  "  --json                print each message an instance sends as one JSON line on stdout,\n"
                                  "                        instead of the table; the answers to commands go to stderr\n"
                                  "  --log FILE.csv        append the session to FILE.csv: one row per reading and per\n"
                                  "                        parameter value an instance reports\n"
                                  "  --exit-after SECONDS  leave after SECONDS (a decimal number), even if quit never comes\n"
                                  "  -h, --help            print this help and exit\n"
                                  "  --version             print the version and exit\n";
}

bool lireOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--help" || a == "-h")
            o.aide = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--port" && i + 1 < argc)
        {
            const juce::String v (argv[++i]);
            o.port = v.getIntValue();
            if (! v.containsOnly ("0123456789") || o.port < 1 || o.port > 65535)
                return false;
        }
        else if (a == "--log" && i + 1 < argc)
        {
            o.journal = juce::String::fromUTF8 (argv[++i]);
            if (o.journal.isEmpty())
                return false;
        }
        else if (a == "--exit-after" && i + 1 < argc)
        {
            const juce::String v (argv[++i]);
            o.sortieApresS = v.getDoubleValue();
            if (! v.containsOnly ("0123456789.") || o.sortieApresS < 0.0)
                return false;
        }
        else
            return false;
    }
    return true;
}

// Reads stdin in lines without blocking the exit: polls every 100 ms.
class LecteurCommandes
{
public:
    template <typename F>
    explicit LecteurCommandes (F&& traiter)
        : fil ([this, traiter] { boucle (traiter); })
    {
    }
    ~LecteurCommandes()
    {
        fin = true;
        fil.join();
    }

private:
    template <typename F> void boucle (F traiter)
    {
        std::string tampon;
        while (! fin)
        {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll (&p, 1, 100) <= 0)
                continue;
            char octets[512];
            const auto n = ::read (STDIN_FILENO, octets, sizeof (octets));
            if (n <= 0)
                return; // end of input: the monitor goes on until quit, a signal or --exit-after
            tampon.append (octets, (size_t)n);
            for (auto pos = tampon.find ('\n'); pos != std::string::npos; pos = tampon.find ('\n'))
            {
                traiter (juce::String::fromUTF8 (tampon.data(), (int)pos));
                tampon.erase (0, pos + 1);
            }
            if (tampon.size() > 4096)
                tampon.clear();
        }
    }

    std::atomic<bool> fin{false};
    std::thread fil;
};
} // namespace

int main (int argc, char** argv)
{
    using namespace corvelle::moniteur;

    Options options;
    if (! lireOptions (argc, argv, options))
    {
        std::cerr << USAGE << "(see --help)\n";
        return 2;
    }
    if (options.aide)
    {
        std::cout << texteAide() << std::flush;
        return 0;
    }
    if (options.version)
    {
        std::cout << "corvelle-monitor " CORVELLE_VERSION "\n" << std::flush;
        return 0;
    }
    std::signal (SIGINT, surSignal);
    std::signal (SIGTERM, surSignal);
    std::signal (SIGPIPE, SIG_IGN);
    std::signal (SIGWINCH, surRedimension);
    const bool unicode = localeUtf8();

    // On a terminal the table is redrawn four times a second, which would wipe
    // a line written to stderr at once: the last notices are shown under it.
    const bool terminal = ! options.json && ::isatty (STDOUT_FILENO);
    std::mutex verrouReponse;
    juce::String reponse;
    std::deque<juce::String> avis; // the last notices, newest last
    std::atomic<bool> nouvelleReponse{false};

    Moniteur moniteur;
    moniteur.erreur = [&] (const juce::String& ligne)
    {
        std::cerr << "corvelle-monitor: " << ligne << std::endl;
        if (! terminal)
            return;
        std::lock_guard<std::mutex> l (verrouReponse);
        avis.push_back (juce::Time::getCurrentTime().toString (false, true, true, true) + "  " + ligne);
        if (avis.size() > 3)
            avis.pop_front();
        nouvelleReponse = true;
    };
    if (options.journal.isNotEmpty())
    {
        juce::String raison;
        if (! moniteur.journaliser (options.journal, raison))
        {
            std::cerr << "corvelle-monitor: " << raison << std::endl;
            return 1;
        }
    }
    if (options.json)
        moniteur.json = [] (const juce::String& ligne) { std::cout << ligne << std::endl; };

    const int premier = tormise::reseau::premierPort();
    const int port = options.port > 0 ? (moniteur.ecouter (options.port) ? options.port : 0)
                                      : moniteur.ecouterPremierLibre (premier, tormise::reseau::NB_PORTS);
    if (port == 0)
    {
        std::cerr << "corvelle-monitor: no free port on 127.0.0.1 ("
                  << (options.port > 0 ? juce::String (options.port)
                                       : juce::String (premier) + "-" + juce::String (premier + tormise::reseau::NB_PORTS - 1))
                  << ")" << std::endl;
        return 1;
    }

    std::cerr << "corvelle-monitor: listening on 127.0.0.1:" << port << " (type help for the commands)" << std::endl;

    LecteurCommandes commandes (
        [&] (const juce::String& ligne)
        {
            const auto r = moniteur.commande (ligne);
            if (r.isEmpty())
                return;
            if (terminal)
            {
                std::lock_guard<std::mutex> l (verrouReponse);
                reponse = r;
                nouvelleReponse = true;
            }
            else
                (options.json ? std::cerr : std::cout) << r << std::endl;
        });

    const auto debut = juce::Time::getMillisecondCounterHiRes();
    int dernierNombre = -1;
    while (! interrompu && ! moniteur.quitter())
    {
        const auto maintenant = juce::Time::getMillisecondCounterHiRes();
        if (options.sortieApresS >= 0.0 && maintenant - debut >= options.sortieApresS * 1000.0)
            break;
        moniteur.nettoyer();
        const auto instances = moniteur.instances();
        if (terminal)
        {
            const int largeur = largeurTerminal();
            std::lock_guard<std::mutex> l (verrouReponse);
            std::cout << "\x1b[H\x1b[2J" << tableau (instances, maintenant, port, largeur, unicode) << "\n\n";
            for (const auto& a : avis)
                std::cout << couper ("! " + a, largeur, unicode) << "\n";
            std::cout << couper (reponse, largeur, unicode) << "\n> " << std::flush;
        }
        else if (! options.json && (int)instances.size() != dernierNombre)
            std::cout << (int)instances.size() << " instance(s) connected" << std::endl;
        dernierNombre = (int)instances.size();
        // Four times a second, at once after a resize or a command.
        for (int k = 0; k < 10 && ! redimensionne.exchange (false) && ! nouvelleReponse.exchange (false); ++k)
            juce::Thread::sleep (25);
    }
    moniteur.arreter();
    if (terminal)
        std::cout << std::endl;
    return 0;
}
