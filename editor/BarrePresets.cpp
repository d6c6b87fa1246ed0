// The preset bar: its keys, the name window, the menu and saving a preset
// under a typed name.

#include "BarrePresets.h"

#include "Outils.h"
#include "Palette.h"

using corvelle::utf8;

// Turns key clicks, menu choices and typed names into calls on the shared selection object, then
// shows the name it reports. A menu result goes from montrerMenu to choisir, which loads a preset,
// opens the text field or asks before deleting. A typed name goes through validerSaisie to
// enregistrerSous, with a question in between when the name is taken. Menus and questions are
// asynchronous, so their callbacks hold a SafePointer to the bar and check it first. After the
// selection changes, suivre refreshes the cached text that the name window paints.
BarrePresets::BarrePresets (SelectionPresets& s)
    : selection (s)
{
    // The literal is split because a hex escape takes in every hex digit after it: the "c" and the
    // "d" of "dent" would otherwise be read as part of \xa9.
    precedent.setTooltip (utf8 ("Pr\xc3\xa9r\xc3\xa9glage pr\xc3\xa9"
                                "c\xc3\xa9"
                                "dent, dans l'ordre du menu : ceux d'usine, puis les tiens."));
    suivant.setTooltip (utf8 ("Pr\xc3\xa9r\xc3\xa9glage suivant, dans l'ordre du menu : ceux d'usine, puis les tiens."));
    fenetre.setTooltip (utf8 ("Pr\xc3\xa9r\xc3\xa9glages : clique pour choisir un point de d\xc3\xa9part, enregistrer "
                              "le tien ou en supprimer un. Une \xc3\xa9toile : les boutons ont boug\xc3\xa9 depuis."));
    precedent.clic = [this] { selection.avancer (-1), suivre(); };
    suivant.clic = [this] { selection.avancer (1), suivre(); };

    saisie.setFont (police (12.0f, false));
    saisie.setJustification (juce::Justification::centredLeft);
    saisie.setIndents (6, 0);
    saisie.setInputRestrictions (corvelle::perso::LONGUEUR_NOM_MAX);
    saisie.setTextToShowWhenEmpty (utf8 ("Nom du pr\xc3\xa9r\xc3\xa9glage"), F::ecrit2);
    saisie.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0B0B0Du));
    saisie.setColour (juce::TextEditor::textColourId, F::ecrit);
    saisie.setColour (juce::TextEditor::highlightColourId, corvelle::cerise.withAlpha (0.5f));
    saisie.setColour (juce::TextEditor::outlineColourId, corvelle::ceriseNuit);
    saisie.setColour (juce::TextEditor::focusedOutlineColourId, corvelle::cerise);
    saisie.setColour (juce::CaretComponent::caretColourId, F::ecrit);
    saisie.onReturnKey = [this] { validerSaisie (saisie.getText()); };
    saisie.onEscapeKey = [this] { saisie.setVisible (false); };
    saisie.onFocusLost = [this] { saisie.setVisible (false); };

    // The casts give the braced list a single element type, since the keys and the window are of
    // different classes.
    for (auto* c : {static_cast<juce::Component*> (&precedent), static_cast<juce::Component*> (&fenetre),
                    static_cast<juce::Component*> (&suivant)})
        addAndMakeVisible (c);
    // Added hidden, and after the window, so that it lies on top of the name once shown.
    addChildComponent (saisie);
    suivre();
}

// At a width of 200, the keys take 0 to 26 and 174 to 200, and the window 30 to 170.
void BarrePresets::resized()
{
    // ◀ [ name ] ▶, the keys 26 px wide, 4 px apart.
    auto zone = getLocalBounds();
    precedent.setBounds (zone.removeFromLeft (26));
    suivant.setBounds (zone.removeFromRight (26));
    fenetre.setBounds (zone.reduced (4, 0));
    // The field overlaps the painted recess by 1 px above and below, so the old name doesn't show
    // around it.
    saisie.setBounds (fenetre.getBounds().withTrimmedTop (1).withTrimmedBottom (4));
}

void BarrePresets::suivre()
{
    // The selection must catch up first, as the text read next depends on its state.
    selection.suivre();
    const auto texte = selection.texte();
    // Comparing with the cached text makes repeated calls cheap: an unchanged name causes no
    // repaint.
    if (texte != affiche)
    {
        affiche = texte;
        fenetre.repaint();
    }
}

void BarrePresets::Fenetre::paint (juce::Graphics& g)
{
    const auto zone = getLocalBounds().toFloat();
    dessinerCorps (g, zone);
    // The recess: a darker well with a shadow along its top.
    const auto creux = zone.withTrimmedBottom (3.0f).reduced (2.0f);
    g.setColour (juce::Colour (0xFF141418u));
    g.fillRoundedRectangle (creux, 2.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99000000u), 0.0f, creux.getY(), juce::Colour (0x00000000u), 0.0f,
                                             creux.getY() + 5.0f, false));
    g.fillRoundedRectangle (creux.withHeight (5.0f), 2.5f);

    // The name, cut with an ellipsis when too long, and the menu's small triangle at the right.
    const auto texte = creux.reduced (8.0f, 0.0f).withTrimmedRight (12.0f);
    g.setColour (F::ecrit);
    g.setFont (police (12.0f, true));
    g.drawText (barre.affiche, texte, juce::Justification::centredLeft, true);
    // The triangle runs from 12 to 5 px short of the recess's right edge. The text stops 20 px
    // short, which leaves 8 px between them.
    const float x = creux.getRight() - 12.0f, y = creux.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (x, y - 2.0f, x + 7.0f, y - 2.0f, x + 3.5f, y + 2.5f);
    g.setColour (F::ecrit2);
    g.fillPath (triangle);
}

void BarrePresets::Fenetre::mouseDown (const juce::MouseEvent& e)
{
    // A popup click is handed to the bar, which passes it on to its own parent. The early return
    // keeps the preset menu from opening as well.
    if (e.mods.isPopupMenu())
    {
        barre.mouseDown (e.getEventRelativeTo (&barre));
        return;
    }
    barre.montrerMenu();
}

void BarrePresets::mouseDown (const juce::MouseEvent& e)
{
    // A right-click opens the picture's own menu (the zoom).
    if (auto* parent = getParentComponent(); parent != nullptr && e.mods.isPopupMenu())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

juce::PopupMenu BarrePresets::menu() const
{
    juce::PopupMenu m;
    const auto& c = selection.courant();
    const auto liste = selection.liste();
    m.addSectionHeader (utf8 ("Pr\xc3\xa9r\xc3\xa9glages d'usine"));
    // The + 1 keeps program 0 away from ID 0, which JUCE returns for a dismissed menu.
    for (const auto& e : liste)
        if (e.usine >= 0)
            m.addItem (e.usine + 1, e.nom, true, ! c.perso && e.nom == c.nom);
    m.addSectionHeader (utf8 ("Mes pr\xc3\xa9r\xc3\xa9glages"));
    // Counts user presets only, in list order; choisir counts the same way to turn an ID back into
    // an entry, so the two loops must stay in step.
    int k = 0;
    for (const auto& e : liste)
        if (e.usine < 0)
            m.addItem (PERSO + k++, e.nom, true, c.perso && e.nom.equalsIgnoreCase (c.nom));
    // A disabled placeholder; its ID of -1 matches no branch of choisir.
    if (k == 0)
        m.addItem (-1, utf8 ("(aucun pour l'instant)"), false);
    m.addSeparator();
    m.addItem (ENREGISTRER, utf8 ("Enregistrer sous\xe2\x80\xa6"));
    m.addItem (SUPPRIMER, c.perso ? utf8 ("Supprimer \xc2\xab ") + c.nom + utf8 (" \xc2\xbb") : juce::String ("Supprimer"),
               c.perso);
    return m;
}

void BarrePresets::montrerMenu()
{
    // The menu call returns at once, and the bar may be destroyed before the user chooses; the
    // pointer then reads as null.
    juce::Component::SafePointer<BarrePresets> moi (this);
    menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fenetre),
                          [moi] (int id)
                          {
                              if (moi != nullptr)
                                  moi->choisir (id);
                          });
}

// The ranges must not overlap: factory IDs have to stay below ENREGISTRER (900), and user IDs
// start at PERSO (1000).
void BarrePresets::choisir (int id)
{
    if (id >= 1 && id <= corvelle::Programmes::nombre())
        selection.choisirUsine (id - 1);
    else if (id >= PERSO)
    {
        // The list is read again: the folder may have changed while the menu was open.
        int k = PERSO;
        // k advances on user entries only, because the first test short-circuits. For ID 1002 it
        // is 1000, 1001, then 1002 at the third user preset, the only one loaded.
        for (const auto& e : selection.liste())
            if (e.usine < 0 && k++ == id && ! selection.choisirPerso (e.nom))
                avertir (utf8 ("Le pr\xc3\xa9r\xc3\xa9glage \xc2\xab ") + e.nom +
                         utf8 (" \xc2\xbb est illisible : aucun r\xc3\xa9glage n'a boug\xc3\xa9."));
    }
    else if (id == ENREGISTRER)
        commencerSaisie();
    else if (id == SUPPRIMER && selection.courant().perso)
    {
        // A copy, not a reference: the callback needs the name as it was when the question was
        // asked.
        const auto nom = selection.courant().nom;
        juce::Component::SafePointer<BarrePresets> moi (this);
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, utf8 ("Supprimer le pr\xc3\xa9r\xc3\xa9glage"),
            utf8 ("Supprimer \xc2\xab ") + nom + utf8 (" \xc2\xbb de tes pr\xc3\xa9r\xc3\xa9glages ?"), "Supprimer", "Annuler",
            this,
            juce::ModalCallbackFunction::create (
                [moi, nom] (int oui)
                {
                    // supprimerCourant acts on whatever is current, and the selection may have
                    // moved while the question was open, so the preset must still be the one named
                    // in it.
                    if (moi != nullptr && oui != 0 && moi->selection.courant().perso && moi->selection.courant().nom == nom)
                    {
                        moi->selection.supprimerCourant();
                        // The refresh at the end of choisir ran before the answer came, so the
                        // deletion needs its own.
                        moi->suivre();
                    }
                }));
    }
    suivre();
}

// Starts from the current user preset's name, so Return alone offers to replace it, or from an
// empty field for a factory preset. The field is shown before it takes the focus, since a hidden
// component can't hold it.
void BarrePresets::commencerSaisie()
{
    const auto& c = selection.courant();
    saisie.setText (c.perso ? c.nom : juce::String(), false);
    saisie.setVisible (true);
    saisie.grabKeyboardFocus();
    saisie.selectAll();
}

void BarrePresets::validerSaisie (const juce::String& nom)
{
    saisie.setVisible (false);
    // A blank name gives up without a message, and nothing is saved.
    if (nom.trim().isEmpty())
        return;
    if (! selection.existe (nom))
    {
        enregistrerSous (nom);
        return;
    }
    // Replacing one of the user's presets is asked first.
    juce::Component::SafePointer<BarrePresets> moi (this);
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, utf8 ("Remplacer le pr\xc3\xa9r\xc3\xa9glage"),
        utf8 ("Un pr\xc3\xa9r\xc3\xa9glage \xc2\xab ") + corvelle::perso::nomPropre (nom) +
            utf8 (" \xc2\xbb existe d\xc3\xa9j\xc3\xa0. Le remplacer par les r\xc3\xa9glages actuels ?"),
        "Remplacer", "Annuler", this,
        juce::ModalCallbackFunction::create (
            [moi, nom] (int oui)
            {
                // Zero means cancelled. The name was captured by value, so the text field can
                // change or close meanwhile.
                if (moi != nullptr && oui != 0)
                    moi->enregistrerSous (nom);
            }));
}

void BarrePresets::enregistrerSous (const juce::String& nom)
{
    // An empty string means the save succeeded; otherwise it is the message to show.
    const auto erreur = selection.enregistrer (nom);
    if (erreur.isNotEmpty())
        avertir (erreur);
    suivre();
}

void BarrePresets::avertir (const juce::String& texte)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, utf8 ("Pr\xc3\xa9r\xc3\xa9glages"), texte,
                                            "OK", this);
}
