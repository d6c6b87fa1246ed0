/*
 * Keeps two settings, A and B, to switch between. Only the slot not in use is stored, in
 * valeursAutre; the one in use lives in the parameters themselves, so a switch exchanges the two.
 * ecrire and lire carry the other slot and the current letter through the state tree as extra
 * children marked by PREFIXE, without moving the parameters. The mutex guards both stored fields.
 */
#include "ComparaisonAB.h"

#include "Appliquer.h"

#include <cmath>

namespace corvelle
{
namespace
{
    const juce::Identifier typeParam ("PARAM"), cleId ("id"), cleValeur ("value");
    const juce::String idCourant = ComparaisonAB::PREFIXE + "courant";
} // namespace

ComparaisonAB::ComparaisonAB (juce::AudioProcessorValueTreeState& p)
    : parametres (p)
{
}

ComparaisonAB::Case ComparaisonAB::courante() const
{
    const std::lock_guard<std::mutex> l (verrou);
    return caseCourante;
}

std::optional<Valeurs> ComparaisonAB::autre() const
{
    const std::lock_guard<std::mutex> l (verrou);
    return valeursAutre;
}

void ComparaisonAB::basculer()
{
    const auto actuelles = lireValeurs (parametres);
    Valeurs cible;
    {
        const std::lock_guard<std::mutex> l (verrou);
        // With the other slot still empty, the target is the current setting: the first switch
        // changes the letter, fills the slot and leaves the parameters where they are.
        cible = valeursAutre.value_or (actuelles);
        valeursAutre = actuelles;
        caseCourante = caseCourante == Case::a ? Case::b : Case::a;
    }
    // Applied after the lock is released, because the changes notify listeners, and one that
    // called courante or autre on this thread would block on the non-recursive mutex.
    appliquerValeurs (parametres, cible);
}

void ComparaisonAB::copierVersAutre()
{
    const auto actuelles = lireValeurs (parametres);
    const std::lock_guard<std::mutex> l (verrou);
    valeursAutre = actuelles;
}

void ComparaisonAB::choisir (Case c)
{
    if (c != courante())
        basculer();
}

void ComparaisonAB::ecrire (juce::ValueTree& etat) const
{
    // Backwards, because removing a child shifts the indices after it. Clearing old entries first
    // keeps a repeated save from piling up duplicates.
    for (int i = etat.getNumChildren(); --i >= 0;)
        if (etat.getChild (i).getProperty (cleId).toString().startsWith (PREFIXE))
            etat.removeChild (i, nullptr);

    const std::lock_guard<std::mutex> l (verrou);
    // Writing nothing is enough here: lire gives A with an empty slot when it finds no entries.
    if (caseCourante == Case::a && ! valeursAutre)
        return;
    etat.appendChild (juce::ValueTree (typeParam, {{cleId, idCourant}, {cleValeur, caseCourante == Case::a ? 0 : 1}}), nullptr);
    if (valeursAutre)
        for (size_t i = 0; i < FAITS.size(); ++i)
            etat.appendChild (juce::ValueTree (typeParam, {{cleId, PREFIXE + FAITS[i].id}, {cleValeur, (*valeursAutre)[i]}}),
                              nullptr);
}

void ComparaisonAB::lire (const juce::ValueTree& etat)
{
    // The last element with an ID wins, as for the parameters; the other slot
    // is kept only whole, each value finite (clamped to its range).
    std::optional<double> courant;
    std::array<std::optional<double>, FAITS.size()> lues{};
    for (const auto& enfant : etat)
    {
        const auto id = enfant.getProperty (cleId).toString();
        if (! id.startsWith (PREFIXE) || ! enfant.hasProperty (cleValeur))
            continue;
        const double v = enfant.getProperty (cleValeur);
        if (! std::isfinite (v))
            continue;
        if (id == idCourant)
            courant = v;
        else if (const auto i = indexFait (id.substring (PREFIXE.length()).toStdString()); i < FAITS.size())
            lues[i] = juce::jlimit ((double)FAITS[i].min, (double)FAITS[i].max, v);
    }
    std::optional<Valeurs> autre;
    if (std::all_of (lues.begin(), lues.end(), [] (const auto& v) { return v.has_value(); }))
    {
        autre.emplace();
        for (size_t i = 0; i < FAITS.size(); ++i)
            (*autre)[i] = (float)*lues[i];
    }
    const std::lock_guard<std::mutex> l (verrou);
    // B is accepted only with a complete other slot, which a switch through basculer also leaves;
    // without one, a stored 1 reads as A.
    caseCourante = courant == 1.0 && autre ? Case::b : Case::a;
    valeursAutre = autre;
}
} // namespace corvelle
