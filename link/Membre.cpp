#include "Membre.h"

#include "Connexion.h"
#include "Messages.h"
#include "Trame.h"

#include <algorithm>
#include <cmath>

namespace tormise::reseau
{
Membre::Membre (const juce::String& nomFil, const juce::String& produitMembre, const juce::String& roleMembre,
                const juce::String& versionMembre)
    : juce::Thread (nomFil)
    , produit (produitMembre)
    , role (roleMembre)
    , version (versionMembre)
    , identifiant (juce::Uuid().toString())
{
}

Membre::~Membre()
{
    signalThreadShouldExit();
    notify();
    stopThread (ARRET_MS);
    connexion.reset(); // joins the reading thread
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
            connexion.reset();
        wait (relie ? PAUSE_RELIE_MS : PAUSE_ECHEC_MS);
    }
}

void Membre::passeReliee()
{
    // A connection that stopped before its reading thread reported the loss
    // counts as lost: scan again at once.
    if (connexion == nullptr || ! connexion->estConnectee())
    {
        relie = false;
        return;
    }

    // The parameter list is compared every PAUSE_RELIE_MS; queued messages go
    // out as soon as they arrive (envoyer wakes the thread).
    const auto maintenant = juce::Time::getMillisecondCounterHiRes();
    if (maintenant >= prochaineDescriptionMs)
    {
        prochaineDescriptionMs = maintenant + PAUSE_RELIE_MS;
        if (description)
        {
            const auto liste = description();
            auto texte = texteJson (liste);
            if (texte != derniereDescription)
            {
                derniereDescription = std::move (texte);
                emettre (texteJson (messageParametres (liste)));
            }
        }
    }
    viderSortants();
    const auto reste = prochaineDescriptionMs - juce::Time::getMillisecondCounterHiRes();
    wait (std::max (1, (int)std::ceil (reste)));
}

void Membre::balayer()
{
    const int premier = premierPort();
    for (int port = premier; port < premier + NB_PORTS && ! threadShouldExit(); ++port)
    {
        auto nouvelle = std::make_unique<Connexion> (*this);
        if (! nouvelle->connecter (ADRESSE, port, DELAI_CONNEXION_MS))
            continue;

        // The lost connection it replaces goes first: once it is gone (its
        // reading thread joined), a loss it reports can no longer unlink the new one.
        auto ancienne = std::exchange (connexion, std::move (nouvelle));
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
        // The greeting carries the current track name; what waited was meant
        // for a connection that is gone.
        sortants.clear();
    }
    const auto salut = messageBonjour (*this, pisteActuelle, liste);
    derniereDescription = texteJson (liste);
    prochaineDescriptionMs = juce::Time::getMillisecondCounterHiRes() + PAUSE_RELIE_MS;
    emettre (texteJson (salut));
}

void Membre::envoyer (const juce::var& message)
{
    if (! relie)
        return;
    const auto type = message["type"].toString();
    {
        std::lock_guard<std::mutex> l (verrouMembre);
        enfiler (type, message);
    }
    notify();
}

bool Membre::changerPiste (const juce::String& nom)
{
    if (nom.isEmpty())
        return false;
    const auto message = messagePiste (nom);
    {
        // The name and its message change together, so the message that
        // waits is always that of the stored name, whichever thread called last.
        std::lock_guard<std::mutex> l (verrouMembre);
        if (nom == piste)
            return false;
        piste = nom;
        if (! relie)
            return true; // the next greeting carries it
        enfiler ("piste", message);
    }
    notify();
    return true;
}

void Membre::enfiler (const juce::String& type, const juce::var& message)
{
    auto meme = std::find_if (sortants.begin(), sortants.end(), [&] (const Sortant& s) { return s.type == type; });
    if (meme != sortants.end())
        meme->message = message;
    else if (sortants.size() < SORTANTS_MAX)
        sortants.push_back ({type, message});
}

void Membre::viderSortants()
{
    std::vector<Sortant> lot;
    {
        std::lock_guard<std::mutex> l (verrouMembre);
        lot.swap (sortants);
    }
    for (const auto& s : lot)
    {
        if (threadShouldExit() || ! relie)
            return;
        emettre (texteJson (s.message));
    }
}

void Membre::emettre (const juce::String& texte)
{
    if (connexion != nullptr && relie)
        connexion->envoyerMessage (texte);
}
} // namespace tormise::reseau
