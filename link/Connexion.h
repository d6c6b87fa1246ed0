#pragma once

// The member's connection to the analyser: the link's framing over a socket,
// with its callbacks delivered where the member asked.

#include "Liaison.h"
#include "Membre.h"

namespace tormise::reseau
{
class Membre::Connexion : public Liaison
{
public:
    explicit Connexion (Membre& m);
    ~Connexion() override;

    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& donnees) override;

private:
    Membre& membre;
};
} // namespace tormise::reseau
