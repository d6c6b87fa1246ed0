/*
 * Remembers, for each of the two A/B slots, which preset its settings came from and the parameter
 * values that preset left behind. The text shown is worked out on demand by comparing those values
 * with the live parameters, so moving a knob needs no call here. Applying or saving a preset goes
 * through retenir(), which takes the snapshot once the parameters are in place. programmeVu
 * separates a program change made here from one made by the host, and suivre() has to run once
 * before the slots have names.
 */
#include "SelectionPresets.h"

#include "Outils.h"
#include "processor/Appliquer.h"

#include <cmath>

using corvelle::ComparaisonAB;
namespace perso = corvelle::perso;

namespace
{
size_t indexCase (ComparaisonAB::Case c)
{
    return c == ComparaisonAB::Case::a ? 0 : 1;
}
} // namespace

SelectionPresets::SelectionPresets (CorvelleProcessor& p, juce::File d)
    : dossier (std::move (d))
    , proc (p)
{
}

SelectionPresets::Choix& SelectionPresets::choixCourant()
{
    return choix[indexCase (proc.ab.courante())];
}

const SelectionPresets::Choix& SelectionPresets::courant() const
{
    return choix[indexCase (proc.ab.courante())];
}

bool SelectionPresets::suivre()
{
    const int programme = proc.programmes.courant();
    if (programme == programmeVu)
        return false;
    // Taken before the slot is overwritten, so the result tells whether the visible text differs
    // and not merely whether the program number did.
    const auto avant = texte();
    programmeVu = programme;
    // Compared with the program's own values: a project restored with the
    // knobs moved from it shows the mark at once. At the first look both
    // slots start from it, as a fresh A/B does.
    const Choix c{corvelle::Programmes::nom (programme), false, corvelle::preregles()[(size_t)programme].valeurs};
    if (choix[0].nom.isEmpty())
        choix = {c, c};
    else
        choixCourant() = c;
    return texte() != avant;
}

bool SelectionPresets::modifie() const
{
    const auto& c = courant();
    const auto maintenant = corvelle::lireValeurs (proc.parametres);
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
    {
        const auto& f = corvelle::FAITS[i];
        // The tolerance is one ten-thousandth of the parameter's range: over a span of 60 units, a
        // difference up to 0.006 still counts as unmoved.
        if (std::abs (maintenant[i] - c.valeurs[i]) > 1.0e-4f * (f.max - f.min))
            return true;
    }
    return false;
}

juce::String SelectionPresets::texte() const
{
    return courant().nom + (modifie() ? " *" : "");
}

std::vector<SelectionPresets::Entree> SelectionPresets::liste() const
{
    std::vector<Entree> l;
    for (int i = 0; i < corvelle::Programmes::nombre(); ++i)
        l.push_back ({corvelle::Programmes::nom (i), i});
    for (const auto& e : perso::lister (dossier))
        l.push_back ({e.nom, -1});
    return l;
}

void SelectionPresets::retenir (const juce::String& nom, bool estPerso)
{
    auto& c = choixCourant();
    c.nom = nom;
    c.perso = estPerso;
    // Read back from the parameters and not taken from the preset, so any rounding they apply is
    // not mistaken for a moved knob; the preset must already be applied.
    c.valeurs = corvelle::lireValeurs (proc.parametres);
}

void SelectionPresets::choisirUsine (int index)
{
    if (! juce::isPositiveAndBelow (index, corvelle::Programmes::nombre()))
        return;
    proc.setCurrentProgram (index);
    // Marks the program as seen, so the next suivre() does not take this choice for one of the
    // host's.
    programmeVu = proc.programmes.courant();
    retenir (corvelle::Programmes::nom (index), false);
    proc.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

bool SelectionPresets::choisirPerso (const juce::String& nom)
{
    const auto e = perso::trouver (dossier, nom);
    // An empty string from appliquer() means success; the slot is renamed only after that.
    if (! e || perso::appliquer (proc.parametres, e->fichier).isNotEmpty())
        return false;
    retenir (e->nom, true);
    return true;
}

void SelectionPresets::avancer (int pas)
{
    const auto l = liste();
    const auto& c = courant();
    int ici = -1;
    for (int i = 0; i < (int)l.size(); ++i)
        if ((l[(size_t)i].usine < 0) == c.perso &&
            (c.perso ? l[(size_t)i].nom.equalsIgnoreCase (c.nom) : l[(size_t)i].nom == c.nom))
            ici = i;
    // From a preset no longer listed (a user's deleted elsewhere): the first or the last.
    const int n = (int)l.size();
    // Adding n before the second modulo keeps the index from going negative, as % keeps the sign
    // of its left operand: with 5 entries, going back from 0 gives (-1 % 5 + 5) % 5 = 4.
    const int suivant = ici < 0 ? (pas > 0 ? 0 : n - 1) : ((ici + pas) % n + n) % n;
    const auto& e = l[(size_t)suivant];
    if (e.usine >= 0)
        choisirUsine (e.usine);
    else if (! choisirPerso (e.nom))
        retenir (c.nom, c.perso); // unreadable: stays where it was
}

bool SelectionPresets::existe (const juce::String& nom) const
{
    return perso::trouver (dossier, nom).has_value();
}

juce::String SelectionPresets::enregistrer (const juce::String& nom)
{
    using corvelle::utf8;
    if (perso::nomPropre (nom).isEmpty())
        return utf8 ("Ce nom ne garde aucun caract\xc3\xa8re utilisable pour un fichier.");
    juce::MemoryBlock etat;
    proc.getStateInformation (etat);
    juce::String erreur;
    const auto fichier = perso::enregistrer (dossier, nom, etat, erreur);
    if (! fichier)
        return utf8 ("Impossible d'enregistrer le pr\xc3\xa9r\xc3\xa9glage dans ") + dossier.getFullPathName() + ".";
    // The slot takes the name the file really bears, which may differ from the one typed.
    retenir (fichier->getFileNameWithoutExtension(), true);
    return {};
}

bool SelectionPresets::supprimerCourant()
{
    auto& c = choixCourant();
    if (! c.perso || ! perso::supprimer (dossier, c.nom))
        return false;
    // The values stay; the name is the program's again, marked when they differ from it.
    const int programme = proc.programmes.courant();
    c.nom = corvelle::Programmes::nom (programme);
    c.perso = false;
    c.valeurs = corvelle::preregles()[(size_t)programme].valeurs;
    return true;
}

void SelectionPresets::choisirCase (ComparaisonAB::Case c)
{
    // A slot never used takes the current settings at the first switch, and their name with them.
    if (! proc.ab.autre().has_value())
        choix[1 - indexCase (proc.ab.courante())] = courant();
    // Comes last, because the copy above needs courante() to still report the slot being left.
    proc.ab.choisir (c);
}

// The reference values travel with the name, so a modified A shows the same mark in B.
void SelectionPresets::copierVersAutre()
{
    proc.ab.copierVersAutre();
    const size_t ici = indexCase (proc.ab.courante());
    choix[1 - ici] = choix[ici];
}
