// The link tests' entry point. Each run of the executable scans its own range
// of six free ports: it sets TORMISE_PORT_ESSAI before anything reads it, so
// runs in parallel (ctest -j) never meet. Called with --premier-port it prints
// the first port it would scan and exits: the tests of the environment variable
// start it as a child process with the variable they want.

#include "link/Reseau.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
bool libre (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    const int un = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &un, sizeof (un));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons ((std::uint16_t)port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    const bool ok = ::bind (fd, (sockaddr*)&a, sizeof (a)) == 0;
    ::close (fd);
    return ok;
}

void choisirPlage()
{
    // Below the kernel's ephemeral range (32768 and up), from a start drawn from the pid.
    const int nbPlages = (32000 - 20000) / tormise::reseau::NB_PORTS;
    for (int essai = 0; essai < nbPlages; ++essai)
    {
        const int base = 20000 + ((getpid() + essai * 7919) % nbPlages) * tormise::reseau::NB_PORTS;
        bool toutLibre = true;
        for (int p = base; p < base + tormise::reseau::NB_PORTS && toutLibre; ++p)
            toutLibre = libre (p);
        if (toutLibre)
        {
            ::setenv (tormise::reseau::VARIABLE_PORT, std::to_string (base).c_str(), 1);
            return;
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], "--premier-port") == 0)
    {
        std::printf ("%d\n", tormise::reseau::premierPort());
        return 0;
    }
    choisirPlage();
    // The test support keeps JUCE's initialiser in a function-local static made
    // when the first test starts, and shuts JUCE down when statics are destroyed
    // at exit. JUCE's list of objects to delete at shutdown is a static too, made
    // when the first such object (a timer thread, say) appears; made after the
    // initialiser, it would be destroyed before it and the shutdown would walk a
    // dead list. Making the list now keeps it alive until the end.
    {
        struct Amorce : juce::DeletedAtShutdown
        {
        };
        delete new Amorce();
    }
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
