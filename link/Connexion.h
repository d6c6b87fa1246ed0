#pragma once

// The member's connection to the analyser: the link's framing over a socket.
// Its reading thread parses each message (within the link's JSON bounds) and
// drops what the plug-in does not use; requests wait in a small mailbox where
// a newer "regler" for a parameter replaces the one still waiting, and reach
// the member's callbacks on the message thread.

#include "Liaison.h"
#include "Membre.h"

#include <memory>

namespace tormise::reseau
{
class Membre::Connexion : public Liaison
{
public:
    // Parameters with a request waiting; a request for another one waits for
    // the next delivery (the reading thread stops reading meanwhile).
    static constexpr std::size_t REGLAGES_MAX = 32;
    // Other messages waiting for `autreMessage`.
    static constexpr std::size_t AUTRES_MAX = 16;
    // Shortest time between two deliveries to the message thread.
    static constexpr double INTERVALLE_LIVRAISON_MS = 10.0;

    explicit Connexion (Membre& m);
    ~Connexion() override;

    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& donnees) override;

private:
    struct Boite;
    std::shared_ptr<Boite> boite;
    Membre& membre;
};
} // namespace tormise::reseau
