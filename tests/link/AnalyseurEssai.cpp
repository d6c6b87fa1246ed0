/*
 * Plays the remote end of the link for the tests: one background thread polls the listener and the
 * accepted sockets, cuts the incoming bytes into frames and stores them, while test threads query
 * the stored frames or send bytes back. The connection list, the partial-input buffers and the
 * received frames are shared under one mutex. Connections are numbered from 1 in order of
 * acceptance, and a number stays valid as an index after its socket closes.
 */
#include "AnalyseurEssai.h"

#include "support/Support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvelle::test
{
// Four fixed bytes, then the payload size with its least significant byte first: 300 bytes of
// payload give 2C 01 00 00.
std::string trameALaMain (const std::string& payload)
{
    const auto n = (std::uint32_t)payload.size();
    std::string t = {'\x4D', '\x52', '\x4F', '\x54'};
    for (int i = 0; i < 4; ++i)
        t.push_back ((char)((n >> (8 * i)) & 0xff));
    return t + payload;
}

// A value that is not an object yields an empty array.
juce::StringArray cles (const juce::var& objet)
{
    juce::StringArray r;
    if (auto* o = objet.getDynamicObject())
        for (const auto& p : o->getProperties())
            r.add (p.name.toString());
    return r;
}

AnalyseurEssai::AnalyseurEssai (int port, bool accepter, bool lire)
    : accepte (accepter)
    , lit (lire)
{
    fdEcoute = ::socket (AF_INET, SOCK_STREAM, 0);
    // Lets a later test bind the same port while connections of an earlier one linger in
    // TIME_WAIT.
    const int un = 1;
    ::setsockopt (fdEcoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof (un));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons ((std::uint16_t)port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (::bind (fdEcoute, (sockaddr*)&a, sizeof (a)) != 0 || ::listen (fdEcoute, 16) != 0)
    {
        ::close (fdEcoute);
        // With -1 here and no thread started, ecoute() reports the failure and fermer() has
        // nothing to close.
        fdEcoute = -1;
        return;
    }
    fil = std::thread ([this] { boucle(); });
}

AnalyseurEssai::~AnalyseurEssai()
{
    fermer();
}

void AnalyseurEssai::fermer()
{
    // The join comes before the lock because boucle() takes the same mutex; holding it here could
    // block both threads forever. A second call, such as the destructor's, finds nothing left to
    // do.
    fin = true;
    if (fil.joinable())
        fil.join();
    std::lock_guard<std::mutex> l (verrou);
    for (auto& fd : clients)
        if (fd >= 0)
        {
            ::close (fd);
            fd = -1;
        }
    if (fdEcoute >= 0)
        ::close (fdEcoute);
    fdEcoute = -1;
}

void AnalyseurEssai::boucle()
{
    while (! fin)
    {
        // Rebuilt on each pass, so a change made by lecture() or a closed socket counts within
        // about 20 ms. The lock is released before poll.
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> l (verrou);
            if (accepte)
                fds.push_back ({fdEcoute, POLLIN, 0});
            if (lit)
                for (auto fd : clients)
                    if (fd >= 0)
                        fds.push_back ({fd, POLLIN, 0});
        }
        if (fds.empty() || ::poll (fds.data(), (nfds_t)fds.size(), 20) <= 0)
        {
            // With nothing to watch, poll is skipped, so this sleep keeps the loop from spinning.
            if (fds.empty())
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            continue;
        }
        std::lock_guard<std::mutex> l (verrou);
        for (const auto& p : fds)
        {
            if (p.revents == 0)
                continue;
            if (p.fd == fdEcoute)
            {
                const int c = ::accept (fdEcoute, nullptr, nullptr);
                if (c >= 0)
                {
                    // Both vectors grow together and never shrink, so one index serves both.
                    clients.push_back (c);
                    tampons.emplace_back();
                }
                continue;
            }
            const auto k = (size_t)(std::find (clients.begin(), clients.end(), p.fd) - clients.begin());
            char octets[65536];
            const auto n = ::recv (p.fd, octets, sizeof (octets), 0);
            if (n <= 0)
            {
                ::close (p.fd);
                // The slot is kept as -1 rather than erased, or later connections would change
                // number.
                clients[k] = -1;
                continue;
            }
            auto& t = tampons[k];
            t.append (octets, (size_t)n);
            // One read may hold part of a frame or several. With 5-byte payloads, 20 buffered
            // bytes give one 13-byte frame and leave 7 for the next read.
            while (t.size() >= 8)
            {
                std::uint32_t taille = 0;
                // Without the unsigned char cast, a byte of 0x80 or more could sign-extend and
                // corrupt the size.
                for (int i = 0; i < 4; ++i)
                    taille |= (std::uint32_t) (unsigned char)t[(size_t)(4 + i)] << (8 * i);
                if (t.size() < 8 + (size_t)taille)
                    break;
                TrameRecue r;
                r.connexion = (int)k + 1;
                r.entete = t.substr (0, 8);
                r.texte = t.substr (8, taille);
                r.json = juce::JSON::parse (juce::String::fromUTF8 (r.texte.data(), (int)r.texte.size()));
                r.ms = juce::Time::getMillisecondCounterHiRes();
                recues.push_back (std::move (r));
                t.erase (0, 8 + (size_t)taille);
            }
        }
    }
}

std::vector<TrameRecue> AnalyseurEssai::trames()
{
    std::lock_guard<std::mutex> l (verrou);
    return recues;
}

std::vector<TrameRecue> AnalyseurEssai::trames (const juce::String& type)
{
    std::vector<TrameRecue> r;
    for (auto& t : trames())
        if (t.type() == type)
            r.push_back (t);
    return r;
}

int AnalyseurEssai::nbConnexions()
{
    std::lock_guard<std::mutex> l (verrou);
    // Counts closed connections too.
    return (int)clients.size();
}

bool AnalyseurEssai::connexionOuverte (int connexion)
{
    std::lock_guard<std::mutex> l (verrou);
    return connexion >= 1 && connexion <= (int)clients.size() && clients[(size_t)connexion - 1] >= 0;
}

void AnalyseurEssai::envoyerOctets (int connexion, const std::string& octets)
{
    std::lock_guard<std::mutex> l (verrou);
    if (connexion < 1 || connexion > (int)clients.size() || clients[(size_t)connexion - 1] < 0)
        return;
    ::send (clients[(size_t)connexion - 1], octets.data(), octets.size(), MSG_NOSIGNAL);
}

void AnalyseurEssai::envoyer (int connexion, const std::string& json)
{
    envoyerOctets (connexion, trameALaMain (json));
}

bool AnalyseurEssai::attendre (const juce::String& type, size_t n, int timeoutMs)
{
    // Qualified because the member of the same name hides the free function.
    return corvelle::test::attendre ([&] { return trames (type).size() >= n; }, timeoutMs);
}
} // namespace corvelle::test
