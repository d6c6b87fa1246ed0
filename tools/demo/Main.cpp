// corvelle-demo: writes the synthesised demo loop as a 32-bit float WAV file.

#include "EcrivainAudio.h"
#include "Erreur.h"
#include "FichierSortie.h"
#include "Synthese.h"

#include <cmath>
#include <iostream>

namespace
{
using namespace corvelle;

// Bounds memory as well as time: 600 s at 48 kHz is 28.8 million frames, about 460 MB for the two
// tracks of doubles alone. USAGE and the refusal message spell out 600 and must change with it.
constexpr double SECONDES_MAX = 600.0;

const char* const USAGE = "usage: corvelle-demo OUT.wav [--seconds S]\n"
                          "Writes a stereo 48 kHz demo loop (kick, snare, hats, bass, pad at 120 BPM) as a 32-bit float WAV.\n"
                          "  --seconds S   length in seconds, more than 0 and at most 600 (default 8: four bars)\n";

// Leaves by an exception that main turns into the exit status CODE_USAGE, so callers need no
// return after it.
[[noreturn]] void refuser (const juce::String& message)
{
    throw outils::Erreur ((message + " (see --help)").toStdString(), outils::CODE_USAGE);
}

int executer (const juce::StringArray& arguments)
{
    double secondes = 8.0;
    juce::String sortie;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        if (arg == "--help" || arg == "-h")
        {
            std::cout << USAGE;
            return 0;
        }
        if (arg == "--seconds" || arg.startsWith ("--seconds="))
        {
            // The separate form consumes the next argument through ++i. When there is none, texte
            // is empty and is refused below.
            const auto texte = arg.containsChar ('=') ? arg.fromFirstOccurrenceOf ("=", false, false)
                                                      : (i + 1 < arguments.size() ? arguments[++i] : juce::String());
            // Accepts digits and points only, with at least one digit: "2.5" gives 2.5, while
            // "1e3", "-5", "." and an empty text become -1, which the range test refuses.
            secondes = texte.containsOnly ("0123456789.") && texte.containsAnyOf ("0123456789") ? texte.getDoubleValue() : -1.0;
            if (! (secondes > 0.0 && secondes <= SECONDES_MAX))
                refuser ("--seconds expects a number of seconds above 0 and at most 600, got '" + texte + "'");
        }
        else if (arg.startsWith ("-") && arg != "-")
            refuser ("unknown option '" + arg + "'");
        else if (sortie.isNotEmpty())
            refuser ("unexpected argument '" + arg + "'");
        else
            sortie = arg;
    }
    if (sortie.isEmpty())
        refuser ("missing output file");

    // Synthesis comes before the output object exists, so a failure here leaves the target
    // untouched.
    const auto boucle = demo::synthetiserBoucle (secondes);
    outils::FichierSortie fichier (juce::File::getCurrentWorkingDirectory().getChildFile (sortie), "output");
    outils::ecrireWav (fichier, boucle, demo::FREQUENCE_DEMO, 32);
    fichier.terminer();
    fichier.publier();
    std::cout << "Demo loop: " << fichier.cible().getFullPathName() << " (" << juce::String (secondes, 1)
              << " s, 48000 Hz, stereo)\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    try
    {
        juce::StringArray arguments; // as UTF-8, as the shell passes them
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));
        return executer (arguments);
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvelle-demo: " << e.what() << std::endl;
        // Catching by reference keeps the real type, so the cast can tell an Erreur, which carries
        // its own status, from other exceptions, which give 1.
        const auto* erreur = dynamic_cast<const outils::Erreur*> (&e);
        return erreur != nullptr ? erreur->code : 1;
    }
}
