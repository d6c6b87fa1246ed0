// The window frame: construction, layout, the 33 ms refresh, the theme switch
// and the window's own painting.

#include "PluginEditor.h"

#include "Logo.h"
#include "Outils.h"
#include "Palette.h"
#include "Plan.h"
#include "ZoomUtilisateur.h"
#include "Statut.h"
#include "processor/Faits.h"

#include <array>
#include <cmath>

using corvelle::utf8;
namespace reglages = corvelle::reglages;

namespace
{
// A knob's read-out: the parameter's French text from its facts.
std::function<juce::String (double)> lecture (const char* id)
{
    return [&fait = *corvelle::trouverFait (id)] (double v) { return corvelle::lecture (fait, v); };
}
} // namespace

CorvelleEditor::CorvelleEditor (CorvelleProcessor& p, SelectionPresets& selection)
    : AudioProcessorEditor (p)
    , processeur (p)
    , bulles (&contenu, 500)
    , suivi ([this] (bool sombre) { appliquerTheme (sombre); })
{
    // The knobs, their engraved names and marks from the parameters' facts: a
    // choice's marks are its entries, at their indices, and it moves in steps.
    auto& arbre = processeur.parametres;
    const std::array<std::unique_ptr<Bouton>*, 7> membres{&boutonThreshold, &boutonRatio, &boutonAttack, &boutonRelease,
                                                          &boutonMakeUp,    &boutonMix,   &boutonScHpf};
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
    {
        const auto& f = corvelle::FAITS[i];
        std::vector<Bouton::Repere> reperes (f.reperes.begin(), f.reperes.end());
        for (size_t k = 0; k < f.crans.size(); ++k)
            reperes.push_back ({(double)k, f.crans[k].grave});
        *membres[i] = std::make_unique<Bouton> (arbre, f.id, f.grave, std::move (reperes), lecture (f.id));
        (*membres[i])->crante = f.estChoix();
    }

    boutonThreshold->setTooltip (utf8 ("Threshold : le seuil. Plus il est bas, plus Corvelle travaille (regarde l'aiguille : 1 "
                                       "\xc3\xa0 3 dB sur un master, c'est la \xc2\xab colle \xc2\xbb)."));
    boutonRatio->setTooltip (
        utf8 ("Ratio : la force. 2:1 doux (master), 4:1 le classique du bus, 10:1 presque un limiteur (batterie \xc3\xa9"
              "cras\xc3\xa9"
              "e)."));
    boutonAttack->setTooltip (
        utf8 ("Attack : le temps avant que la compression morde. 10 ou 30 ms laissent passer les attaques du "
              "kick et de la caisse claire (du punch) ; 0,1 ms les tient."));
    boutonRelease->setTooltip (
        utf8 ("Release : le temps de retour. AUTO s'adapte au morceau : rapide apr\xc3\xa8s un coup isol\xc3\xa9, "
              "lent quand la compression dure. Le choix le plus s\xc3\xbbr."));
    boutonMakeUp->setTooltip (
        utf8 ("Make-Up : remonte le volume perdu par la compression (pour comparer \xc3\xa0 volume \xc3\xa9gal)."));
    boutonMix->setTooltip (
        utf8 ("Mix : compression parall\xc3\xa8le. DRY = le son sans Corvelle, WET = tout compress\xc3\xa9 ; entre "
              "les deux, la force du compress\xc3\xa9 et le naturel du son d'origine."));
    boutonScHpf->setTooltip (utf8 ("SC HPF : Corvelle n'\xc3\xa9"
                                   "coute plus le grave sous cette fr\xc3\xa9quence pour d\xc3\xa9"
                                   "cider (le "
                                   "kick ne fait plus pomper le mix). Le son, lui, n'est pas filtr\xc3\xa9."));
    for (auto* b : {boutonThreshold.get(), boutonRatio.get(), boutonAttack.get(), boutonRelease.get(), boutonMakeUp.get(),
                    boutonMix.get(), boutonScHpf.get()})
        contenu.addAndMakeVisible (*b);

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    boutonAuto->setTooltip (utf8 ("Auto : lance la lecture et clique. Il \xc3\xa9"
                                  "coute ta piste 6 secondes, puis r\xc3\xa8gle les "
                                  "boutons d'apr\xc3\xa8s le son. Clique encore pour revenir aux r\xc3\xa9glages d'avant."));
    boutonAuto->suivre();
    contenu.addAndMakeVisible (*boutonAuto);

    barrePresets = std::make_unique<BarrePresets> (selection);
    paireAB = std::make_unique<PaireAB> (selection);
    contenu.addAndMakeVisible (*barrePresets);
    contenu.addAndMakeVisible (*paireAB);
    addAndMakeVisible (contenu);

    messageAuto = processeur.autoReglage.message();

    // Resizable only through the zoom: 75 % to 200 % at the picture's aspect
    // ratio, by the host or the corner, whose grip shows under the mouse.
    setResizable (true, true);
    setResizeLimits (tailleAuZoom (reglages::zoomMin).getWidth(), tailleAuZoom (reglages::zoomMin).getHeight(),
                     tailleAuZoom (reglages::zoomMax).getWidth(), tailleAuZoom (reglages::zoomMax).getHeight());
    getConstrainer()->setFixedAspectRatio (980.0 / 503.0);
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (&styleCoin);

    zoomMemorise = reglages::lireZoom (reglages::fichier());
    choisirZoom (zoomMemorise, false);
    bulles.setLookAndFeel (&styleBulles);
    appliquerTheme (suivi.sombre);

    dernierTic = juce::Time::getMillisecondCounterHiRes();
    statutAffiche = texteStatut (reductionAffichee, processeur.membre.relie.load (std::memory_order_relaxed),
                                 processeur.entreeLaterale.pilote.load (std::memory_order_relaxed));
    startTimer (33);
}

CorvelleEditor::~CorvelleEditor()
{
    stopTimer();
    memoriserZoom();
    bulles.setLookAndFeel (nullptr); // styleBulles must not die while in use
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr); // the corner outlives styleCoin
}

juce::Rectangle<int> CorvelleEditor::tailleAuZoom (int pourcent)
{
    const int p = juce::jlimit (reglages::zoomMin, reglages::zoomMax, pourcent);
    return {(980 * p + 50) / 100, (503 * p + 50) / 100}; // halves rounded up
}

float CorvelleEditor::echelleCouchesPour (float physique)
{
    if (! (physique > 2.0f)) // also a NaN
        return 2.0f;
    return std::min (4.0f, std::ceil (physique * 2.0f - 0.001f) / 2.0f);
}

int CorvelleEditor::zoomMaxPour (juce::Rectangle<int> zoneUtile)
{
    // A host's frame: up to 40 px of borders across, and 120 px of title bar,
    // tool bar and borders down.
    constexpr int cadreLargeur = 40, cadreHauteur = 120;
    int meilleur = reglages::pasZoom[0];
    for (int p : reglages::pasZoom)
        if (tailleAuZoom (p).getWidth() + cadreLargeur <= zoneUtile.getWidth() &&
            tailleAuZoom (p).getHeight() + cadreHauteur <= zoneUtile.getHeight())
            meilleur = p;
    return meilleur;
}

int CorvelleEditor::zoomMaxEcran() const
{
    if (getPeer() == nullptr)
        return reglages::zoomMax;
    const auto* ecran = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    return ecran != nullptr ? zoomMaxPour (ecran->userArea) : reglages::zoomMax;
}

void CorvelleEditor::bornerAEcran()
{
    bornerA (zoomMaxEcran());
}

void CorvelleEditor::bornerA (int maximum)
{
    if (maximum == zoomMaxBorne)
        return;
    zoomMaxBorne = maximum;
    const double avant = zoom;
    // The new limits bring a larger window down to the largest zoom that fits.
    const auto plusGrand = tailleAuZoom (maximum);
    setResizeLimits (tailleAuZoom (reglages::zoomMin).getWidth(), tailleAuZoom (reglages::zoomMin).getHeight(),
                     plusGrand.getWidth(), plusGrand.getHeight());
    if (zoomPourcent() > maximum)
        choisirZoom (maximum, false);
    if (zoom != avant)
        ticsDepuisZoom = -1; // a zoom the screen forced is not the user's: the one remembered stays
}

void CorvelleEditor::parentHierarchyChanged()
{
    // Put in a host's window, or on the desktop: look at that screen at once.
    bornerAEcran();
    AudioProcessorEditor::parentHierarchyChanged();
}

int CorvelleEditor::zoomPourcent() const
{
    return juce::roundToInt (zoom * 100.0);
}

void CorvelleEditor::choisirZoom (int pourcent, bool memoriser)
{
    const auto taille = tailleAuZoom (pourcent);
    zoomDemande = taille.getWidth() / 980.0;
    cadreAvantDemande = getLocalBounds();
    setSize (taille.getWidth(), taille.getHeight());
    if (memoriser)
        memoriserZoom();
    else
        ticsDepuisZoom = -1;
}

void CorvelleEditor::memoriserZoom()
{
    if (ticsDepuisZoom < 0)
        return;
    ticsDepuisZoom = -1;
    const int p = zoomPourcent();
    if (p != zoomMemorise && reglages::ecrireZoom (reglages::fichier(), p))
        zoomMemorise = p;
}

juce::PopupMenu CorvelleEditor::menuZoom() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    // A zoom the screen cannot hold is shown but not offered.
    for (int p : reglages::pasZoom)
        menu.addItem (p, juce::String (p) + " %", p <= zoomMaxBorne, p == zoomPourcent());
    return menu;
}

void CorvelleEditor::Contenu::mouseDown (const juce::MouseEvent& e)
{
    editeur.mouseDown (e.getEventRelativeTo (&editeur));
}

void CorvelleEditor::mouseDown (const juce::MouseEvent& e)
{
    // The picture and the bands a host's frame leaves around it open the same menu.
    if (! e.mods.isPopupMenu())
        return;
    juce::Component::SafePointer<CorvelleEditor> fenetre (this);
    bornerAEcran();
    menuZoom().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                              [fenetre] (int choix)
                              {
                                  if (fenetre != nullptr && choix > 0)
                                      fenetre->choisirZoom (choix);
                              });
}

CorvelleEditor::Bouton* CorvelleEditor::boutonDuPlan (int index) const
{
    switch (index)
    {
        case Plan::threshold:
            return boutonThreshold.get();
        case Plan::makeUp:
            return boutonMakeUp.get();
        case Plan::ratio:
            return boutonRatio.get();
        case Plan::attack:
            return boutonAttack.get();
        case Plan::release:
            return boutonRelease.get();
        case Plan::mix:
            return boutonMix.get();
        case Plan::scHpf:
            return boutonScHpf.get();
        default:
            return nullptr;
    }
}

void CorvelleEditor::resized()
{
    // A size at the picture's aspect ratio within 75..200 % is a zoom (the menu,
    // the corner, a host that keeps the proportions). Any other frame (a host
    // whose window has a minimum or a maximum size of its own) shows the largest
    // picture that fits in it, centred across it, at its top.
    const int largeur = getWidth(), hauteur = getHeight();
    const double z = largeur / 980.0;
    bool auZoom = largeur >= tailleAuZoom (reglages::zoomMin).getWidth() &&
                  largeur <= tailleAuZoom (reglages::zoomMax).getWidth() && std::abs (hauteur - 503.0 * z) <= 1.0;
    double voulu =
        auZoom ? z
               : juce::jlimit (reglages::zoomMin / 100.0, reglages::zoomMax / 100.0, std::min (largeur / 980.0, hauteur / 503.0));
    // A zoom just asked for that the host answers by giving the window back its
    // frame from before (a host whose window will not get that small): the
    // picture keeps the zoom asked for, centred in that frame. Any other size
    // ends the request (the corner, the host's window dragged).
    if (zoomDemande > 0.0)
    {
        const auto demandee = tailleAuZoom (juce::roundToInt (zoomDemande * 100.0));
        if (largeur != demandee.getWidth() || hauteur != demandee.getHeight())
        {
            if (getLocalBounds() == cadreAvantDemande && largeur >= demandee.getWidth() && hauteur >= demandee.getHeight())
            {
                voulu = zoomDemande;
                auZoom = false;
            }
            zoomDemande = 0.0;
        }
    }
    if (voulu != zoom)
    {
        zoom = voulu;
        ticsDepuisZoom = 0;
    }
    const double marge = auZoom ? 0.0 : std::max (0.0, std::floor ((largeur - 980.0 * zoom) / 2.0));
    contenu.setTransform (zoom == 1.0 && marge == 0.0
                              ? juce::AffineTransform()
                              : juce::AffineTransform::scale ((float)zoom).translated ((float)marge, 0.0f));
    contenu.setBounds (0, 0, 980, 503);
    disposer();
    AudioProcessorEditor::resized();
}

void CorvelleEditor::disposer()
{
    using corvelle::auPlusPres;
    const int W = contenu.getWidth();

    zoneTitre = {16, 12, W - 32, 36};
    zonePlaque = {16, 56, W - 32, auPlusPres ((W - 32) / 2.7142856)}; // 19:7
    zoneStatut = {22, zonePlaque.getHeight() + 64, W - 44, 20};

    if (boutonThreshold == nullptr || boutonAuto == nullptr) // called by the framework before the knobs exist
        return;

    const double X = zonePlaque.getX(), Y = zonePlaque.getY();

    // Two 190 x 97 VU windows centred over THRESHOLD and MAKE-UP, on faceplate y 124.
    const int yVu = auPlusPres (Y + 124.0 - 48.5);
    zoneVuGauche = {auPlusPres (X + 149.0 - 95.0), yVu, 190, 97};
    zoneVuDroit = {auPlusPres (X + 349.0 - 95.0), yVu, 190, 97};
    zoneVus = {std::min (zoneVuGauche.getX(), zoneVuDroit.getX()), yVu, std::abs (zoneVuDroit.getX() - zoneVuGauche.getX()) + 190,
               97};

    for (int i = 0; i < (int)Plan::boutons.size(); ++i)
    {
        const auto c = Plan::boutons[(size_t)i];
        boutonDuPlan (i)->setBounds (auPlusPres (X + c.x) - 64, auPlusPres (Y + c.y) - 56, 128, 118);
    }
    boutonAuto->setBounds (auPlusPres (X + Plan::boutonAuto.x - 72.0), auPlusPres (Y + Plan::boutonAuto.y - 15.0), 144, 30);

    // The header's right end: the preset bar, then the A/B pair against the edge, 28 px high.
    if (barrePresets != nullptr && paireAB != nullptr)
    {
        const int y = zoneTitre.getY() + (zoneTitre.getHeight() - 28) / 2;
        paireAB->setBounds (zoneTitre.getRight() - 108, y, 108, 28);
        barrePresets->setBounds (paireAB->getX() - 16 - 260, y, 260, 28);
    }

    if (imageFond.isNull() || imageFond.getWidth() != juce::roundToInt (echelleCouches * (float)zonePlaque.getWidth()))
        construireFond();
}

void CorvelleEditor::timerCallback()
{
    tic (juce::Time::getMillisecondCounterHiRes());
    // The screen is looked at again each second (the window may have moved).
    if (tics == 0)
        bornerAEcran();
    // A zoom set by dragging is written once it has rested half a second.
    if (ticsDepuisZoom >= 0 && ++ticsDepuisZoom >= 15)
        memoriserZoom();
}

void CorvelleEditor::tic (double maintenantMs)
{
    // Dark-mode poll every 30 ticks; the notification and the poll both compare
    // with suivi.sombre, so a change is applied once.
    if (tics++ >= 29)
    {
        tics = 0;
        const bool sombre = juce::Desktop::getInstance().isDarkModeActive();
        if (sombre != suivi.sombre)
        {
            suivi.sombre = sombre;
            if (suivi.rappel)
                suivi.rappel (sombre);
        }
    }

    boutonAuto->suivre();
    barrePresets->suivre();
    paireAB->suivre();

    // The Auto message: a new text repaints the status line, an unchanged one nothing.
    const auto message = processeur.autoReglage.message();
    if (message != messageAuto)
    {
        messageAuto = message;
        contenu.repaint (zoneStatut);
    }

    // Needles: a 100 ms follower of the engine's reduction; a late tick moves
    // at most 0.2 s worth, a clock going backwards moves nothing.
    const float cible = processeur.moteur.reductionDb.load (std::memory_order_relaxed);
    reductionAffichee = corvelle::suivreAiguille (reductionAffichee, cible, (maintenantMs - dernierTic) / 1000.0);
    dernierTic = maintenantMs;
    contenu.repaint (zoneVus.expanded (8).getIntersection (contenu.getLocalBounds()));

    // The status line follows the needles: a new text repaints the whole line,
    // and every paint draws the text of the last whole-line repaint, so that a
    // paint of part of the line (a menu closing over it) never mixes two texts.
    const auto statut = texteStatut (reductionAffichee, processeur.membre.relie.load (std::memory_order_relaxed),
                                     processeur.entreeLaterale.pilote.load (std::memory_order_relaxed));
    if (statut != statutAffiche)
    {
        statutAffiche = statut;
        contenu.repaint (zoneStatut);
    }
}

void CorvelleEditor::appliquerTheme (bool sombre)
{
    paletteActuelle = sombre ? &SOMBRE : &CLAIR;
    if (sombre)
    {
        // The framework's dark scheme; it also resets the tooltip colours.
        styleBulles.setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
    }
    else
    {
        styleBulles.setColour (juce::TooltipWindow::backgroundColourId, paletteActuelle->bulleFond);
        styleBulles.setColour (juce::TooltipWindow::textColourId, paletteActuelle->bulleTexte);
        styleBulles.setColour (juce::TooltipWindow::outlineColourId, paletteActuelle->bulleBord);
    }
    bulles.sendLookAndFeelChange();
    repaint();
}

void CorvelleEditor::graverLegendes (juce::Graphics& g)
{
    for (int i = 0; i < (int)Plan::boutons.size(); ++i)
        if (auto* b = boutonDuPlan (i))
            b->graver (g, Plan::boutons[(size_t)i]);
}

void CorvelleEditor::construireFond()
{
    // The aged faceplate and the glass layer, at twice the faceplate's size;
    // the knob legends are engraved into its print layer.
    const facade::Scene scene{
        zonePlaque, zoneVuGauche, zoneVuDroit, Plan::boutons, [this] (juce::Graphics& g) { graverLegendes (g); }, echelleCouches};
    auto images = facade::construire (scene);
    imageFond = images.fond;
    imageDevant = images.devant;
}

void CorvelleEditor::paint (juce::Graphics& g)
{
    // Under the scaled picture: only the rounding sliver at its right and bottom edges shows.
    g.fillAll (paletteActuelle->fond);
}

void CorvelleEditor::dessiner (juce::Graphics& g)
{
    const auto& palette = *paletteActuelle;

    // The layers are built for the pixels they land on (zoom times display scale).
    const float voulue = echelleCouchesPour (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (voulue != echelleCouches && ! zonePlaque.isEmpty())
    {
        echelleCouches = voulue;
        construireFond();
    }

    g.fillAll (palette.fond);

    corvelle::dessinerLogo (g, {(float)zoneTitre.getX(), (float)(zoneTitre.getY() + zoneTitre.getHeight() / 2)}, 15.0f,
                            palette.logo);

    g.setColour (palette.texteDiscret);
    g.setFont (police (12.0f, false));
    g.drawText (utf8 ("le compresseur de bus / master, fa\xc3\xa7on console"),
                juce::Rectangle<int> (zoneTitre.getX() + 158, zoneTitre.getY(), std::max (0, zoneTitre.getWidth() - 158),
                                      zoneTitre.getHeight()),
                juce::Justification::centredLeft, false);

    // The faceplate, the needles between its two layers, then the status line.
    facade::dessinerPlaque (g, imageFond, imageDevant, zonePlaque, zoneVuGauche, zoneVuDroit, reductionAffichee, &cacheEcran);
    dessinerStatut (g, zoneStatut, statutAffiche, messageAuto, palette);
}
