// corvelle-render: compresses audio files through CorvelleProcessor, driven
// exactly as a host drives it, and writes the results as WAV or FLAC.

#include "Erreur.h"
#include "Lot.h"
#include "Options.h"
#include "RenduFichier.h"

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
    if (options.dossierSortie)
        return rendu::executerLot (options, arguments);

    const auto resume = rendu::rendreFichier (options);
    if (options.json)
        std::cout << rendu::jsonResume (resume) << std::endl;
    else if (! options.silencieux)
        std::cout << rendu::texteResume (resume) << std::flush;
    if (! std::cout)
        throw Erreur ("the summary could not be written to standard output");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // A message manager on this thread, as in a host: the processor may own timers.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        juce::StringArray arguments; // as UTF-8, as the shell passes them
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));
        return executer (arguments);
    }
    catch (const Erreur& e)
    {
        std::cerr << "corvelle-render: " << e.what() << std::endl;
        return e.code;
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvelle-render: " << e.what() << std::endl;
        return 1;
    }
}
