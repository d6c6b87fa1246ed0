#pragma once

// One framed connection over a TCP socket, in either role: a client that
// connects, or the server side of an accepted socket. A reading thread of its
// own reads whole frames; the three callbacks run on the message thread (or,
// when asked, directly on the reading thread).
//
// Unlike a connection that trusts its peer, it never allocates more than
// TAILLE_MAX bytes for a frame: a header with another magic number or a larger
// length ends the connection, and so do a closed socket and a read error; each
// end is reported once through connectionLost. Writes never block for long: a
// frame that cannot be written within TEMPS_ENVOI_MS ends the connection.
//
// A peer cannot make it use unbounded memory or time: messages waiting for the
// message thread form a bounded queue that one delivery empties (when it is
// full the reading thread stops reading, and TCP's flow control slows the
// sender), and the reading thread spends at most PART_CPU of a core.

#include "Trame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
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
    // Messages waiting for the message thread: at most this many, or this many bytes.
    static constexpr std::size_t FILE_MESSAGES_MAX = 64;
    static constexpr std::size_t FILE_OCTETS_MAX = 4u << 20;
    // Share of one core the reading thread may use, over windows of a second.
    static constexpr double PART_CPU = 0.25;

    explicit Liaison (bool rappelsSurFilMessages);
    // A derived class must call deconnecter() in its own destructor, before its
    // members are gone: the reading thread may be calling its overrides.
    virtual ~Liaison();

    // Client: connects to hote:port within delaiMs and starts reading.
    bool connecter (const juce::String& hote, int port, int delaiMs);
    // Server side: takes an accepted socket and starts reading.
    bool adopter (std::unique_ptr<juce::StreamingSocket> socket);

    // Stops the reading thread and closes the socket. Idempotent. Callbacks
    // already queued for the message thread no longer run after it returns.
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
    struct Garde;

    bool demarrer();
    void lire();
    void ralentir();
    bool enfiler (juce::MemoryBlock charge);
    void vider();
    bool lireExactement (void* destination, std::size_t taille);
    void terminer (Fin cause);
    void livrer (int quoi, juce::MemoryBlock charge = {});
    bool ecrire (const std::uint8_t* donnees, std::size_t taille);

    const bool surFilMessages;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::unique_ptr<Lecteur> lecteur;
    std::shared_ptr<Garde> garde;
    std::mutex verrouEcriture;
    std::atomic<bool> connectee{false};
    std::atomic<bool> perdue{false};
    std::atomic<Fin> finLiaison{Fin::aucune};
    std::atomic<double> cpuLecture{0.0};

    // The queue for the message thread, and whether a delivery is on its way.
    std::mutex verrouFile;
    std::condition_variable place;
    std::deque<juce::MemoryBlock> file;
    std::size_t octetsEnFile = 0;
    bool livraisonPrevue = false;

    // Bytes received but not yet consumed, reading thread only.
    static constexpr std::size_t TAILLE_TAMPON_LECTURE = 64 * 1024;
    std::vector<std::uint8_t> tampon;
    std::size_t debutTampon = 0, finTampon = 0;

    JUCE_DECLARE_NON_COPYABLE (Liaison)
};
} // namespace tormise::reseau
