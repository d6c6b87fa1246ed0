// The built corvelle-monitor on a pseudo-terminal: it fits the table to the
// terminal's width, follows a resize, speaks ASCII in a non-UTF-8 locale,
// keeps a notice in sight and takes its commands on stdin.

#include "Essais.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvelle::test;

namespace
{
// The monitor's terminal: the master side of a pseudo-terminal whose slave is
// the child's stdin, stdout and stderr.
class Terminal
{
public:
    Terminal (const std::string& binaire, const std::vector<std::string>& arguments, int colonnes)
    {
        // Everything the child needs is built before fork: it only calls exec.
        std::vector<char*> argv{const_cast<char*> (binaire.c_str())};
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        std::vector<std::string> env{"LC_ALL=C", "TERM=xterm"};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        winsize w{};
        w.ws_col = (unsigned short)colonnes;
        w.ws_row = 40;
        pid = ::forkpty (&maitre, nullptr, nullptr, &w);
        if (pid == 0)
        {
            ::execve (binaire.c_str(), argv.data(), envp.data());
            ::_exit (127);
        }
    }
    ~Terminal()
    {
        if (pid > 0 && ! fini)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        if (maitre >= 0)
            ::close (maitre);
    }

    bool demarre() const { return pid > 0 && maitre >= 0; }

    // Reads what the child wrote until pret(sortie) or timeoutMs.
    template <typename F> bool lireJusqua (F&& pret, int timeoutMs)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! pret (sortie))
        {
            const auto reste = (int)(fin - juce::Time::getMillisecondCounterHiRes());
            if (reste <= 0)
                return false;
            pollfd p{maitre, POLLIN, 0};
            if (::poll (&p, 1, std::min (reste, 50)) <= 0)
                continue;
            char octets[4096];
            const auto n = ::read (maitre, octets, sizeof (octets));
            if (n <= 0)
                return pret (sortie);
            sortie.append (octets, (size_t)n);
        }
        return true;
    }

    void taper (const std::string& ligne) { EXPECT_EQ (::write (maitre, ligne.data(), ligne.size()), (ssize_t)ligne.size()); }

    void redimensionner (int colonnes)
    {
        winsize w{};
        w.ws_col = (unsigned short)colonnes;
        w.ws_row = 40;
        ::ioctl (maitre, TIOCSWINSZ, &w); // the kernel sends SIGWINCH to the child
    }

    // The child's exit status, once it exits (within 10 s).
    int attendreFin()
    {
        int etat = 0;
        for (int i = 0; i < 500; ++i)
        {
            lireJusqua ([] (const std::string&) { return false; }, 20);
            if (::waitpid (pid, &etat, WNOHANG) == pid)
            {
                fini = true;
                return WIFEXITED (etat) ? WEXITSTATUS (etat) : -1;
            }
            juce::Thread::sleep (20); // the terminal may close before the child is reaped
        }
        return -2;
    }

    // The frames drawn so far (each starts by clearing the screen), as lines.
    std::vector<juce::StringArray> images() const
    {
        std::vector<juce::StringArray> r;
        const juce::String tout (sortie.data(), sortie.size());
        auto morceaux = juce::StringArray::fromTokens (tout.replace ("\x1b[H\x1b[2J", "\x01"), "\x01", "");
        morceaux.remove (0); // before the first frame
        for (const auto& m : morceaux)
        {
            juce::StringArray lignes;
            lignes.addLines (m.removeCharacters ("\r"));
            r.push_back (lignes);
        }
        return r;
    }

    std::string sortie;

private:
    int maitre = -1;
    pid_t pid = -1;
    bool fini = false;
};

// A peer written by hand: connects, sends framed JSON and reads frames.
struct PairBrut
{
    int fd = ::socket (AF_INET, SOCK_STREAM, 0);

    bool connecter (int p)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons ((std::uint16_t)p);
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return ::connect (fd, (sockaddr*)&a, sizeof (a)) == 0;
    }
    ~PairBrut() { ::close (fd); }
    void envoyer (const std::string& json)
    {
        const auto t = trameALaMain (json);
        EXPECT_EQ (::send (fd, t.data(), t.size(), MSG_NOSIGNAL), (ssize_t)t.size());
    }
    // The next frame's payload whose text contains `mot`, within timeoutMs.
    juce::var lire (const juce::String& mot, int timeoutMs)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (juce::Time::getMillisecondCounterHiRes() < fin)
        {
            while (tampon.size() >= 8)
            {
                std::uint32_t n = 0;
                for (int i = 0; i < 4; ++i)
                    n |= (std::uint32_t) (unsigned char)tampon[(size_t)(4 + i)] << (8 * i);
                if (tampon.size() < 8 + n)
                    break;
                const juce::String texte (tampon.data() + 8, (size_t)n);
                tampon.erase (0, 8 + n);
                if (texte.contains (mot))
                    return juce::JSON::parse (texte);
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll (&p, 1, 50) > 0)
            {
                char octets[4096];
                const auto n = ::recv (fd, octets, sizeof (octets), 0);
                if (n <= 0)
                    return {};
                tampon.append (octets, (size_t)n);
            }
        }
        return {};
    }
    std::string tampon;
};

bool toutAscii (const std::string& s)
{
    return std::all_of (s.begin(), s.end(), [] (char c) { return (unsigned char)c < 0x80; });
}

int plusLongue (const juce::StringArray& lignes)
{
    int n = 0;
    for (const auto& l : lignes)
        n = std::max (n, l.length());
    return n;
}
} // namespace

TEST (MoniteurTerminal, LargeurRedimensionEtCommandes)
{
    const auto binaire = juce::File (CORVELLE_BINARY_DIR).getChildFile ("tools/monitor/corvelle-monitor");
    ASSERT_TRUE (binaire.existsAsFile()) << binaire.getFullPathName();
    const int p = port (3);
    Terminal t (binaire.getFullPathName().toStdString(),
                {"--port", std::to_string (p), "--exit-after", "20", "--log", "/dev/full"}, 80);
    ASSERT_TRUE (t.demarre());
    ASSERT_TRUE (t.lireJusqua ([] (const std::string& s) { return s.find ("listening on") != std::string::npos; }, 5000))
        << t.sortie;

    PairBrut pair;
    ASSERT_TRUE (pair.connecter (p));
    pair.envoyer (R"({"type": "bonjour", "id": "0123456789abcdef0123456789abcdef", "plugin": "Corvelle", "role": "plugin",
        "version": "1.0.0", "piste": "Caisse claire \u2014 SM57", "logiciel": "Unknown", "parametres": [
        {"id": "threshold", "texte": "-10.0 dB"}, {"id": "ratio", "texte": "4:1"}, {"id": "attack", "texte": "10 ms"},
        {"id": "release", "texte": "Auto"}, {"id": "makeUp", "texte": "0.0 dB"}, {"id": "mix", "texte": "100 %"},
        {"id": "scHpf", "texte": "Off"}]})");
    pair.envoyer (R"({"type": "mesures", "reduction": 4.5, "entree": -8})");
    EXPECT_TRUE (pair.lire ("bienvenue", 3000).isObject());

    // At 80 columns: the instance's line, nothing reaching the last column.
    // (The frame before the last one is whole.)
    auto avantDerniere = [&] (const juce::String& mot)
    {
        return [&t, mot] (const std::string&)
        {
            const auto i = t.images();
            return i.size() >= 2 && i[i.size() - 2].joinIntoString ("\n").contains (mot);
        };
    };
    ASSERT_TRUE (t.lireJusqua (avantDerniere ("Caisse cl"), 3000)) << t.sortie;
    const auto etroite = t.images()[t.images().size() - 2];
    EXPECT_LT (plusLongue (etroite), 80) << etroite.joinIntoString ("\n");
    // The log's failure stays in sight under the table, said once.
    const auto texteEtroit = etroite.joinIntoString ("\n");
    EXPECT_TRUE (texteEtroit.contains ("cannot write the log /dev/full")) << texteEtroit;
    EXPECT_EQ (texteEtroit.indexOf ("cannot write"), texteEtroit.lastIndexOf ("cannot write"));
    EXPECT_FALSE (etroite.joinIntoString ("\n").contains ("Host"));

    // Resized to 200 columns: the next frames use the room.
    t.redimensionner (200);
    ASSERT_TRUE (t.lireJusqua (avantDerniere ("Host"), 3000)) << t.sortie;
    const auto large = t.images()[t.images().size() - 2];
    EXPECT_GT (plusLongue (large), 120);
    EXPECT_LT (plusLongue (large), 200);
    EXPECT_TRUE (large.joinIntoString ("\n").contains ("Caisse claire ? SM57")); // ASCII in the C locale

    // A value text typed on stdin reaches the instance as its index.
    t.taper ("set 1 ratio 10:1\n");
    const auto regler = pair.lire ("regler", 3000);
    EXPECT_EQ (regler["parametre"].toString(), "ratio");
    EXPECT_EQ ((double)regler["brut"], 2.0);
    ASSERT_TRUE (t.lireJusqua ([] (const std::string& s) { return s.find ("\nsent") != std::string::npos; }, 3000));

    t.taper ("quit\n");
    EXPECT_EQ (t.attendreFin(), 0);
    EXPECT_TRUE (toutAscii (t.sortie));
}
