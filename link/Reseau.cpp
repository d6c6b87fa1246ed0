/*
 * Chooses the link's first port from the environment and builds ordered JSON objects for its
 * messages.
 */
#include "Reseau.h"

#include <cstdlib>

namespace tormise::reseau
{
int portDepuisTexte (const char* texte) noexcept
{
    if (texte == nullptr)
        return PORT_PAR_DEFAUT;
    // Leading digits only, like atoi, but without its overflow: anything past
    // the largest port is refused anyway.
    while (*texte == ' ' || (*texte >= '\t' && *texte <= '\r'))
        ++texte;
    if (*texte == '-')
        return PORT_PAR_DEFAUT;
    if (*texte == '+')
        ++texte;
    long valeur = 0;
    // Stopping once past 65535 keeps valeur at 655359 or less, so a long run of digits cannot
    // overflow.
    for (; *texte >= '0' && *texte <= '9' && valeur <= 65535; ++texte)
        valeur = valeur * 10 + (*texte - '0');
    // The last port of the scan must fit too: 65530 is accepted since 65530 + 5 = 65535, while
    // 65531 falls back to the default.
    return valeur >= PORT_MINIMUM_ESSAI && valeur + NB_PORTS - 1 <= 65535 ? (int)valeur : PORT_PAR_DEFAUT;
}

int premierPort()
{
    static const int port = portDepuisTexte (std::getenv (VARIABLE_PORT));
    return port;
}

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [cle, valeur] : proprietes)
        o->setProperty (cle, valeur);
    return juce::var (o);
}
} // namespace tormise::reseau
