#include "AutoRendu.h"

#include "Erreur.h"
#include "Rendu.h"

#include <memory>

namespace corvelle::rendu
{
namespace
{
    using tormise::autoreglage::Auto;

    // Gives the message loop time until the controller leaves the state it is in.
    void attendreTant (const Auto& a, Auto::Etat etat)
    {
        // Far more than one tick and one analysis take; only a stuck run meets it.
        const double limite = juce::Time::getMillisecondCounterHiRes() + 120000.0;
        while (a.etat() == etat)
        {
            if (juce::Time::getMillisecondCounterHiRes() > limite)
                throw outils::Erreur ("the Auto run did not finish");
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }
} // namespace

ResultatAuto executerAuto (CorvelleProcessor& processeur, outils::LecteurAudio& lecteur, int bloc)
{
    const double frequence = lecteur.frequence();
    auto& a = processeur.autoReglage;
    // The controller's clock reads the audio time fed so far (shared, so that the
    // controller never holds a dangling reference, whatever happens here).
    const auto maintenantMs = std::make_shared<double> (0.0);
    a.horloge = [maintenantMs] { return *maintenantMs; };
    a.lier (processeur.parametres);
    a.lancer();

    const double limiteMs = Auto::LIMITE_S * 1000.0;
    Etapes etapes;
    etapes.apresBloc = [&] (juce::int64 debut, int longueur)
    {
        *maintenantMs = (double)(debut + longueur) * 1000.0 / frequence;
        // The limit is reached in audio time: wait for the tick that ends the
        // listening before feeding more, as a host playing in real time would.
        if (a.etat() == Auto::ecoute && *maintenantMs >= limiteMs)
            attendreTant (a, Auto::ecoute);
        // Nothing after a full capture or the end of the listening changes the run.
        return a.etat() == Auto::ecoute && a.ecrits() < a.capacite();
    };
    rendre (processeur, lecteur, bloc, etapes);

    // The file ended first: full capture or not, the next tick ends the listening.
    if (a.etat() == Auto::ecoute && a.ecrits() < a.capacite())
        *maintenantMs = std::max (*maintenantMs, limiteMs);
    attendreTant (a, Auto::ecoute);
    attendreTant (a, Auto::calcul);
    a.horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

    ResultatAuto r;
    r.message = a.message();
    r.reussi = a.etat() == Auto::applique;
    if (r.reussi)
        r.consignes = a.dernierResultat().consignes;
    return r;
}
} // namespace corvelle::rendu
