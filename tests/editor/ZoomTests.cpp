// The zoom: one picture scaled from 75 % to 200 % at a fixed aspect ratio, the
// menu and the resize corner that set it, the per-user file that remembers it
// (read as hostile input), and the layers built for the pixels they land on.

#include "Essai.h"

#include "editor/ZoomUtilisateur.h"

#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

using corvelle::test::Fenetre;
using corvelle::test::rendu;
using R = juce::Rectangle<int>;
namespace reglages = corvelle::reglages;

namespace
{
// Points CORVELLE_SETTINGS_FILE at a file of a fresh folder for one test, and
// back to the run's own file afterwards.
struct ReglagesIsoles
{
    ReglagesIsoles()
        : avant (juce::SystemStats::getEnvironmentVariable ("CORVELLE_SETTINGS_FILE", {}))
    {
        dossier.createDirectory();
        setenv ("CORVELLE_SETTINGS_FILE", fichier.getFullPathName().toRawUTF8(), 1);
    }
    ~ReglagesIsoles()
    {
        setenv ("CORVELLE_SETTINGS_FILE", avant.toRawUTF8(), 1);
        dossier.deleteRecursively();
    }

    juce::String avant;
    juce::File dossier =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-zoom", "", false);
    juce::File fichier = dossier.getChildFile ("Corvelle").getChildFile ("Corvelle.settings");
};

juce::Image reduire (const juce::Image& source, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, juce::Rectangle<float> ((float)w, (float)h));
    return image;
}
// The zoom menu's items (section header left out) that `garder` keeps, by ID.
template <class Garder> std::vector<int> itemsDuMenu (const juce::PopupMenu& menu, Garder garder)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        if (! i.getItem().isSectionHeader && i.getItem().itemID != 0 && garder (i.getItem()))
            ids.push_back (i.getItem().itemID);
    return ids;
}
} // namespace

TEST (Zoom, taillesEtMenu)
{
    const struct
    {
        int pourcent, w, h;
    } cas[] = {{75, 735, 377},   {100, 980, 503},   {125, 1225, 629}, {150, 1470, 755},
               {175, 1715, 880}, {200, 1960, 1006}, {50, 735, 377},   {300, 1960, 1006}};
    for (const auto& c : cas)
        EXPECT_EQ (CorvelleEditor::tailleAuZoom (c.pourcent), R (0, 0, c.w, c.h)) << c.pourcent;

    Fenetre f;
    f.editeur->choisirZoom (150, false);
    const auto menu = f.essai.menuZoom(); // the iterator reads it: it must outlive the loop
    EXPECT_EQ (itemsDuMenu (menu, [] (const auto&) { return true; }), (std::vector<int>{75, 100, 125, 150, 175, 200}));
    EXPECT_EQ (itemsDuMenu (menu, [] (const auto& i) { return i.isTicked; }), std::vector<int>{150});

    // Layer scales: never below 2, up to a half, at most 4.
    for (auto [physique, attendu] : std::vector<std::pair<float, float>>{
             {1.0f, 2.0f}, {1.5f, 2.0f}, {2.0f, 2.0f}, {2.5f, 2.5f}, {3.0f, 3.0f}, {3.4f, 3.5f}, {4.0f, 4.0f}, {6.0f, 4.0f}})
        EXPECT_EQ (CorvelleEditor::echelleCouchesPour (physique), attendu) << physique;
}

TEST (Zoom, unSeulDessinMisALEchelle)
{
    Fenetre f;
    auto& e = f.essai;
    f.editeur->choisirZoom (150, false);
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 1470, 755));
    EXPECT_EQ (f.editeur->zoomPourcent(), 150);

    // The layout is the 100 % one, in the picture's coordinates ...
    EXPECT_EQ (e.contenu().getBounds(), R (0, 0, 980, 503));
    EXPECT_EQ (e.zonePlaque(), R (16, 56, 948, 349));
    EXPECT_EQ (e.zoneVus(), R (70, 132, 390, 97));
    // ... and every control lands 1.5 times further and larger on the screen,
    // the slider's square too (a drag of 260 picture px is 390 screen px).
    using RF = juce::Rectangle<float>;
    auto& seuil = e.bouton ("threshold");
    EXPECT_EQ (f.editeur->getLocalArea (&seuil, seuil.getLocalBounds().toFloat()), RF (151.5f, 426, 192, 177));
    EXPECT_EQ (f.editeur->getLocalArea (&seuil.curseur, seuil.curseur.getLocalBounds().toFloat()),
               RF (193.5f, 456, 106.5f, 106.5f));
    EXPECT_EQ (f.editeur->getLocalArea (&e.boutonAuto(), e.boutonAuto().getLocalBounds().toFloat()), RF (1167, 487.5f, 216, 45));

    // Back to 100 %: no transform at all.
    f.editeur->choisirZoom (100, false);
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 980, 503));
    EXPECT_TRUE (e.contenu().getTransform().isIdentity());
    EXPECT_EQ (seuil.getBounds(), R (101, 284, 128, 118));
}

TEST (Zoom, coinEtHoteGardentLesProportions)
{
    ReglagesIsoles isole;
    Fenetre f;
    auto* contrainte = f.editeur->getConstrainer();
    ASSERT_NE (contrainte, nullptr);
    ASSERT_NE (f.editeur->resizableCorner, nullptr);

    // A drag of the corner to any size keeps the aspect ratio and the range.
    const struct
    {
        int w, h, largeurMin, largeurMax;
    } cas[] = {{1300, 600, 1168, 1300}, {3000, 2000, 1960, 1960}, {400, 300, 735, 735}, {1225, 700, 1225, 1364}};
    for (const auto& c : cas)
    {
        contrainte->setBoundsForComponent (f.editeur.get(), R (0, 0, c.w, c.h), false, false, true, true);
        const int W = f.editeur->getWidth();
        EXPECT_GE (W, c.largeurMin) << c.w;
        EXPECT_LE (W, c.largeurMax) << c.w;
        EXPECT_NEAR (f.editeur->getHeight(), W * 503.0 / 980.0, 1.0) << c.w;
        EXPECT_EQ (f.editeur->zoomPourcent(), juce::roundToInt (W / 9.8)) << c.w;
        EXPECT_EQ (f.essai.contenu().getBounds(), R (0, 0, 980, 503)) << c.w;
    }
}

// A host window with a minimum or maximum size of its own (Ardour's tool bar
// keeps its plug-in windows at least 911 px wide) gives a frame off the aspect
// ratio: the largest picture that fits, centred across it, at its top.
TEST (Zoom, cadreDeLHoteHorsProportions)
{
    ReglagesIsoles isole;
    Fenetre f;
    using RF = juce::Rectangle<float>;
    const struct
    {
        int w, h, zoom;
        RF image;
    } cas[] = {{911, 377, 75, {88, 0, 735, 377.25f}}, {1200, 503, 100, {110, 0, 980, 503}},
               {980, 800, 100, {0, 0, 980, 503}},     {2500, 1100, 200, {270, 0, 1960, 1006}},
               {500, 300, 75, {0, 0, 735, 377.25f}},  {1470, 755, 150, {0, 0, 1470, 754.5f}}};
    for (const auto& c : cas)
    {
        f.editeur->setSize (c.w, c.h);
        EXPECT_EQ (f.editeur->zoomPourcent(), c.zoom) << c.w << "x" << c.h;
        auto& contenu = f.essai.contenu();
        EXPECT_EQ (contenu.getBounds(), R (0, 0, 980, 503)) << c.w << "x" << c.h;
        EXPECT_EQ (f.editeur->getLocalArea (&contenu, contenu.getLocalBounds().toFloat()), c.image) << c.w << "x" << c.h;
    }

    // A zoom asked for that the host refuses, giving the window its frame back
    // (Ardour's VST3 window at 75 %): the picture is at the zoom asked for,
    // centred; the host's window dragged afterwards zooms again.
    f.editeur->choisirZoom (100, false);
    f.editeur->choisirZoom (75, false);
    f.editeur->setSize (980, 503);
    EXPECT_EQ (f.editeur->zoomPourcent(), 75);
    auto& contenu = f.essai.contenu();
    EXPECT_EQ (f.editeur->getLocalArea (&contenu, contenu.getLocalBounds().toFloat()), RF (122, 0, 735, 377.25f));
    f.editeur->setSize (1200, 616);
    EXPECT_EQ (f.editeur->zoomPourcent(), 122);
    const auto image = f.editeur->getLocalArea (&contenu, contenu.getLocalBounds().toFloat());
    EXPECT_EQ (image.getX(), 0.0f);
    EXPECT_EQ (image.getWidth(), 1200.0f);
    EXPECT_NEAR (image.getHeight(), 616.0f, 0.1f);
}

// The largest zoom a screen holds with a host's frame around the window, and
// what the window does on a smaller screen: the larger zooms are greyed in the
// menu, the corner stops at the largest that fits, and a larger zoom comes down
// to it without being remembered.
TEST (Zoom, auPlusCeQueLEcranTient)
{
    const struct
    {
        int w, h, zoom;
    } ecrans[] = {{1920, 1080, 175}, {1920, 1200, 175}, {2560, 1440, 200}, {1366, 768, 125},
                  {1280, 800, 125},  {1024, 768, 100},  {800, 600, 75},    {640, 480, 75}};
    for (const auto& e : ecrans)
        EXPECT_EQ (CorvelleEditor::zoomMaxPour (R (0, 0, e.w, e.h)), e.zoom) << e.w << "x" << e.h;

    ReglagesIsoles isole;
    reglages::ecrireZoom (isole.fichier, 200);
    Fenetre f;
    EXPECT_EQ (f.editeur->zoomPourcent(), 200);
    f.essai.bornerA (125);
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 1225, 629));
    const auto menu = f.essai.menuZoom();
    EXPECT_EQ (itemsDuMenu (menu, [] (const auto& i) { return i.isEnabled; }), (std::vector<int>{75, 100, 125}));
    f.editeur->getConstrainer()->setBoundsForComponent (f.editeur.get(), R (0, 0, 1900, 976), false, false, true, true);
    EXPECT_EQ (f.editeur->getWidth(), 1225);
    {
        Fenetre g;
        g.essai.bornerA (100);
        EXPECT_EQ (g.editeur->zoomPourcent(), 100);
    }
    EXPECT_EQ (reglages::lireZoom (isole.fichier), 200); // the user's own zoom is kept for a larger screen

    // Back on a larger screen, the corner and the menu go up to 200 % again.
    f.essai.bornerA (200);
    f.editeur->getConstrainer()->setBoundsForComponent (f.editeur.get(), R (0, 0, 1960, 1006), false, false, true, true);
    EXPECT_EQ (f.editeur->getWidth(), 1960);
}

TEST (Zoom, retenuPourLaProchaineFenetre)
{
    ReglagesIsoles isole;
    {
        Fenetre f;
        EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 980, 503)); // no file yet
        EXPECT_FALSE (isole.fichier.exists());                  // opening writes nothing
        f.editeur->choisirZoom (175);
    }
    ASSERT_TRUE (isole.fichier.existsAsFile());
    EXPECT_EQ (reglages::lireZoom (isole.fichier), 175);
    const auto xml = juce::parseXML (isole.fichier);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    ASSERT_NE (xml->getChildByAttribute ("name", "zoom"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "zoom")->getStringAttribute ("val"), "175");

    {
        Fenetre f;
        EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 1715, 880));
        // A zoom set with the corner is written when the window closes (or after half a second).
        f.editeur->getConstrainer()->setBoundsForComponent (f.editeur.get(), R (0, 0, 1078, 553), false, false, true, true);
    }
    EXPECT_EQ (reglages::lireZoom (isole.fichier), 110);
    Fenetre f;
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 1078, 553));
}

TEST (Zoom, fichierHostileOuIllisibleVaut100)
{
    ReglagesIsoles isole;
    isole.fichier.getParentDirectory().createDirectory();
    auto valeur = [] (const char* v) {
        return juce::String ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"zoom\" val=\"") + v +
               "\"/>\n</PROPERTIES>\n";
    };
    juce::String imbrique;
    for (int i = 0; i < 5000; ++i)
        imbrique << "<a>";

    const struct
    {
        const char* cas;
        juce::String texte;
        int attendu;
    } cas[] = {
        {"valid 150", valeur ("150"), 150},
        {"valid 75", valeur ("75"), 75},
        {"valid 200", valeur ("200"), 200},
        {"below range", valeur ("74"), 100},
        {"above range", valeur ("201"), 100},
        {"negative", valeur ("-150"), 100},
        {"trailing text", valeur ("150abc"), 100},
        {"exponent", valeur ("1e2"), 100},
        {"fraction", valeur ("150.5"), 100},
        {"huge number", valeur ("99999999999999999999"), 100},
        {"empty value", valeur (""), 100},
        {"empty file", "", 100},
        {"not xml", "zoom=150", 100},
        {"truncated", "<PROPERTIES><VALUE name=\"zoom\" val=\"150\"", 100},
        {"other root", "<SETTINGS><VALUE name=\"zoom\" val=\"150\"/></SETTINGS>", 100},
        {"no zoom", "<PROPERTIES><VALUE name=\"theme\" val=\"dark\"/></PROPERTIES>", 100},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"150\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<PROPERTIES><VALUE name=\"zoom\" val=\"&b;\"/></PROPERTIES>",
         100},
        {"external entity",
         "<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><PROPERTIES><VALUE name=\"zoom\" val=\"&x;\"/></PROPERTIES>",
         100},
        {"deep nesting", "<PROPERTIES>" + imbrique + "</PROPERTIES>", 100},
        {"binary", juce::String::fromUTF8 ("\xff\xfe\x00\x01garbage", 12), 100},
    };
    for (const auto& c : cas)
    {
        ASSERT_TRUE (isole.fichier.replaceWithText (c.texte)) << c.cas;
        juce::String raison;
        EXPECT_EQ (reglages::lireZoom (isole.fichier, &raison), c.attendu) << c.cas << ": " << raison;
        Fenetre f;
        EXPECT_EQ (f.editeur->getBounds(), CorvelleEditor::tailleAuZoom (c.attendu)) << c.cas;
    }

    // Larger than 64 kB: refused unread, even with a valid zoom in it.
    {
        juce::String gros = "<PROPERTIES><VALUE name=\"zoom\" val=\"150\"/>";
        while (gros.length() <= 70000)
            gros << "<!-- padding padding padding padding padding padding padding -->";
        gros << "</PROPERTIES>";
        ASSERT_TRUE (isole.fichier.replaceWithText (gros));
        juce::String raison;
        EXPECT_EQ (reglages::lireZoom (isole.fichier, &raison), 100);
        EXPECT_TRUE (raison.contains ("64 kB")) << raison;
    }

    // A FIFO without a writer: a blocking open would hang the window's opening
    // forever; it is not a regular file, so it counts as no file.
    isole.fichier.deleteFile();
    ASSERT_EQ (::mkfifo (isole.fichier.getFullPathName().toRawUTF8(), 0600), 0);
    {
        juce::String raison;
        EXPECT_EQ (reglages::lireZoom (isole.fichier, &raison), 100);
        EXPECT_TRUE (raison.contains ("not a regular file")) << raison;
        Fenetre f;
        EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 980, 503));
    }

    // A folder where the file should be: unreadable, and nothing can be written over it.
    isole.fichier.deleteFile();
    isole.fichier.getChildFile ("occupe").create();
    EXPECT_EQ (reglages::lireZoom (isole.fichier), 100);
    Fenetre f;
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 980, 503));
    f.editeur->choisirZoom (150); // the write fails; the window zooms all the same
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 1470, 755));
    EXPECT_TRUE (isole.fichier.isDirectory());
}

TEST (Zoom, imagesAuxZoomsEtCommeLa100ALEchelle)
{
    constexpr double BORNE_75 = 3.0; // measured 1.86 (dark) and 2.25 (light)
    // The whole window at 75 %, 150 % and 200 % in both themes; each, scaled
    // back to 980 x 503, is the 100 % window (75 % within a looser bound: the
    // fine engraving is lost at three quarters and scaling up does not bring it back).
    for (bool sombre : {true, false})
    {
        juce::Image cent;
        {
            Fenetre f;
            f.editeur->appliquerTheme (sombre);
            f.essai.reductionAffichee() = 6.0f;
            cent = rendu (*f.editeur, 1.0f);
        }
        for (int zoom : {75, 150, 200})
        {
            Fenetre f;
            f.editeur->choisirZoom (zoom, false);
            f.editeur->appliquerTheme (sombre);
            f.essai.reductionAffichee() = 6.0f;
            const auto image = rendu (*f.editeur, 1.0f);
            ASSERT_EQ (image.getWidth(), CorvelleEditor::tailleAuZoom (zoom).getWidth());
            ASSERT_EQ (image.getHeight(), CorvelleEditor::tailleAuZoom (zoom).getHeight());
            const auto nom = juce::String ("fenetre_") + (sombre ? "sombre" : "claire") + "_zoom" + juce::String (zoom);
            EXPECT_TRUE (corvelle::test::conformeAuModele (image, nom, 0.05));
            const double ecart = corvelle::test::ecartMoyen (reduire (image, 980, 503), cent);
            EXPECT_GE (ecart, 0.0) << nom;
            EXPECT_LT (ecart, zoom < 100 ? BORNE_75 : 1.5) << nom;
            std::cout << nom << ": mean difference with 100 % after scaling back " << ecart << "\n";
        }
    }
}

TEST (Zoom, couchesConstruitesPourLesPixelsAffiches)
{
    Fenetre f;
    // 100 % on a 1x or 2x display: today's 2x layers, never rebuilt for it.
    const auto* donnees = f.essai.imageFond().getPixelData();
    rendu (*f.editeur, 1.0f);
    rendu (*f.editeur, 2.0f);
    EXPECT_EQ (f.essai.imageFond().getPixelData(), donnees);
    EXPECT_EQ (f.essai.imageFond().getWidth(), 1896);

    // 150 % on a 2x display lands on 3 px per picture px; 200 % on 4.
    f.editeur->choisirZoom (150, false);
    rendu (*f.editeur, 2.0f);
    EXPECT_EQ (f.essai.echelleCouches(), 3.0f);
    EXPECT_EQ (f.essai.imageFond().getWidth(), 3 * 948);
    EXPECT_EQ (f.essai.imageDevant().getWidth(), 3 * 948);
    f.editeur->choisirZoom (200, false);
    rendu (*f.editeur, 2.0f);
    EXPECT_EQ (f.essai.imageFond().getWidth(), 4 * 948);

    // Back to 100 %: the 2x layers again, the same pixels as a fresh window's.
    f.editeur->choisirZoom (100, false);
    rendu (*f.editeur, 2.0f);
    EXPECT_EQ (f.essai.imageFond().getWidth(), 1896);
    Fenetre neuve;
    EXPECT_EQ (corvelle::test::ecartMoyen (f.essai.imageFond(), neuve.essai.imageFond()), 0.0);
}
