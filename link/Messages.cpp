/*
 * Builds the analyser messages as juce::var objects through objet, leaving their conversion to
 * text to the caller. The greeting reads its identity fields from the member, but takes the track
 * name as an argument because membre.piste is guarded by a lock not taken here.
 */
#include "Messages.h"

#include <cmath>

namespace tormise::reseau
{
juce::var messageBonjour (const Membre& membre, const juce::String& piste, const juce::var& parametres)
{
    return objet ({{"type", "bonjour"},
                   {"id", membre.identifiant},
                   {"plugin", membre.produit},
                   {"role", membre.role},
                   {"version", membre.version},
                   {"piste", piste},
                   {"logiciel", membre.logiciel},
                   {"parametres", parametres}});
}

juce::var messageParametres (const juce::var& parametres)
{
    return objet ({{"type", "parametres"}, {"parametres", parametres}});
}

juce::var messagePiste (const juce::String& piste)
{
    return objet ({{"type", "piste"}, {"piste", piste}});
}

juce::var messageMesures (float reductionDb, float entreeDb)
{
    return objet ({{"type", "mesures"}, {"reduction", reductionDb}, {"entree", entreeDb}});
}

float niveauEntreeDb (float crete) noexcept
{
    // Written negated so that NaN also gives -150; a peak of 0.5 gives about -6.02.
    if (! (crete > 0.0f))
        return -150.0f;
    return std::max (20.0f * std::log10 (crete), -150.0f);
}
} // namespace tormise::reseau
