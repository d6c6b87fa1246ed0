#include "Membre.h"

#include "Connexion.h"
#include "Messages.h"
#include "Trame.h"

namespace tormise::reseau
{
Membre::Membre (const juce::String& nomFil, const juce::String& produitMembre, const juce::String& roleMembre,
                const juce::String& versionMembre, bool rappels)
    : juce::Thread (nomFil)
    , produit (produitMembre)
    , role (roleMembre)
    , version (versionMembre)
    , rappelsSurFilMessages (rappels)
    , identifiant (juce::Uuid().toString())
{
}

Membre::~Membre()
{
    signalThreadShouldExit();
    notify();
    stopThread (ARRET_MS);

    std::unique_ptr<Connexion> fin;
    {
        std::lock_guard<std::mutex> l (verrouMembre);
        fin = std::move (connexion);
    }
    fin.reset(); // joins the reading thread, outside the lock
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        if (relie)
        {
            passeReliee();
            continue;
        }
        balayer();
        if (relie)
            saluer();
        else
        {
            std::unique_ptr<Connexion> fin;
            {
                std::lock_guard<std::mutex> l (verrouMembre);
                fin = std::move (connexion);
            }
        }
        wait (relie ? PAUSE_RELIE_MS : PAUSE_ECHEC_MS);
    }
}

void Membre::passeReliee()
{
    // A connection that stopped without its loss being delivered yet (the
    // message thread may be busy) counts as lost: scan again at once.
    {
        std::lock_guard<std::mutex> l (verrouMembre);
        if (connexion == nullptr || ! connexion->estConnectee())
        {
            relie = false;
            return;
        }
    }

    if (description)
    {
        const auto liste = description();
        auto texte = texteJson (liste);
        if (texte != derniereDescription)
        {
            derniereDescription = std::move (texte);
            envoyer (messageParametres (liste));
        }
    }
    wait (PAUSE_RELIE_MS);
}

void Membre::balayer()
{
    const int premier = premierPort();
    for (int port = premier; port < premier + NB_PORTS && ! threadShouldExit(); ++port)
    {
        auto nouvelle = std::make_unique<Connexion> (*this);
        if (! nouvelle->connecter (ADRESSE, port, DELAI_CONNEXION_MS))
            continue;

        std::unique_ptr<Connexion> ancienne;
        {
            std::lock_guard<std::mutex> l (verrouMembre);
            ancienne = std::exchange (connexion, std::move (nouvelle));
        }
        // The lost connection it replaces goes first, outside the lock: once it
        // is gone, a loss it had queued for the message thread can no longer
        // unlink the new one.
        ancienne.reset();
        relie = true;
        derniereDescription.clear();
        return;
    }
}

void Membre::saluer()
{
    const auto liste = description ? description() : juce::var (juce::Array<juce::var>());
    juce::String pisteActuelle;
    {
        std::lock_guard<std::mutex> l (verrouMembre);
        pisteActuelle = piste;
    }
    const auto salut = messageBonjour (*this, pisteActuelle, liste);
    derniereDescription = texteJson (liste);

    std::lock_guard<std::mutex> l (verrouMembre);
    if (connexion != nullptr)
        connexion->envoyerMessage (texteJson (salut));
}

void Membre::envoyer (const juce::var& message)
{
    const auto texte = texteJson (message);
    std::lock_guard<std::mutex> l (verrouMembre);
    if (connexion != nullptr && relie)
        connexion->envoyerMessage (texte);
}
} // namespace tormise::reseau
