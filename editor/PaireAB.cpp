/*
 * Shows which settings slot is current and lets clicks switch slots or copy one to the other. Each
 * click acts on the selection first, then `suivre` reads the slot back from the processor, so the
 * keys hold no slot of their own.
 */
#include "PaireAB.h"

#include "Outils.h"

using corvelle::utf8;
using Case = corvelle::ComparaisonAB::Case;

PaireAB::PaireAB (SelectionPresets& s)
    : selection (s)
{
    a.setTooltip (utf8 ("A : le premier jeu de r\xc3\xa9glages. Passe de A \xc3\xa0 B pour comparer deux r\xc3\xa9glages."));
    b.setTooltip (utf8 ("B : le second jeu de r\xc3\xa9glages. Passe de A \xc3\xa0 B pour comparer deux r\xc3\xa9glages."));
    copie.setTooltip (utf8 ("Copie les r\xc3\xa9glages affich\xc3\xa9s dans l'autre jeu, pour en essayer une variante."));
    a.clic = [this] { selection.choisirCase (Case::a), suivre(); };
    b.clic = [this] { selection.choisirCase (Case::b), suivre(); };
    copie.clic = [this] { selection.copierVersAutre(), suivre(); };
    addAndMakeVisible (a);
    addAndMakeVisible (b);
    addAndMakeVisible (copie);
    // The current slot may already be B when the pair is built.
    suivre();
}

void PaireAB::resized()
{
    // [A][B] side by side, 2 px apart, then the copy key 6 px further.
    auto zone = getLocalBounds();
    a.setBounds (zone.removeFromLeft (28));
    zone.removeFromLeft (2);
    b.setBounds (zone.removeFromLeft (28));
    zone.removeFromLeft (6);
    copie.setBounds (zone);
}

void PaireAB::suivre()
{
    const bool surA = selection.processeur().ab.courante() == Case::a;
    a.setAllumee (surA);
    b.setAllumee (! surA);
    // The literals are split after the arrow because A and B are hex digits and would otherwise
    // extend the \x92 escape.
    copie.setLibelle (utf8 (surA ? "A\xe2\x86\x92"
                                   "B"
                                 : "B\xe2\x86\x92"
                                   "A"));
}
