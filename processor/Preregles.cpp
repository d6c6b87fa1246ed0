/*
 * Finds a factory preset by identifier or name, in program order.
 */
#include "Preregles.h"

#include <juce_core/juce_core.h>

namespace corvelle
{
const Preregle* trouverPreregle (std::string_view idOuNom)
{
    // A string_view may lack a closing null, so its length is passed.
    const auto cherche = juce::String::fromUTF8 (idOuNom.data(), (int)idOuNom.size());
    for (const auto& p : PREREGLAGES)
        if (cherche.equalsIgnoreCase (p.id) || cherche.equalsIgnoreCase (juce::String::fromUTF8 (p.nom)))
            return &p;
    return nullptr;
}
} // namespace corvelle
