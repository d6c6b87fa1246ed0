/*
 * Finds, reads and writes the per-user file that holds one number, the window's zoom. Reading goes
 * in stages, raw bytes, then parsed XML, then one checked value, and the first stage that fails
 * ends it with the default zoom and a reason. Writing limits the number to the range that reading
 * accepts, so a written value passes that check when read back. Nothing is kept between calls:
 * each works on the file it is passed.
 */
#include "ZoomUtilisateur.h"

#include "processor/FichierBorne.h"
#include "processor/LectureXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>

namespace corvelle::reglages
{
namespace
{
    // The properties file layout: <PROPERTIES><VALUE name="zoom" val="150"/></PROPERTIES>.
    constexpr const char* racine = "PROPERTIES";
    constexpr const char* valeur = "VALUE";

    juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Corvelle";
        o.filenameSuffix = "settings";
        o.folderName = ".config/Corvelle";
        o.osxLibrarySubFolder = "Application Support";
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        return o;
    }

    bool refus (juce::String* raison, const juce::String& texte)
    {
        if (raison != nullptr)
            *raison = texte;
        return false;
    }

    // A whole number of at most three digits, nothing else.
    bool entier (const juce::String& texte, int& n)
    {
        // The length is checked before the conversion, so getIntValue cannot overflow. "-75",
        // "150.0" and "1000" are refused with n left untouched.
        if (texte.isEmpty() || texte.length() > 3 || ! texte.containsOnly ("0123456789"))
            return false;
        n = texte.getIntValue();
        return true;
    }
} // namespace

juce::File fichier()
{
    // An empty variable counts as unset. A relative path is taken from the working directory, an
    // absolute one is kept as it is.
    if (const char* chemin = std::getenv ("CORVELLE_SETTINGS_FILE"); chemin != nullptr && *chemin != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (chemin));
    return options().getDefaultFile();
}

int lireZoom (const juce::File& f, juce::String* raison)
{
    auto cent = [&] (const juce::String& pourquoi)
    {
        refus (raison, pourquoi);
        return zoomDefaut;
    };

    // Never a blocking open: a FIFO or a device at this path is treated as a
    // missing file, and the size is what reading gives, not what stat says.
    const auto lu = corvelle::fichier::lire (f.getFullPathName().toStdString(), (std::size_t)tailleMax);
    if (lu.refus == corvelle::fichier::Refus::absent)
        return cent ("no settings file");
    if (lu.refus == corvelle::fichier::Refus::tropGrand)
        return cent ("settings file larger than 64 kB");
    if (! lu.octets)
        return cent (juce::String ("settings file ") + lu.raison());

    corvelle::xml::Limites limites;
    limites.profondeur = 4;
    limites.elements = 256;
    limites.octets = (std::size_t)tailleMax;
    juce::String pourquoi;
    const auto xml = corvelle::xml::lire (*lu.octets, &pourquoi, limites);
    if (xml == nullptr)
        return cent ("settings file refused: " + pourquoi);
    if (! xml->hasTagName (racine))
        return cent ("settings file without PROPERTIES");

    // The first VALUE named zoom decides; later ones are not looked at.
    for (auto* e : xml->getChildWithTagNameIterator (valeur))
        if (e->getStringAttribute ("name") == "zoom")
        {
            int n = 0;
            // entier must run first, since it fills n for the range test. "250" gives 100, not the
            // nearest limit 200.
            if (! entier (e->getStringAttribute ("val").trim(), n) || n < zoomMin || n > zoomMax)
                return cent ("zoom out of range");
            return n;
        }
    return cent ("no zoom in the settings file");
}

bool ecrireZoom (const juce::File& f, int pourcent)
{
    if (! f.getParentDirectory().createDirectory())
        return false;
    // The document is built anew, so nothing else the file held is carried over.
    juce::XmlElement xml (racine);
    auto* v = xml.createNewChildElement (valeur);
    v->setAttribute ("name", "zoom");
    v->setAttribute ("val", juce::jlimit (zoomMin, zoomMax, pourcent));
    return xml.writeTo (f); // through a temporary file: a reader never sees half a file
}
} // namespace corvelle::reglages
