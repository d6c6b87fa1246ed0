#include "Connexion.h"

#include <cmath>

namespace tormise::reseau
{
namespace
{
    // A request's value as a float: missing, non-numeric or NaN counts as 0.
    float nombre (const juce::var& v)
    {
        const auto d = (double)v;
        return std::isnan (d) ? 0.0f : (float)d;
    }
} // namespace

Membre::Connexion::Connexion (Membre& m)
    : Liaison (m.rappelsSurFilMessages)
    , membre (m)
{
}

Membre::Connexion::~Connexion()
{
    deconnecter();
}

void Membre::Connexion::connectionLost()
{
    membre.relie = false;
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& donnees)
{
    const auto message = lireJson (donnees);
    const auto type = message["type"].toString();

    if (type == "regler")
    {
        const auto id = message["parametre"].toString();
        if (message.hasProperty ("brut"))
        {
            if (membre.regleBrut)
                membre.regleBrut (id, nombre (message["brut"]));
        }
        else if (membre.regleValeur)
            membre.regleValeur (id, nombre (message["valeur"]));
    }
    else if (type == "bienvenue")
        return;
    else if (membre.autreMessage)
        membre.autreMessage (message);
}
} // namespace tormise::reseau
