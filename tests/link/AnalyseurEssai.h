#pragma once

// A stand-in analyser for the tests, written on plain POSIX sockets with its
// own reading of the frames, so the plug-in's framing is checked against an
// independent peer: it listens on 127.0.0.1, records every frame it receives
// and can send well-formed or deliberately broken bytes.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvelle::test
{
struct TrameRecue
{
    int connexion = 0;  // 1 for the first accepted connection, 2 for the next…
    std::string entete; // the 8 header bytes as received
    std::string texte;  // the payload
    juce::var json;     // the payload parsed
    double ms = 0.0;    // arrival, high-resolution millisecond counter
    juce::String type() const { return json["type"].toString(); }
};

class AnalyseurEssai
{
public:
    // Starts listening on 127.0.0.1:port at once; `accepter` false leaves
    // incoming connections in the backlog, `lire` false never reads them.
    explicit AnalyseurEssai (int port, bool accepter = true, bool lire = true);
    ~AnalyseurEssai();

    bool ecoute() const noexcept { return fdEcoute >= 0; }
    // Stops or resumes reading the accepted connections (accepting goes on):
    // what the plug-in sends meanwhile waits in the sockets' buffers.
    void lecture (bool active) noexcept { lit = active; }
    void fermer(); // closes every connection and the listener

    std::vector<TrameRecue> trames();
    std::vector<TrameRecue> trames (const juce::String& type);
    int nbConnexions();
    bool connexionOuverte (int connexion);

    // Sends raw bytes, or a payload framed by hand, on a connection.
    void envoyerOctets (int connexion, const std::string& octets);
    void envoyer (int connexion, const std::string& json);

    // Waits (running the message loop) until at least n frames of that type arrived.
    bool attendre (const juce::String& type, size_t n, int timeoutMs);

private:
    void boucle();

    int fdEcoute = -1;
    const bool accepte;
    std::atomic<bool> lit;
    std::mutex verrou;
    std::vector<int> clients;         // fd per connection, -1 once closed
    std::vector<std::string> tampons; // unread bytes per connection
    std::vector<TrameRecue> recues;
    std::atomic<bool> fin{false};
    std::thread fil;
};

// The frame of a payload as the wire carries it, built byte by byte.
std::string trameALaMain (const std::string& payload);

// The property names of a JSON object, in order.
juce::StringArray cles (const juce::var& objet);
} // namespace corvelle::test
