// corvelle-snapshot OUT.png [--scale 1|2] [--zoom PERCENT] [--theme dark|light]
//                   [--reduction DB] [--message TEXT] [--linked] [--auto-state STATE]
//                   [--ab a|b] [--preset NAME]
// corvelle-snapshot --help | --version
//
// Builds a processor and its editor off-screen (no display needed), sets the
// state the window shows and writes the window as a PNG (980 x 503 at scale 1
// and 100 %; round(980 z) x round(503 z), halves up, at a zoom z of 75..200 %).
// --ab b shows slot B (a copy of A at first); --preset then loads a factory
// preset (identifier or name) or one of the user's into the slot shown.
//
// corvelle-snapshot --icon SIZE OUT.png writes the application icon, SIZE px square.

#include "editor/Palette.h"
#include "editor/Greffon.h"
#include "editor/PluginEditor.h"

#include "editor/Statut.h"

#include "Icone.h"

#include <iostream>
#include <map>

// The editor's display state, set directly: nothing runs the timer here.
struct EssaiEditeur
{
    static void montrer (CorvelleEditor& e, float reductionDb, const juce::String& message)
    {
        e.stopTimer();
        e.reductionAffichee = std::max (reductionDb, 0.0f);
        e.messageAuto = message;
        e.statutAffiche = texteStatut (e.reductionAffichee, e.processeur.membre.relie.load());
    }

    // Shows the Auto button as in controller state `etat` (half-way through a listening run).
    static void montrerAuto (CorvelleEditor& e, int etat)
    {
        auto& b = *e.boutonAuto;
        b.etatAffiche = etat;
        b.libelle = CorvelleEditor::BoutonAuto::libellePour (etat, 1, 2);
        b.progression = etat == tormise::autoreglage::Auto::ecoute ? 0.5f : 0.0f;
    }

    // Brings the header's preset name and A/B keys up to date, as a tick does.
    static void suivreEntete (CorvelleEditor& e)
    {
        e.barrePresets->suivre();
        e.paireAB->suivre();
    }
};

namespace
{
int usage (std::ostream& flux = std::cerr)
{
    flux << "usage: corvelle-snapshot OUT.png [--scale 1|2] [--zoom 75..200] [--theme dark|light] [--reduction DB]"
            " [--message TEXT] [--linked] [--auto-state repos|ecoute|calcul|applique|echec] [--ab a|b]"
            " [--preset NAME]\n"
            "   or: corvelle-snapshot --icon SIZE OUT.png\n"
            "  --ab b         shows slot B of the A/B pair (a copy of A until --preset changes it)\n"
            "  --preset NAME  loads a factory preset (identifier or name) or one of the user's presets\n"
            "                 (~/.config/Corvelle/Presets) into the slot shown\n"
            "  --icon SIZE    writes the application icon, SIZE x SIZE px (16..1024), instead of the window\n"
            "  -h, --help     print this help and exit\n"
            "  --version      print the version and exit\n";
    return 64;
}

int version()
{
    std::cout << "corvelle-snapshot " CORVELLE_VERSION "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h")
        return usage (std::cout), 0;
    if (juce::String (argv[1]) == "--version")
        return version();
    if (juce::String (argv[1]) == "--icon")
    {
        const auto taille = argc == 4 ? instantane::tailleIcone (argv[2]) : std::nullopt;
        return taille ? instantane::ecrireIcone (*taille, juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]))
                      : usage();
    }

    // The picture's file comes first: an option there would become a file named like it.
    if (argv[1][0] == '-')
    {
        std::cerr << "corvelle-snapshot: the output file comes first (OUT.png), not the option '" << argv[1]
                  << "' (a file whose name starts with '-': ./" << argv[1] << ")\n";
        return usage();
    }
    juce::File sortie = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    float echelle = 1.0f;
    int zoom = 100;
    bool sombre = true;
    float reduction = 0.0f;
    juce::String message;
    bool relie = false;
    int etatAuto = -1;
    bool caseB = false;
    juce::String preset;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (juce::CharPointer_UTF8 (argv[i]));
        auto valeur = [&]() -> juce::String
        {
            if (i + 1 >= argc)
                return {};
            return juce::String (juce::CharPointer_UTF8 (argv[++i]));
        };
        if (option == "--scale")
        {
            const auto v = valeur();
            if (v != "1" && v != "2")
                return usage();
            echelle = (float)v.getIntValue();
        }
        else if (option == "--zoom")
        {
            const auto v = valeur();
            if (v.isEmpty() || v.length() > 3 || ! v.containsOnly ("0123456789") || v.getIntValue() < 75 || v.getIntValue() > 200)
                return usage();
            zoom = v.getIntValue();
        }
        else if (option == "--theme")
        {
            const auto v = valeur();
            if (v != "dark" && v != "light")
                return usage();
            sombre = v == "dark";
        }
        else if (option == "--reduction")
            reduction = valeur().getFloatValue();
        else if (option == "--message")
            message = valeur();
        else if (option == "--linked")
            relie = true;
        else if (option == "--auto-state")
        {
            const auto v = valeur();
            using tormise::autoreglage::Auto;
            const std::map<juce::String, int> etats{{"repos", Auto::repos},
                                                    {"ecoute", Auto::ecoute},
                                                    {"calcul", Auto::calcul},
                                                    {"applique", Auto::applique},
                                                    {"echec", Auto::echec}};
            if (etats.count (v) == 0)
                return usage();
            etatAuto = etats.at (v);
        }
        else if (option == "--ab")
        {
            const auto v = valeur();
            if (v != "a" && v != "b")
                return usage();
            caseB = v == "b";
        }
        else if (option == "--preset")
        {
            preset = valeur();
            if (preset.isEmpty())
                return usage();
        }
        else if (option == "--help" || option == "-h")
        {
            usage (std::cout);
            return 0;
        }
        else if (option == "--version")
            return version();
        else
            return usage();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    int code = 0;
    {
        CorvelleGreffon processeur;
        // The picture shows the link state asked for. The processor's own link
        // thread would otherwise correct it at its next look at the network (or
        // join an analyser running on this machine), so it stops first.
        processeur.membre.stopThread (tormise::reseau::Membre::ARRET_MS);
        std::unique_ptr<juce::AudioProcessorEditor> fenetre (processeur.createEditor());
        auto* editeur = dynamic_cast<CorvelleEditor*> (fenetre.get());
        if (editeur == nullptr)
        {
            std::cerr << "corvelle-snapshot: the processor made no Corvelle editor\n";
            return 1;
        }
        editeur->choisirZoom (zoom, false); // the zoom asked for, whatever the user's settings say
        editeur->appliquerTheme (sombre);
        processeur.membre.relie.store (relie);
        EssaiEditeur::montrer (*editeur, reduction, message);
        if (etatAuto >= 0)
            EssaiEditeur::montrerAuto (*editeur, etatAuto);

        auto& selection = processeur.selection;
        selection.suivre();
        if (caseB)
            selection.choisirCase (corvelle::ComparaisonAB::Case::b);
        if (preset.isNotEmpty())
        {
            if (const auto* p = corvelle::trouverPreregle (preset.toStdString()))
                selection.choisirUsine ((int)(p - corvelle::preregles().data()));
            else if (! selection.choisirPerso (preset))
            {
                const auto lu = corvelle::perso::chercher (preset, selection.dossier);
                std::cerr << "corvelle-snapshot: " << (lu.erreur.isNotEmpty() ? lu.erreur : "cannot load " + preset) << "\n";
                return 1;
            }
        }
        EssaiEditeur::suivreEntete (*editeur);

        const auto image = editeur->createComponentSnapshot (editeur->getLocalBounds(), true, echelle);
        sortie.deleteFile();
        juce::FileOutputStream flux (sortie);
        juce::PNGImageFormat png;
        if (! flux.openedOk() || ! png.writeImageToStream (image, flux))
        {
            std::cerr << "corvelle-snapshot: cannot write " << sortie.getFullPathName() << "\n";
            code = 1;
        }
        else
            std::cout << sortie.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        fenetre.reset();
    }
    return code;
}
