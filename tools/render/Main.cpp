// corvelle-render: compresses audio files through CorvelleProcessor, driven
// exactly as a host drives it, and writes the results as WAV or FLAC.

#include "Erreur.h"
#include "Lot.h"
#include "Noms.h"
#include "Options.h"
#include "Parametrage.h"
#include "RenduFichier.h"

#include <csignal>
#include <iostream>

namespace
{
using namespace corvelle;
using outils::Erreur;

int executer (const juce::StringArray& arguments)
{
    const auto options = rendu::analyserOptions (arguments);
    if (options.aide)
    {
        std::cout << rendu::texteUsage() << std::flush;
        return 0;
    }
    if (options.version)
    {
        std::cout << "corvelle-render " CORVELLE_VERSION "\n" << std::flush;
        return 0;
    }
    if (options.listerPresets)
    {
        std::cout << rendu::texteListePresets() << std::flush;
        return 0;
    }
    // A preset no render could find is refused once, before any file is touched.
    if (options.preset)
        rendu::valeursPreset (*options.preset);
    if (options.dossierSortie)
        return rendu::executerLot (options, arguments);

    const auto resume = rendu::rendreFichier (options);
    // With the audio on standard output, the summary goes to stderr.
    auto& flux = options.sortieStandard ? std::cerr : std::cout;
    if (options.json)
        flux << rendu::jsonResume (resume) << std::endl;
    else if (! options.silencieux)
        flux << rendu::texteResume (resume) << std::flush;
    if (! flux)
        throw Erreur ("the summary could not be written");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // A message manager on this thread, as in a host: the processor may own timers.
    juce::ScopedJuceInitialiser_GUI juce;
    // A reader that closes an output pipe makes the write fail (EPIPE), reported
    // as such, instead of killing the process without a word.
    std::signal (SIGPIPE, SIG_IGN);
    // Messages are shown with any byte that is not UTF-8 escaped (see Noms.h).
    const auto message = [] (const char* texte) { return outils::afficheOctets (texte).toStdString(); };
    try
    {
        juce::StringArray arguments; // the bytes the shell passes, whatever their encoding (see Noms.h)
        for (int i = 1; i < argc; ++i)
            arguments.add (outils::texteDepuisOctets (argv[i]));
        return executer (arguments);
    }
    catch (const Erreur& e)
    {
        std::cerr << "corvelle-render: " << message (e.what()) << std::endl;
        return e.code;
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvelle-render: " << message (e.what()) << std::endl;
        return 1;
    }
}
