// The console analyser: it serves instances, survives bad peers and drives
// the instances through its commands.

#include "Essais.h"

#include "Moniteur.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace corvelle::test;
using corvelle::moniteur::Moniteur;

namespace
{
// A raw client that sends bytes and tells whether the monitor closed on it.
bool fermeApres (int port, const std::string& octets)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons ((std::uint16_t)port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (::connect (fd, (sockaddr*)&a, sizeof (a)) != 0)
    {
        ::close (fd);
        return false;
    }
    ::send (fd, octets.data(), octets.size(), MSG_NOSIGNAL);
    bool ferme = false;
    for (int i = 0; i < 100 && ! ferme; ++i)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll (&p, 1, 20) > 0)
        {
            char c[64];
            ferme = ::recv (fd, c, sizeof (c), 0) <= 0;
        }
    }
    ::close (fd);
    return ferme;
}

// A raw client connected to the monitor (its sends give up after a second).
int connecterBrut (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons ((std::uint16_t)port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    EXPECT_EQ (::connect (fd, (sockaddr*)&a, sizeof (a)), 0);
    timeval t{1, 0};
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof (t));
    return fd;
}

// Whether the monitor closed this client's connection.
bool fermee (int fd)
{
    char c;
    return ::recv (fd, &c, 1, MSG_DONTWAIT) == 0;
}

float valeur (CorvelleProcessor& p, const char* id)
{
    auto* param = p.parametres.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

struct MoniteurEssai
{
    Moniteur moniteur;
    std::mutex verrou;
    juce::StringArray erreurs, lignes;

    MoniteurEssai()
    {
        moniteur.erreur = [this] (const juce::String& l)
        {
            std::lock_guard<std::mutex> v (verrou);
            erreurs.add (l);
        };
        moniteur.json = [this] (const juce::String& l)
        {
            std::lock_guard<std::mutex> v (verrou);
            lignes.add (l);
        };
    }
    // The monitor's threads call back into the lists below: stop them first.
    ~MoniteurEssai() { moniteur.arreter(); }

    int nbErreurs()
    {
        std::lock_guard<std::mutex> v (verrou);
        return erreurs.size();
    }
    int nbLignes (const juce::String& type)
    {
        std::lock_guard<std::mutex> v (verrou);
        int n = 0;
        for (const auto& l : lignes)
            n += juce::JSON::parse (l)["message"]["type"].toString() == type ? 1 : 0;
        return n;
    }
};
} // namespace

TEST (Moniteur, SurvitAuxMauvaisPairs)
{
    MoniteurEssai m;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    auto p = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.moniteur.instances().size() == 1; }, 5000));

    struct Cas
    {
        const char* nom;
        std::string octets;
    };
    const Cas cas[] = {
        {"nombre magique faux", std::string ("GET / HTTP/1.1\r\n\r\n")},
        {"en-tete de 4 Gio", std::string ("\x4D\x52\x4F\x54\xFF\xFF\xFF\xFF", 8)},
        {"1 Mio + 1", std::string ("\x4D\x52\x4F\x54\x01\x00\x10\x00", 8)},
        {"pas du JSON", trameALaMain ("{\"type\": \"bonjour\"")},
        {"tableau JSON", trameALaMain ("[1, 2]")},
        {"sans type", trameALaMain ("{\"id\": \"x\"}")},
        {"type non texte", trameALaMain ("{\"type\": 3}")},
        {"UTF-8 coupe", trameALaMain ("{\"type\": \"x\"}\xC3")},
        {"charge vide", trameALaMain ("")},
        {"60 000 crochets", trameALaMain (std::string (60000, '['))},
        {"bonjour profond", trameALaMain (R"({"type": "bonjour", "x": )" + std::string (40, '[') + std::string (40, ']') + "}")},
        {"nombre de 100 chiffres", trameALaMain (R"({"type": "mesures", "reduction": 1)" + std::string (100, '0') + "}")},
    };
    int erreurs = 0;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        EXPECT_TRUE (fermeApres (port(), c.octets));
        EXPECT_TRUE (attendre ([&] { return m.nbErreurs() == erreurs + 1; }, 1000));
        erreurs = m.nbErreurs();
        m.moniteur.nettoyer();
    }
    // A peer that connects and stays silent is kept (for the 5 s it has to
    // greet), and no error.
    EXPECT_FALSE (fermeApres (port(), ""));
    pomperMessages (100);
    EXPECT_EQ (m.nbErreurs(), erreurs);

    // The instance is still served.
    EXPECT_TRUE (p->membre.relie);
    EXPECT_EQ (m.moniteur.instances().size(), 1u);
    regler (*p, "mix", 30.0f);
    EXPECT_TRUE (attendre ([&] { return m.nbLignes ("parametres") >= 1; }, 1000));
}

TEST (Moniteur, CommandesEtSortieJson)
{
    MoniteurEssai m;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    auto a = processeurPret();
    auto b = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.moniteur.instances().size() == 2; }, 5000));
    ASSERT_TRUE (attendre ([&] { return m.nbLignes ("bonjour") == 2; }, 1000));

    // One JSON line per message, with the instance id and a time stamp.
    {
        std::lock_guard<std::mutex> v (m.verrou);
        const auto l = juce::JSON::parse (m.lignes[0]);
        EXPECT_EQ (l["instance"].toString().length(), 32);
        EXPECT_EQ (l["instance"].toString(), l["message"]["id"].toString());
        EXPECT_TRUE (l["horodatage"].toString().isNotEmpty());
    }

    const auto lignes = m.moniteur.instances();
    auto& premier = lignes[0].id == a->membre.identifiant ? *a : *b;
    auto& second = &premier == a.get() ? *b : *a;
    auto valeur = [] (CorvelleProcessor& p, const char* id)
    { return p.parametres.getParameter (id)->convertFrom0to1 (p.parametres.getParameter (id)->getValue()); };

    EXPECT_EQ (m.moniteur.commande ("set 1 threshold -20"), "sent");
    EXPECT_TRUE (attendre ([&] { return std::abs (valeur (premier, "threshold") + 20.0f) < 1e-3f; }, 1000));
    EXPECT_EQ (m.moniteur.commande ("setn " + second.membre.identifiant.substring (0, 6) + " ratio 0"), "sent");
    EXPECT_TRUE (attendre ([&] { return valeur (second, "ratio") == 0.0f; }, 1000));
    EXPECT_EQ (m.moniteur.commande ("set 2 mix 12,5"), "sent");
    EXPECT_TRUE (attendre ([&] { return std::abs (valeur (second, "mix") - 13.0f) < 1e-3f; }, 1000));

    // The change comes back in the instance's row.
    EXPECT_TRUE (attendre (
        [&]
        {
            for (const auto& i : m.moniteur.instances())
                if (i.id == premier.membre.identifiant)
                    return i.parametres.size() == 7 && i.parametres[0].texte == "-20.0 dB";
            return false;
        },
        1000));

    EXPECT_EQ (m.moniteur.commande ("set 3 mix 1"), "unknown instance: 3");
    EXPECT_EQ (m.moniteur.commande ("set zz mix 1"), "unknown instance: zz");
    EXPECT_EQ (m.moniteur.commande ("setn 1 Mix 1"), "unknown parameter: Mix");
    EXPECT_EQ (m.moniteur.commande ("setn 1 mix beaucoup"), "invalid value: beaucoup (a number from 0 to 1)");
    EXPECT_EQ (m.moniteur.commande ("set 1 mix"), "usage: set INSTANCE PARAM VALUE");
    EXPECT_EQ (m.moniteur.commande ("setn 1"), "usage: setn INSTANCE PARAM VALUE");
    EXPECT_TRUE (m.moniteur.commande ("danse").startsWith ("unknown command: danse"));
    EXPECT_TRUE (m.moniteur.commande ("list").contains (premier.membre.identifiant));
    EXPECT_FALSE (m.moniteur.quitter());
    m.moniteur.commande ("quit");
    EXPECT_TRUE (m.moniteur.quitter());
}

TEST (Moniteur, TableauSansCaracteresDeControle)
{
    corvelle::moniteur::Instance i;
    i.id = "0123456789abcdef0123456789abcdef";
    i.piste = "Voix\x1b[2J\x07 lead";
    i.logiciel = "Hôte";
    i.parametres = {{"threshold", "-10.0 dB"}, {"ratio", "4:1"}};
    i.reductionDb = 3.0f;
    i.entreeDb = -12.0f;
    const auto t = corvelle::moniteur::tableau ({i}, 61000.0, 47860, 200, true);
    EXPECT_FALSE (t.containsChar (0x1b));
    EXPECT_FALSE (t.containsChar (0x07));
    EXPECT_TRUE (t.contains ("01234567"));
    EXPECT_TRUE (t.contains ("Voix[2J lead"));
    EXPECT_TRUE (t.contains ("-10.0 dB"));
    EXPECT_TRUE (t.contains ("0:01:01"));
}

TEST (Moniteur, PortOccupe)
{
    AnalyseurEssai occupe (port());
    Moniteur m;
    EXPECT_FALSE (m.ecouter (port()));
    EXPECT_EQ (m.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port (1));
}

// Out of file descriptors: the monitor backs off instead of spinning on a
// failed accept, says so once, keeps serving its instance, and accepts again
// once descriptors free up. Its CPU time while stuck is the measure.
TEST (Moniteur, LimiteDeDescripteurs)
{
    MoniteurEssai m;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    auto p = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.moniteur.instances().size() == 1; }, 5000));

    // Use up this process's descriptors, then connect one more client: it
    // waits in the listener's backlog and the monitor cannot accept it.
    std::vector<int> pris;
    rlimit ancienne{};
    ::getrlimit (RLIMIT_NOFILE, &ancienne);
    rlimit basse = ancienne;
    basse.rlim_cur = 256;
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &basse), 0);
    const int client = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (client, 0);
    for (int fd = 0; (fd = ::dup (0)) >= 0;)
        pris.push_back (fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons ((std::uint16_t)port());
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::connect (client, (sockaddr*)&a, sizeof (a)), 0);

    rusage avant{}, apres{};
    ::getrusage (RUSAGE_SELF, &avant);
    pomperMessages (2000);
    ::getrusage (RUSAGE_SELF, &apres);
    auto ms = [] (const rusage& r)
    { return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0; };
    const double cpuMs = ms (apres) - ms (avant);
    EXPECT_EQ (m.nbErreurs(), 1);
    // A spinning accept loop burns most of a core; backing off costs next to nothing
    // (the instance's own threads run meanwhile too).
    EXPECT_LT (cpuMs, 600.0);
    RecordProperty ("cpuMsEn2s", (int)cpuMs);

    // Still serving the instance it has.
    regler (*p, "mix", 31.0f);
    EXPECT_TRUE (attendre ([&] { return m.nbLignes ("parametres") >= 1; }, 2000));

    for (int fd : pris)
        ::close (fd);
    ::setrlimit (RLIMIT_NOFILE, &ancienne);
    // The waiting client is accepted now, and the monitor says so.
    std::string octets = trameALaMain ("{\"type\": \"x\"}");
    ::send (client, octets.data(), octets.size(), MSG_NOSIGNAL);
    EXPECT_TRUE (attendre ([&] { return m.nbErreurs() == 2; }, 3000));
    {
        std::lock_guard<std::mutex> v (m.verrou);
        EXPECT_TRUE (m.erreurs[0].contains ("cannot accept")) << m.erreurs[0];
        EXPECT_TRUE (m.erreurs[1].contains ("accepting new instances again")) << m.erreurs[1];
    }
    ::close (client);
}

// Past 70 connections that never send a byte, a real instance is served: idle
// peers hold none of the instances' slots, the oldest of those waiting to greet
// are closed to make room for newer ones, and the rest once their 5 s to
// greet run out. The instance stays.
TEST (Moniteur, ConnexionsMuettesSansBlocage)
{
    MoniteurEssai m;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    constexpr int n = 72;
    constexpr int gardees = (int)Moniteur::ATTENTE_MAX;
    std::vector<int> muets;
    for (int i = 0; i < n; ++i)
        muets.push_back (connecterBrut (port()));
    auto nbFermees = [&] { return (int)std::count_if (muets.begin(), muets.end(), fermee); };
    ASSERT_TRUE (attendre ([&] { return nbFermees() >= n - gardees; }, 3000)) << nbFermees();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (fermee (muets[(size_t)i]), i < n - gardees) << i; // the oldest first

    const auto debut = juce::Time::getMillisecondCounterHiRes();
    auto p = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.moniteur.instances().size() == 1; }, 5000));
    RecordProperty ("instanceServieApresMs", (int)(juce::Time::getMillisecondCounterHiRes() - debut));
    EXPECT_EQ (m.moniteur.commande ("set 1 mix 42"), "sent");
    EXPECT_TRUE (attendre ([&] { return std::abs (valeur (*p, "mix") - 42.0f) < 1e-3f; }, 2000));

    EXPECT_TRUE (attendre ([&] { return nbFermees() == n; }, (int)Moniteur::DELAI_SALUT_MS + 2000)) << nbFermees();
    EXPECT_EQ (m.moniteur.instances().size(), 1u);
    EXPECT_TRUE (p->membre.relie);
    for (int fd : muets)
        ::close (fd);
}

// A fake instance greets, then sends frames of about 870 kB with 4 000 names
// never seen before: the monitor keeps none of them (its memory stays flat)
// and goes on serving that peer.
TEST (Moniteur, ClesFraichesSansCroissance)
{
    MoniteurEssai m;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    const int fd = connecterBrut (port());
    const auto bonjour = trameALaMain (R"({"type": "bonjour", "id": "0123456789abcdef0123456789abcdef", "piste": "a",
                                           "parametres": [{"id": "mix", "texte": "50 %"}]})");
    ASSERT_EQ (::send (fd, bonjour.data(), bonjour.size(), MSG_NOSIGNAL), (ssize_t)bonjour.size());
    ASSERT_TRUE (attendre ([&] { return m.moniteur.instances().size() == 1; }, 2000));

    const auto avant = residentMo();
    double pire = avant;
    std::atomic<bool> fin{false};
    std::atomic<int> envoyees{0};
    std::thread inondation (
        [&]
        {
            for (int i = 1; ! fin; ++i)
            {
                const auto t = trameClesFraiches (i);
                std::size_t ecrits = 0;
                while (ecrits < t.size() && ! fin)
                {
                    const auto k = ::send (fd, t.data() + ecrits, t.size() - ecrits, MSG_NOSIGNAL);
                    if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                        return;
                    ecrits += k > 0 ? (std::size_t)k : 0;
                }
                envoyees += ecrits == t.size() ? 1 : 0;
            }
        });
    for (int i = 0; i < 60; ++i)
    {
        juce::Thread::sleep (100);
        pire = std::max (pire, residentMo());
    }
    fin = true;
    inondation.join();

    if (MESURES_FIABLES)
    {
        EXPECT_GT (envoyees.load(), 50);
        EXPECT_LT (pire - avant, 15.0) << envoyees << " frames"; // about 1 MB a frame, were the names kept
    }
    EXPECT_EQ (m.moniteur.instances().size(), 1u);
    EXPECT_FALSE (fermee (fd));
    EXPECT_EQ (m.nbErreurs(), 0);
    RecordProperty ("croissanceMo", (int)(pire - avant));
    RecordProperty ("trames", envoyees.load());
    ::close (fd);
}
