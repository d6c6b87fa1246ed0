/*
 * Applies factory presets as programs: at once on the message thread or without a message loop,
 * otherwise through an async update. choisi is what the host reads back; enAttente is the index
 * still to apply, -1 for none.
 */
#include "Programmes.h"

#include "Appliquer.h"
#include "Preregles.h"

namespace corvelle
{
Programmes::Programmes (juce::AudioProcessorValueTreeState& p)
    : parametres (p)
{
}

Programmes::~Programmes()
{
    // An update still pending would call a destroyed object.
    cancelPendingUpdate();
}

int Programmes::nombre() noexcept
{
    return (int)preregles().size();
}

juce::String Programmes::nom (int index)
{
    return juce::isPositiveAndBelow (index, nombre()) ? juce::String::fromUTF8 (preregles()[(size_t)index].nom) : juce::String();
}

void Programmes::choisir (int index)
{
    if (! juce::isPositiveAndBelow (index, nombre()))
        return;
    choisi.store (index);
    // No message loop at all (a command-line tool): the caller is the only thread.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops an older request from another thread, which would otherwise overwrite these values
        // later.
        cancelPendingUpdate();
        enAttente.store (-1);
        appliquerValeurs (parametres, preregles()[(size_t)index].valeurs);
        return;
    }
    enAttente.store (index);
    triggerAsyncUpdate();
}

void Programmes::retablir (const juce::var& index)
{
    const auto texte = index.toString();
    // Three digits at most cannot overflow: "10" gives 10, while "-1" and "1000" give -1, hence
    // program 0.
    const int i = texte.containsOnly ("0123456789") && texte.length() <= 3 ? texte.getIntValue() : -1;
    // An update already triggered then finds -1 and leaves the restored values alone.
    enAttente.store (-1);
    choisi.store (texte.isNotEmpty() && juce::isPositiveAndBelow (i, nombre()) ? i : 0);
}

void Programmes::handleAsyncUpdate()
{
    const int index = enAttente.exchange (-1);
    if (juce::isPositiveAndBelow (index, nombre()))
        appliquerValeurs (parametres, preregles()[(size_t)index].valeurs);
}
} // namespace corvelle
