// Renders the faceplate of the shipped window to PNG files for review:
//   corvelle-facade <folder> [reduction dB]
// writes fond.png and devant.png (the two cached images, 2x) and plaque.png
// (both blitted at 2x with the needles between them).

#include "editor/Facade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// These points share the coordinates of the scene's rectangles in main, and each falls inside the
// plate's {16, 56, 948, 349}.
const facade::Boutons BOUTONS{
    juce::Point<float>{149, 284}, {349, 284}, {538, 116}, {686, 116}, {834, 116}, {538, 284}, {686, 284}};

bool ecrire (const juce::Image& image, const juce::File& fichier)
{
    // JUCE's FileOutputStream appends to an existing file, so without this a second run would add
    // its PNG after the old one.
    fichier.deleteFile();
    juce::FileOutputStream sortie (fichier);
    return sortie.openedOk() && juce::PNGImageFormat().writeImageToStream (image, sortie);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: corvelle-facade <folder> [reduction dB]\n";
        return 2;
    }
    // Declared first so that it outlives the images and graphics below. The variable hides nothing
    // in juce::File, since a name before :: is looked up only among namespaces and types.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dossier (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    dossier.createDirectory();
    const float reduction = argc > 2 ? (float)std::atof (argv[2]) : 3.0f;

    const facade::Scene scene{{16, 56, 948, 349}, {70, 132, 190, 97}, {270, 132, 190, 97}, BOUTONS, {}};
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    const auto images = facade::construire (scene);
    std::cout << "build: " << juce::Time::getMillisecondCounterHiRes() - debut << " ms\n";

    juce::Image plaque (juce::Image::ARGB, images.fond.getWidth(), images.fond.getHeight(), true);
    {
        juce::Graphics g (plaque);
        // Moves the plate's corner to the image's origin, then doubles: the point (149, 284) lands
        // on pixel (266, 456).
        g.addTransform (juce::AffineTransform::translation (-16.0f, -56.0f).scaled (2.0f));
        facade::dessinerPlaque (g, images.fond, images.devant, scene.plaque, scene.vuGauche, scene.vuDroit, reduction);
    }
    // Stops at the first failure, leaving the later files unwritten, and the exit status is then
    // 1.
    const bool ok = ecrire (images.fond, dossier.getChildFile ("fond.png")) &&
                    ecrire (images.devant, dossier.getChildFile ("devant.png")) &&
                    ecrire (plaque, dossier.getChildFile ("plaque.png"));
    std::cout << (ok ? "written to " : "could not write to ") << dossier.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
