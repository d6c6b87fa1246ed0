#include "Connexion.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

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

    struct Reglage
    {
        juce::String id;
        bool brut = false;
        float valeur = 0.0f;
    };

    // A "regler" request: "brut" in the parameter's own units when present,
    // otherwise the normalised "valeur"; a missing "parametre" is the empty ID.
    Reglage lireReglage (const juce::var& message)
    {
        Reglage r{message["parametre"].toString(), message.hasProperty ("brut"), 0.0f};
        r.valeur = nombre (message[r.brut ? "brut" : "valeur"]);
        return r;
    }

    void appliquer (Membre& m, const Reglage& r)
    {
        auto& rappel = r.brut ? m.regleBrut : m.regleValeur;
        if (rappel)
            rappel (r.id, r.valeur);
    }
} // namespace

// What waits for the message thread. It outlives its connection while a
// delivery is queued; `membre` is cleared when the connection goes, under
// `vie`, which a delivery holds while it calls the member.
struct Membre::Connexion::Boite
{
    std::recursive_mutex vie;
    Membre* membre = nullptr;

    std::mutex verrou;
    std::condition_variable place;
    std::vector<Reglage> reglages; // one per parameter, in the order of their first request
    std::vector<juce::var> autres;
    bool livraisonPrevue = false;
    double derniereLivraisonMs = -1.0e9;

    // Message thread: applies what waits, one request per parameter.
    static void livrer (const std::shared_ptr<Boite>& b)
    {
        std::lock_guard<std::recursive_mutex> l (b->vie);
        std::vector<Reglage> lot;
        std::vector<juce::var> messages;
        {
            std::lock_guard<std::mutex> v (b->verrou);
            lot.swap (b->reglages);
            messages.swap (b->autres);
            b->livraisonPrevue = false;
        }
        b->place.notify_all();
        if (b->membre == nullptr)
            return;
        for (const auto& r : lot)
            appliquer (*b->membre, r);
        for (const auto& m : messages)
            if (b->membre->autreMessage)
                b->membre->autreMessage (m);
    }
};

Membre::Connexion::Connexion (Membre& m)
    : boite (std::make_shared<Boite>())
    , membre (m)
{
    boite->membre = &m;
}

Membre::Connexion::~Connexion()
{
    deconnecter(); // joins the reading thread, the only one that waits for room
    std::lock_guard<std::recursive_mutex> l (boite->vie);
    boite->membre = nullptr;
}

void Membre::Connexion::connectionLost()
{
    membre.relie = false;
}

// Reading thread.
void Membre::Connexion::messageReceived (const juce::MemoryBlock& donnees)
{
    const auto message = lireJson (donnees);
    const auto type = message["type"].toString();
    if (type == "bienvenue" || (type != "regler" && ! membre.autreMessage))
        return;

    std::unique_lock<std::mutex> v (boite->verrou);
    auto attendrePlace = [&] (auto&& pleine)
    {
        while (pleine() && estConnectee())
            boite->place.wait_for (v, std::chrono::milliseconds (100));
        return ! pleine();
    };

    if (type == "regler")
    {
        auto r = lireReglage (message);
        auto meme = [&] {
            return std::find_if (boite->reglages.begin(), boite->reglages.end(), [&] (const Reglage& q) { return q.id == r.id; });
        };
        if (auto it = meme(); it != boite->reglages.end())
            *it = std::move (r); // the last value wins
        else if (attendrePlace ([&] { return boite->reglages.size() >= REGLAGES_MAX; }))
            boite->reglages.push_back (std::move (r));
        else
            return;
    }
    else if (attendrePlace ([&] { return boite->autres.size() >= AUTRES_MAX; }))
        boite->autres.push_back (message);
    else
        return;

    if (boite->livraisonPrevue)
        return;
    // At most one delivery every INTERVALLE_LIVRAISON_MS: requests arriving
    // meanwhile merge into it.
    const auto attente = boite->derniereLivraisonMs + INTERVALLE_LIVRAISON_MS - juce::Time::getMillisecondCounterHiRes();
    if (attente > 0.0)
    {
        v.unlock();
        juce::Thread::sleep ((int)std::ceil (attente));
        v.lock();
        if (boite->livraisonPrevue)
            return;
    }
    boite->livraisonPrevue = true;
    boite->derniereLivraisonMs = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::callAsync ([b = boite] { Boite::livrer (b); });
}
} // namespace tormise::reseau
