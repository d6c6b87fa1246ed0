/*
 * Vets the Standalone settings file before the framework opens it. defaut reads it within a size
 * bound, parses it under XML limits, then checks the root and the number of settings, stopping at
 * the first reason to refuse. verifier turns that reason into a message and renames the file, so
 * that the framework finds none and starts with defaults.
 */
#include "ReglagesAutonome.h"

#include "FichierBorne.h"
#include "LectureXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdio>

namespace corvelle::autonome
{
juce::File fichierReglages()
{
    // The framework's own options for a Standalone plug-in app.
    juce::PropertiesFile::Options o;
    // These must match the framework's choices, or another file would be checked.
    o.applicationName = "Corvelle";
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    o.folderName = "~/.config";
#endif
    return o.getDefaultFile();
}

std::optional<juce::String> defaut (const juce::File& f)
{
    const auto lu = fichier::lire (f.getFullPathName().toStdString(), TAILLE_MAX);
    // Tested before the bytes: a missing file is acceptable, not a failed read.
    if (lu.refus == fichier::Refus::absent)
        return std::nullopt;
    if (! lu.octets)
        return juce::String ("it ") + lu.raison();

    // The framework's files are XML: the compressed binary form it would also
    // accept is refused here.
    xml::Limites limites;
    limites.profondeur = 8;
    limites.elements = 1000;
    limites.octets = TAILLE_MAX;
    juce::String raison;
    const auto racine = xml::lire (*lu.octets, &raison, limites);
    if (racine == nullptr)
        return "it is not XML the app accepts (" + raison + ")";
    if (! racine->hasTagName ("PROPERTIES"))
        return juce::String ("its root element is not <PROPERTIES>");
    if (racine->getNumChildElements() > CLES_MAX)
        return "it holds more than " + juce::String (CLES_MAX) + " settings";
    return std::nullopt;
}

std::optional<juce::String> verifier (const juce::File& f, bool& demarrer)
{
    demarrer = true;
    const auto pourquoi = defaut (f);
    if (! pourquoi)
        return std::nullopt;
    const auto ecarte = f.getSiblingFile (f.getFileName() + ".bad");
    const auto nom = f.getFullPathName();
    // Corvelle.settings becomes Corvelle.settings.bad in the same folder, replacing an earlier
    // one. If that fails, demarrer makes main exit before the framework reads the refused file.
    if (std::rename (nom.toRawUTF8(), ecarte.getFullPathName().toRawUTF8()) != 0)
    {
        demarrer = false;
        return "settings file " + nom + " refused: " + *pourquoi + "; it could not be moved aside, remove it";
    }
    return "settings file " + nom + " refused: " + *pourquoi + "; moved to " + ecarte.getFileName() +
           ", starting with default settings";
}
} // namespace corvelle::autonome
