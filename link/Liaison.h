#pragma once

// One framed connection over a TCP socket, in either role: a client that
// connects, or the server side of an accepted socket. A reading thread of its
// own reads whole frames and runs the callbacks (connectionMade runs on the
// thread that connected or adopted the socket).
//
// Unlike a connection that trusts its peer, it never allocates more than
// TAILLE_MAX bytes for a frame: a header with another magic number or a larger
// length ends the connection, and so do a closed socket and a read error; each
// end is reported once through connectionLost. Writes never block for long: a
// frame that cannot be written within TEMPS_ENVOI_MS ends the connection.
//
// A peer cannot make it use unbounded memory or time: the next frame is read
// only once messageReceived has returned (a slow receiver stops the reading,
// and TCP's flow control slows the sender), and the reading thread spends at
// most PART_CPU of a core.

#include "Trame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tormise::reseau
{
class Liaison
{
public:
    // How the connection ended, for the peers that want to say why.
    enum class Fin
    {
        aucune,
        fermee,        // the peer closed, or the owner disconnected
        mauvaiseMagie, // a header without the magic number
        tropGrande,    // a header announcing more than TAILLE_MAX bytes
        erreur,        // a read or write failed, or a write timed out
    };

    static constexpr int TEMPS_ENVOI_MS = 100;
    // Share of one core the reading thread may use, over windows of a second.
    static constexpr double PART_CPU = 0.25;

    Liaison();
    // A derived class must call deconnecter() in its own destructor, before its
    // members are gone: the reading thread may be calling its overrides.
    virtual ~Liaison();

    // Client: connects to hote:port within delaiMs and starts reading.
    bool connecter (const juce::String& hote, int port, int delaiMs);
    // Server side: takes an accepted socket and starts reading.
    bool adopter (std::unique_ptr<juce::StreamingSocket> socket);

    // Stops the reading thread and closes the socket. Idempotent. Called from
    // another thread than the reading one, it waits for a callback under way:
    // none runs after it returns.
    void deconnecter();

    bool estConnectee() const noexcept { return connectee.load(); }
    // The CPU time the reading thread has used, in ms, read on its own thread
    // clock after each frame (the time its budget counts).
    double cpuLectureMs() const noexcept { return cpuLecture.load(); }
    Fin fin() const noexcept { return finLiaison.load(); }

    // Writes one frame with this payload. Returns false (and ends the
    // connection) when it cannot be written completely within TEMPS_ENVOI_MS.
    bool envoyerMessage (const juce::MemoryBlock& charge);
    bool envoyerMessage (const juce::String& texte);

    virtual void connectionMade() {}
    virtual void connectionLost() {}
    virtual void messageReceived (const juce::MemoryBlock&) {}

private:
    class Lecteur;

    bool demarrer();
    void lire();
    void ralentir();
    bool lireExactement (void* destination, std::size_t taille);
    void terminer (Fin cause);
    bool ecrire (const std::uint8_t* donnees, std::size_t taille);

    std::unique_ptr<juce::StreamingSocket> socket;
    std::unique_ptr<Lecteur> lecteur;
    std::mutex verrouEcriture;
    std::atomic<bool> connectee{false};
    std::atomic<bool> perdue{false};
    std::atomic<Fin> finLiaison{Fin::aucune};
    std::atomic<double> cpuLecture{0.0};

    // Bytes received but not yet consumed, reading thread only.
    static constexpr std::size_t TAILLE_TAMPON_LECTURE = 64 * 1024;
    std::vector<std::uint8_t> tampon;
    std::size_t debutTampon = 0, finTampon = 0;

    JUCE_DECLARE_NON_COPYABLE (Liaison)
};
} // namespace tormise::reseau
