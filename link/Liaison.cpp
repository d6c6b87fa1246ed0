/*
 * Exchanges framed messages over a stream socket: callers send whole frames from their own threads
 * under verrouEcriture, while one reading thread takes frames in and hands each payload to
 * messageReceived. Both ways of opening a link end in demarrer, which resets the shared state and
 * starts that thread. A failure while reading or writing goes through terminer, which only shuts
 * the socket down; deconnecter closes it, once the reader has stopped.
 */
#include "Liaison.h"

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

namespace tormise::reseau
{
namespace
{
#if defined(MSG_NOSIGNAL)
    // MSG_DONTWAIT makes a full socket return at once, so ecrire can keep its deadline.
    // MSG_NOSIGNAL stops a write to a closed peer from raising SIGPIPE, which would end the
    // process; demarrer sets SO_NOSIGPIPE where that option exists.
    constexpr int drapeauxEnvoi = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
    constexpr int drapeauxEnvoi = MSG_DONTWAIT;
#endif

    // 1 when fd is ready, 0 on timeout, -1 on error.
    int attendrePret (int fd, bool lecture, int delaiMs) noexcept
    {
        pollfd p{fd, (short)(lecture ? POLLIN : POLLOUT), 0};
        const int r = ::poll (&p, 1, delaiMs);
        // An interrupted wait counts as a timeout: both callers loop and look again at their
        // deadline or exit flag.
        if (r < 0)
            return errno == EINTR ? 0 : -1;
        if (r == 0)
            return 0;
        if ((p.revents & (POLLERR | POLLNVAL)) != 0)
            return -1;
        return 1; // POLLHUP is reported as readable: the read that follows sees the end
    }
} // namespace

class Liaison::Lecteur : public juce::Thread
{
public:
    explicit Lecteur (Liaison& l)
        : juce::Thread ("Reseau Tormise lecture")
        , liaison (l)
    {
    }
    void run() override { liaison.lire(); }

    // The current window of the CPU budget: wall-clock and thread CPU time at its start.
    double debutMurMs = 0.0;
    double debutCpuMs = 0.0;

private:
    Liaison& liaison;
};

namespace
{
    // CPU time of the calling thread, so it has to be called on the reading thread to measure it.
    // 2 s and 500000 ns give 2000.5 ms.
    double cpuDuFilMs() noexcept
    {
        timespec t{};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
    }
} // namespace

Liaison::Liaison() = default;

Liaison::~Liaison()
{
    // A derived class's overrides are already gone here, so it must call deconnecter in its own
    // destructor, as Connexion does.
    deconnecter();
}

bool Liaison::connecter (const juce::String& hote, int port, int delaiMs)
{
    deconnecter();
    auto s = std::make_unique<juce::StreamingSocket>();
    if (! s->connect (hote, port, delaiMs))
        return false;
    socket = std::move (s);
    return demarrer();
}

bool Liaison::adopter (std::unique_ptr<juce::StreamingSocket> s)
{
    deconnecter();
    if (s == nullptr || ! s->isConnected())
        return false;
    socket = std::move (s);
    return demarrer();
}

bool Liaison::demarrer()
{
#if defined(SO_NOSIGPIPE)
    const int un = 1;
    ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, SO_NOSIGPIPE, &un, sizeof (un));
#endif
    // All of this is set before the thread starts, since the reader uses it at once. Bytes left in
    // the buffer by an earlier link are dropped.
    perdue = false;
    finLiaison = Fin::aucune;
    tampon.resize (TAILLE_TAMPON_LECTURE);
    debutTampon = finTampon = 0;
    connectee = true;
    lecteur = std::make_unique<Lecteur> (*this);
    if (! lecteur->startThread (juce::Thread::Priority::low))
    {
        deconnecter();
        return false;
    }
    // Runs on the caller's thread with the reader already going, so messageReceived may be called
    // before it.
    connectionMade();
    return true;
}

void Liaison::deconnecter()
{
    // Cleared first, so that the reader's own terminer finds it false and a deliberate
    // disconnection does not call connectionLost.
    connectee = false;
    {
        std::lock_guard<std::mutex> l (verrouEcriture);
        if (socket != nullptr)
            ::shutdown (socket->getRawSocketHandle(), SHUT_RDWR); // wakes the reading thread
    }
    if (lecteur != nullptr)
    {
        lecteur->signalThreadShouldExit();
        // A thread cannot join itself: called from messageReceived, this leaves the reader and the
        // socket in place for a later call to release.
        if (juce::Thread::getCurrentThreadId() != lecteur->getThreadId())
        {
            lecteur->waitForThreadToExit (-1);
            lecteur.reset();
        }
    }
    std::lock_guard<std::mutex> l (verrouEcriture);
    // The reader uses the descriptor without the lock. Closing it earlier could let the system
    // give the same number to another file while recv still uses it.
    if (socket != nullptr && (lecteur == nullptr || ! lecteur->isThreadRunning()))
    {
        socket->close();
        socket.reset();
    }
}

bool Liaison::envoyerMessage (const juce::String& texte)
{
    const auto utf8 = texte.toRawUTF8();
    return envoyerMessage (juce::MemoryBlock (utf8, std::strlen (utf8)));
}

bool Liaison::envoyerMessage (const juce::MemoryBlock& charge)
{
    if (charge.getSize() > TAILLE_MAX)
        return false;
    const auto e = entete ((std::uint32_t)charge.getSize());
    // Header and payload go out in one ecrire call, under one lock, so frames from several threads
    // do not mix.
    juce::MemoryBlock bloc (TAILLE_ENTETE + charge.getSize());
    bloc.copyFrom (e.data(), 0, TAILLE_ENTETE);
    bloc.copyFrom (charge.getData(), (int)TAILLE_ENTETE, charge.getSize());
    if (ecrire (static_cast<const std::uint8_t*> (bloc.getData()), bloc.getSize()))
        return true;
    // The frame may be partly sent, which would leave the peer out of step, so the link ends.
    // connectionLost may thus run on the sender's thread.
    terminer (Fin::erreur);
    return false;
}

bool Liaison::ecrire (const std::uint8_t* donnees, std::size_t taille)
{
    std::lock_guard<std::mutex> l (verrouEcriture);
    if (! connectee || socket == nullptr)
        return false;
    const int fd = socket->getRawSocketHandle();
    // One deadline for the whole frame, checked when the socket takes no more; partial sends do
    // not extend it.
    const auto limite = juce::Time::getMillisecondCounterHiRes() + TEMPS_ENVOI_MS;
    std::size_t ecrits = 0;
    while (ecrits < taille)
    {
        const auto n = ::send (fd, donnees + ecrits, taille - ecrits, drapeauxEnvoi);
        if (n > 0)
        {
            ecrits += (std::size_t)n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const int reste = (int)(limite - juce::Time::getMillisecondCounterHiRes());
        if (reste <= 0 || attendrePret (fd, false, reste) < 0)
            return false;
    }
    return true;
}

//==============================================================================
// The reading thread.
void Liaison::lire()
{
    auto* l = lecteur.get();
    l->debutMurMs = juce::Time::getMillisecondCounterHiRes();
    l->debutCpuMs = cpuDuFilMs();
    while (! l->threadShouldExit())
    {
        Entete e{};
        if (! lireExactement (e.data(), e.size()))
            return terminer (Fin::fermee);
        // The header is judged before the payload is allocated, so an excessive length costs no
        // memory.
        std::uint32_t taille = 0;
        switch (lireEntete (e, taille))
        {
            case LectureEntete::mauvaiseMagie:
                return terminer (Fin::mauvaiseMagie);
            case LectureEntete::tropGrande:
                return terminer (Fin::tropGrande);
            case LectureEntete::valide:
                break;
        }
        juce::MemoryBlock charge (taille);
        if (taille > 0 && ! lireExactement (charge.getData(), taille))
            return terminer (Fin::fermee);
        // Called on this thread, so a slow handler holds back reading. An empty payload is
        // delivered too.
        messageReceived (charge);
        ralentir();
    }
}

// Keeps the reading thread within PART_CPU of a core, whatever the peer sends:
// after a frame, it pauses until its CPU time in the current one-second window
// is back within the budget.
void Liaison::ralentir()
{
    auto* l = lecteur.get();
    const auto mur = juce::Time::getMillisecondCounterHiRes();
    const auto cpu = cpuDuFilMs();
    cpuLecture = cpu;
    // A new window starts without a pause, and any excess from the old one is forgotten.
    if (mur - l->debutMurMs >= 1000.0)
    {
        l->debutMurMs = mur;
        l->debutCpuMs = cpu;
        return;
    }
    // The wall time at which the CPU used fits the share: were PART_CPU 0.25, 50 ms of CPU would
    // give 200 ms after the window's start.
    const auto fin = l->debutMurMs + (cpu - l->debutCpuMs) / PART_CPU;
    // Short sleeps let a stop request be seen: 120 ms left gives a first sleep of 51 ms.
    for (auto reste = fin - mur; reste > 0.5 && ! l->threadShouldExit(); reste = fin - juce::Time::getMillisecondCounterHiRes())
        juce::Thread::sleep ((int)std::min (reste, 50.0) + 1);
}

// Reads exactly `taille` bytes. Small frames come out of a buffer filled by
// one recv() at a time, so a stream of small messages costs a few system
// calls per buffer, not per frame; large payloads are read in place.
bool Liaison::lireExactement (void* destination, std::size_t taille)
{
    auto* o = static_cast<std::uint8_t*> (destination);
    const int fd = socket->getRawSocketHandle();
    std::size_t lus = 0;
    while (lus < taille)
    {
        if (debutTampon < finTampon)
        {
            const auto n = std::min (taille - lus, finTampon - debutTampon);
            std::memcpy (o + lus, tampon.data() + debutTampon, n);
            debutTampon += n;
            lus += n;
            continue;
        }
        if (lecteur->threadShouldExit())
            return false;
        const int pret = attendrePret (fd, true, 100);
        if (pret < 0)
            return false;
        if (pret == 0)
            continue;
        // The buffer is empty here, so reading in place keeps the bytes in order. A buffered read
        // may also take in the start of later frames, kept for the next call.
        const bool direct = taille - lus >= tampon.size();
        const auto n = direct ? ::recv (fd, o + lus, taille - lus, 0) : ::recv (fd, tampon.data(), tampon.size(), 0);
        if (n == 0)
            return false;
        if (n < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        if (direct)
            lus += (std::size_t)n;
        else
        {
            debutTampon = 0;
            finTampon = (std::size_t)n;
        }
    }
    return true;
}

void Liaison::terminer (Fin cause)
{
    // The reader and a sender can both fail; the first one here sets the cause and reports the
    // loss.
    if (perdue.exchange (true))
        return;
    auto attendue = Fin::aucune;
    finLiaison.compare_exchange_strong (attendue, cause);
    const bool etaitConnectee = connectee.exchange (false);
    {
        std::lock_guard<std::mutex> l (verrouEcriture);
        if (socket != nullptr)
            ::shutdown (socket->getRawSocketHandle(), SHUT_RDWR);
    }
    // The lock is released by now, so the callback can call methods that take it.
    if (etaitConnectee)
        connectionLost();
}
} // namespace tormise::reseau
