/*
 * Runs the server side of the monitor: one thread accepts connections, and each peer's own reading
 * thread delivers its messages to recu. recu updates the peer's record under verrou, then logs,
 * prints and answers from copies after releasing it. The output callbacks are serialised by
 * verrouSorties, taken here with verrou free. Peers leave the list under verrou but are destroyed
 * outside it, because destroying one joins a reading thread that may be waiting for that lock.
 * regler finds a peer and sends to it in one hold of verrou, so the peer cannot be destroyed in
 * between.
 */
#include "Moniteur.h"

#include "link/Reseau.h"
#include "link/Trame.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace corvelle::moniteur
{
using tormise::reseau::Liaison;

// One connected peer. Its callbacks run on its own reading thread.
class Moniteur::Pair : public Liaison
{
public:
    Pair (Moniteur& m, int numero)
        : moniteur (m)
    {
        infos.numero = numero;
    }
    // Stops the connection while infos and journalises still exist; left to the base destructor, a
    // callback could run after they are gone.
    ~Pair() override { deconnecter(); }

    void connectionLost() override
    {
        // The peer is reported here but not removed, since destroying it would join the very
        // thread running this callback. nettoyer takes it later.
        switch (fin())
        {
            case Fin::mauvaiseMagie:
                moniteur.signaler (nom() + ": header without the magic number, connection closed");
                break;
            case Fin::tropGrande:
                moniteur.signaler (nom() + ": frame announced larger than 1 MiB, connection closed");
                break;
            case Fin::erreur:
                moniteur.signaler (nom() + ": write failed, connection closed");
                break;
            case Fin::aucune:
            case Fin::fermee:
                break;
        }
    }

    void messageReceived (const juce::MemoryBlock& donnees) override
    {
        const auto message = tormise::reseau::lireJson (donnees);
        // A payload that does not parse, is not an object or has no string "type" ends this
        // connection. An unknown type passes, and recu then leaves the record unchanged.
        if (! message.isObject() || ! message["type"].isString())
        {
            moniteur.signaler (nom() + ": unreadable message (" + juce::String ((int)donnees.getSize()) +
                               " bytes), connection closed");
            deconnecter();
            return;
        }
        moniteur.recu (*this, message);
    }

    juce::String nom() const { return "peer " + juce::String (infos.numero); }

    Instance infos; // guarded by the monitor's verrou
    // The value last logged for each parameter id, at most PARAMETRES_MAX;
    // guarded by the monitor's verrou.
    std::vector<Instance::Parametre> journalises;

private:
    Moniteur& moniteur;
};

// The listening socket and the thread that accepts peers.
struct Moniteur::Ecoute : juce::Thread
{
    explicit Ecoute (Moniteur& m)
        : juce::Thread ("corvelle-monitor accept")
        , moniteur (m)
    {
    }
    void run() override { moniteur.accepter(); }

    Moniteur& moniteur;
    // Closed by arreter only after the thread has ended, because accepter polls its descriptor.
    juce::StreamingSocket socket;
};

Moniteur::Moniteur() = default;

Moniteur::~Moniteur()
{
    arreter();
}

bool Moniteur::ecouter (int port)
{
    // Listening again drops the earlier socket and all its peers, even when the new port then
    // cannot be opened.
    arreter();
    auto e = std::make_unique<Ecoute> (*this);
    if (port <= 0 || port > 65535 || ! e->socket.createListener (port, tormise::reseau::ADRESSE))
        return false;
    // Stored before the thread starts, because accepter reads the ecoute member from its first
    // line.
    ecoute = std::move (e);
    portEcoute = port;
    ecoute->startThread();
    return true;
}

int Moniteur::ecouterPremierLibre (int premier, int nb)
{
    // With premier 47860 and nb 6, ports 47860 to 47865 are tried in that order.
    for (int port = premier; port < premier + nb; ++port)
        if (ecouter (port))
            return port;
    return 0;
}

void Moniteur::arreter()
{
    if (ecoute != nullptr)
    {
        // The accept thread is joined before pairs is emptied: were it still running, it could add
        // a peer after the swap, and that peer would outlive the stop.
        ecoute->signalThreadShouldExit();
        ecoute->notify();
        ecoute->waitForThreadToExit (-1);
        ecoute->socket.close();
        ecoute.reset();
    }
    portEcoute = 0;
    std::vector<std::unique_ptr<Pair>> fin;
    {
        std::lock_guard<std::mutex> l (verrou);
        fin.swap (pairs);
    }
    fin.clear(); // joins the reading threads, outside the lock they may be waiting for
}

void Moniteur::accepter()
{
    const int fd = ecoute->socket.getRawSocketHandle();
    int pauseMs = 0; // after a failed accept: doubles up to PAUSE_ACCUEIL_MAX_MS
    while (! ecoute->threadShouldExit())
    {
        // Peers that ended or never greeted go here too, whether or not the
        // owner calls nettoyer().
        nettoyer();
        fermerLesMuets (false);
        if (pauseMs > 0)
            ecoute->wait (pauseMs); // woken early by arreter()
        // The 100 ms limit lets the loop notice an exit request and repeat the clean-up above even
        // when nobody connects. waitForNextConnection is entered only when a connection is
        // pending.
        pollfd p{fd, POLLIN, 0};
        if (::poll (&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0)
            continue;
        errno = 0;
        std::unique_ptr<juce::StreamingSocket> s (ecoute->socket.waitForNextConnection());
        if (s == nullptr)
        {
            // Out of file descriptors (or another failure of accept): the
            // pending connection stays readable, so back off instead of spinning,
            // and say so once.
            if (pauseMs == 0)
                signaler ("cannot accept new instances (" + juce::String (std::strerror (errno)) +
                          "); serving the connected ones and retrying");
            // Repeated failures give pauses of 50, 100, 200, 400, 800 and then 1000 ms.
            pauseMs = std::clamp (pauseMs * 2, PAUSE_ACCUEIL_MIN_MS, PAUSE_ACCUEIL_MAX_MS);
            continue;
        }
        if (pauseMs > 0)
            signaler ("accepting new instances again");
        pauseMs = 0;

        // Every peer is accepted and waits for its greeting; the cap on
        // instances applies when it greets.
        fermerLesMuets (true);
        auto pair = std::make_unique<Pair> (*this, prochainNumero++);
        // Set before the peer joins pairs, since fermerLesMuets measures the greeting delay from
        // it; left at 0, a new peer could count as late at once.
        pair->infos.debutMs = juce::Time::getMillisecondCounterHiRes();
        // Adopted under no lock: its reading thread may need verrou at once.
        if (! pair->adopter (std::move (s)))
            continue;
        std::lock_guard<std::mutex> l (verrou);
        pairs.push_back (std::move (pair));
    }
}

void Moniteur::fermerLesMuets (bool place)
{
    std::vector<std::unique_ptr<Pair>> fin;
    int enRetard = 0, pourLaPlace = 0;
    {
        const auto maintenant = juce::Time::getMillisecondCounterHiRes();
        std::lock_guard<std::mutex> l (verrou);
        std::size_t enAttente = 0;
        for (auto it = pairs.begin(); it != pairs.end();)
        {
            const auto& i = (*it)->infos;
            // Greeted peers are exempt for good, and those already disconnected are left to
            // nettoyer, so neither kind counts as waiting.
            if (i.salue || ! (*it)->estConnectee())
            {
                ++it;
                continue;
            }
            if (maintenant - i.debutMs >= DELAI_SALUT_MS)
            {
                ++enRetard;
                fin.push_back (std::move (*it));
                it = pairs.erase (it);
                continue;
            }
            ++enAttente;
            ++it;
        }
        // The peers are in connection order: the first waiting ones are the oldest.
        for (auto it = pairs.begin(); place && enAttente >= ATTENTE_MAX && it != pairs.end();)
        {
            if ((*it)->infos.salue || ! (*it)->estConnectee())
            {
                ++it;
                continue;
            }
            // The newcomer is not in pairs yet. With 32 peers waiting, one is closed and 31 stay,
            // so the newcomer brings the number back to 32.
            ++pourLaPlace;
            --enAttente;
            fin.push_back (std::move (*it));
            it = pairs.erase (it);
        }
    }
    if (enRetard > 0)
        signaler (juce::String (enRetard) + (enRetard == 1 ? " peer" : " peers") + " closed: no greeting within " +
                  juce::String ((int)(DELAI_SALUT_MS / 1000.0)) + " s");
    if (pourLaPlace > 0)
        signaler (juce::String (pourLaPlace) + " silent " + (pourLaPlace == 1 ? "peer" : "peers") +
                  " closed: " + juce::String ((int)ATTENTE_MAX) + " connections already waiting to greet");
    fin.clear(); // joins their reading threads, outside the lock they may be waiting for
}

void Moniteur::nettoyer()
{
    // Declared outside the locked block, so the ended peers are destroyed on return, after verrou
    // has been released.
    std::vector<std::unique_ptr<Pair>> fin;
    {
        std::lock_guard<std::mutex> l (verrou);
        for (auto it = pairs.begin(); it != pairs.end();)
        {
            if (! (*it)->estConnectee())
            {
                fin.push_back (std::move (*it));
                it = pairs.erase (it);
            }
            else
                ++it;
        }
    }
}

void Moniteur::signaler (const juce::String& ligne)
{
    // The mutex is not recursive: the erreur callback must not lead back to signaler, and no
    // caller may already hold verrouSorties.
    std::lock_guard<std::mutex> l (verrouSorties);
    if (erreur)
        erreur (ligne);
}

bool Moniteur::journaliser (const juce::String& chemin, juce::String& erreurTexte)
{
    auto j = Journal::ouvrir (chemin, erreurTexte);
    if (j == nullptr)
        return false;
    j->echec = [this] (const juce::String& raison) { signaler (raison); };
    // The header is written before the journal is published below, so no row from a reading thread
    // can come ahead of it.
    j->commencer();
    std::lock_guard<std::mutex> l (verrou);
    journal = std::move (j);
    return true;
}

void Moniteur::recu (Pair& pair, const juce::var& message)
{
    const auto type = message["type"].toString();
    const auto maintenant = juce::Time::getMillisecondCounterHiRes();
    juce::String heure;
    {
        // The local-time conversion reads the C library's time-zone state,
        // which is not safe from several reading threads at once.
        std::lock_guard<std::mutex> l (verrouSorties);
        heure = juce::Time::getCurrentTime().toISO8601 (true);
    }
    bool saluer = false, refuser = false;
    juce::String id, piste;
    std::vector<Instance::Parametre> changes; // for the log
    std::optional<std::pair<float, float>> mesure;
    Journal* j = nullptr;
    {
        std::lock_guard<std::mutex> l (verrou);
        auto& i = pair.infos;
        // The list as the table shows it, and a row for each value that
        // differs from the one last logged for its id.
        auto lireParametres = [&i, &changes, &pair] (const juce::var& liste)
        {
            // Anything but an array leaves the previous list in place; an empty array clears it.
            const auto* a = liste.getArray();
            if (a == nullptr)
                return;
            std::vector<Instance::Parametre> lus;
            for (int k = 0; k < std::min (a->size(), (int)PARAMETRES_MAX); ++k)
            {
                const auto& p = a->getReference (k);
                Instance::Parametre lu{p["id"].toString(), p["texte"].toString()};
                auto meme = std::find_if (lus.begin(), lus.end(), [&] (const auto& q) { return q.id == lu.id; });
                if (meme != lus.end())
                    *meme = std::move (lu);
                else
                    lus.push_back (std::move (lu));
            }
            for (const auto& p : lus)
            {
                // This list is kept apart from the displayed one and never shrinks, so a parameter
                // that vanishes from a report and returns with the same text adds no row. A value
                // of 4:1 reported twice gives one row, and a change to 10:1 a second. Once 256 ids
                // are held, a new id is shown but not logged.
                auto& ecrits = pair.journalises;
                auto ecrit = std::find_if (ecrits.begin(), ecrits.end(), [&] (const auto& q) { return q.id == p.id; });
                if (ecrit == ecrits.end() && ecrits.size() < PARAMETRES_MAX)
                    ecrits.push_back (p);
                else if (ecrit == ecrits.end())
                    continue;
                else if (ecrit->texte != p.texte)
                    ecrit->texte = p.texte;
                else
                    continue;
                changes.push_back (p);
            }
            i.parametres = std::move (lus);
        };

        // The peer itself is not counted, as it has not greeted yet: the 64th instance finds 63
        // and gets in, the 65th finds 64 and is refused. A repeated greeting from a greeted peer
        // skips the cap and refreshes its record.
        if (type == "bonjour" && ! i.salue &&
            (std::size_t)std::count_if (pairs.begin(), pairs.end(),
                                        [] (const auto& q) { return q->infos.salue && q->estConnectee(); }) >= INSTANCES_MAX)
            refuser = true;
        else if (type == "bonjour")
        {
            i.salue = true;
            i.id = message["id"].toString();
            i.plugin = message["plugin"].toString();
            i.version = message["version"].toString();
            i.piste = message["piste"].toString();
            i.logiciel = message["logiciel"].toString();
            lireParametres (message["parametres"]);
            saluer = true;
        }
        else if (type == "parametres")
            lireParametres (message["parametres"]);
        else if (type == "piste")
            i.piste = message["piste"].toString();
        else if (type == "mesures")
        {
            i.reductionDb = (float)(double)message["reduction"];
            i.entreeDb = (float)(double)message["entree"];
            i.historique.push_back ({maintenant, i.reductionDb});
            // Both limits apply: readings older than 30 s go, and so does the oldest one when a
            // 1025th arrives. Trimming from the front is enough because readings are appended in
            // order of arrival.
            while (! i.historique.empty() &&
                   (i.historique.size() > Instance::HISTOIRE_MAX || i.historique.front().ms < maintenant - Instance::HISTOIRE_MS))
                i.historique.pop_front();
            mesure = std::make_pair (i.reductionDb, i.entreeDb);
        }
        // Copied so that the file, the output callbacks and the socket are used without verrou; a
        // slow disk then does not hold up the other peers.
        id = i.id;
        piste = i.piste;
        j = journal.get(); // lives as long as the monitor
    }
    if (refuser)
    {
        // Closed once it greets: the instance sees a lost connection and
        // scans again later.
        if (! refusSignale.exchange (true))
            signaler ("already serving " + juce::String ((int)INSTANCES_MAX) + " instances: refusing more until one leaves");
        // Returning here keeps a refused greeting out of the JSON output and leaves it without a
        // "bienvenue".
        pair.deconnecter();
        return;
    }
    // An accepted greeting lets the next refusal be reported again.
    if (saluer)
        refusSignale = false;

    if (j != nullptr)
    {
        if (mesure)
            j->mesure (heure, id, piste, mesure->first, mesure->second);
        for (const auto& p : changes)
            j->parametre (heure, id, piste, p.id, p.texte);
    }
    if (json)
    {
        // numero can be read without verrou because it is set in the constructor and not changed
        // afterwards.
        const auto ligne =
            tormise::reseau::objet ({{"pair", pair.infos.numero}, {"instance", id}, {"horodatage", heure}, {"message", message}});
        std::lock_guard<std::mutex> l (verrouSorties);
        json (tormise::reseau::texteJson (ligne));
    }
    if (saluer)
        pair.envoyerMessage (tormise::reseau::texteJson (tormise::reseau::objet ({{"type", "bienvenue"}})));
}

std::vector<Instance> Moniteur::instances()
{
    // Whole records are copied, history included, so the caller can draw the table without holding
    // verrou.
    std::vector<Instance> liste;
    std::lock_guard<std::mutex> l (verrou);
    for (const auto& p : pairs)
        if (p->infos.salue && p->estConnectee())
            liste.push_back (p->infos);
    return liste;
}

Moniteur::Pair* Moniteur::trouver (const juce::String& instance, juce::String& erreurTexte)
{
    // The filter and order are those of instances(), so row 2 of the table is lignes[1] here as
    // long as no instance has come or gone since. The pointer returned is valid only while the
    // caller keeps verrou.
    std::vector<Pair*> lignes;
    for (const auto& p : pairs)
        if (p->infos.salue && p->estConnectee())
            lignes.push_back (p.get());

    // One to three digits name a row; anything else is the start of an id.
    if (instance.containsOnly ("0123456789") && instance.length() >= 1 && instance.length() <= 3)
    {
        // With three rows, "2" and "002" both give the second, while "0" and "12" are unknown and
        // are not tried as id prefixes. "1234" has four digits and is matched against the ids.
        const int rang = instance.getIntValue();
        if (rang >= 1 && rang <= (int)lignes.size())
            return lignes[(size_t)rang - 1];
        erreurTexte = "unknown instance: " + instance;
        return nullptr;
    }
    Pair* trouve = nullptr;
    for (auto* p : lignes)
        if (instance.isNotEmpty() && p->infos.id.startsWithIgnoreCase (instance))
        {
            // A second match is an error, so a command never goes to an arbitrary one of two
            // instances. Two peers with the same id can still be told apart by row number.
            if (trouve != nullptr)
            {
                erreurTexte = "ambiguous instance: " + propre (instance, 40);
                return nullptr;
            }
            trouve = p;
        }
    if (trouve == nullptr)
        erreurTexte = "unknown instance: " + propre (instance, 40);
    return trouve;
}

juce::String Moniteur::regler (const juce::String& instance, const juce::String& parametre, double v, bool brut)
{
    std::lock_guard<std::mutex> l (verrou);
    juce::String erreurTexte;
    auto* p = trouver (instance, erreurTexte);
    if (p == nullptr)
        return erreurTexte;
    // Only ids in the instance's latest list are accepted, so before it has reported one every
    // parameter is unknown.
    const auto& params = p->infos.parametres;
    if (std::none_of (params.begin(), params.end(), [&] (const auto& q) { return q.id == parametre; }))
        return "unknown parameter: " + propre (parametre, 40);
    // The key tells the instance how to read v: "brut" when brut is true, "valeur" otherwise. The
    // record is not touched here; the table changes when the instance reports the new value.
    const auto message = tormise::reseau::objet ({{"type", "regler"}, {"parametre", parametre}, {brut ? "brut" : "valeur", v}});
    if (! p->envoyerMessage (tormise::reseau::texteJson (message)))
        return "cannot send to " + p->nom();
    return {};
}

} // namespace corvelle::moniteur
