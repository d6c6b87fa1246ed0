// The Standalone app's entry point: it answers --help and --version and
// refuses an option it does not know, all without a display; then it checks
// what would otherwise crash or hang the framework before a window exists (no
// display to open; a settings file it cannot read safely) and starts the
// framework's Standalone app. Arguments that are not options are ignored.

#include "processor/ReglagesAutonome.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string_view>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
constexpr const char* AIDE = "usage: corvelle [--help | --version]\n"
                             "\n"
                             "Opens Corvelle, the stereo bus compressor, as an application of its own: it compresses the\n"
                             "sound card's input to its output (ALSA or JACK, chosen under Options, where the input, muted\n"
                             "at first against feedback, is turned on). It needs a display. Its settings (audio device,\n"
                             "window, last state) are kept in ~/.config/Corvelle.settings.\n"
                             "\n"
                             "  -h, --help  print this help and exit\n"
                             "  --version   print the version and exit\n";

// What the command line asks for before anything else runs. Past "--", nothing is an option.
struct Demande
{
    enum Quoi
    {
        demarrer,
        aide,
        version,
        refus
    } quoi = demarrer;
    const char* option = nullptr; // the option refused
};

Demande lireArguments (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view a (argv[i]);
        if (a == "--")
            break;
        if (a == "--help" || a == "-h")
            return {Demande::aide};
        if (a == "--version")
            return {Demande::version};
        if (a.size() > 1 && a[0] == '-')
            return {Demande::refus, argv[i]};
    }
    return {};
}

bool ecranDisponible()
{
    Display* ecran = XOpenDisplay (nullptr);
    if (ecran == nullptr)
        return false;
    XCloseDisplay (ecran);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    switch (const auto demande = lireArguments (argc, argv); demande.quoi)
    {
        case Demande::aide:
            std::fputs (AIDE, stdout);
            return std::fflush (stdout) == 0 ? 0 : 1;
        case Demande::version:
            std::fputs ("corvelle " CORVELLE_VERSION "\n", stdout);
            return std::fflush (stdout) == 0 ? 0 : 1;
        case Demande::refus:
            std::fprintf (stderr, "corvelle: unknown option '%s' (see --help)\n", demande.option);
            return 2;
        case Demande::demarrer:
            break;
    }
    if (! ecranDisponible())
    {
        std::fputs ("corvelle: no display: set DISPLAY or run under xvfb-run\n", stderr);
        return 1;
    }
    bool demarrer = true;
    if (const auto message = corvelle::autonome::verifier (corvelle::autonome::fichierReglages(), demarrer))
        std::fprintf (stderr, "corvelle: %s\n", message->toRawUTF8());
    if (! demarrer)
        return 1;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
