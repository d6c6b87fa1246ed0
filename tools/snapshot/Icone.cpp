/*
 * Checks the requested size, then renders the icon to a temporary PNG that replaces the target
 * only once fully written.
 */
#include "Icone.h"

#include "editor/Icone.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace instantane
{
std::optional<int> tailleIcone (const juce::String& texte)
{
    // Four digits at most keep the conversion within int; signs and spaces are refused, while 0064
    // passes as 64.
    if (texte.isEmpty() || texte.length() > 4 || ! texte.containsOnly ("0123456789"))
        return std::nullopt;
    const int taille = texte.getIntValue();
    if (taille < 16 || taille > 1024)
        return std::nullopt;
    return taille;
}

int ecrireIcone (int taille, const juce::File& sortie)
{
    const auto image = corvelle::imageIcone (taille);
    juce::TemporaryFile provisoire (sortie);
    bool ecrit = false;
    {
        // The inner scope closes this stream before the temporary file is moved over the target.
        juce::FileOutputStream flux (provisoire.getFile());
        juce::PNGImageFormat png;
        // The flush precedes the status check because buffered bytes may fail to be written only
        // then.
        ecrit = flux.openedOk() && png.writeImageToStream (image, flux) && (flux.flush(), flux.getStatus().wasOk());
    }
    if (! ecrit || ! provisoire.overwriteTargetFileWithTemporary())
    {
        std::cerr << "corvelle-snapshot: cannot write " << sortie.getFullPathName() << "\n";
        return 1;
    }
    std::cout << sortie.getFullPathName() << " (" << taille << " x " << taille << ")\n";
    return 0;
}
} // namespace instantane
