// The Standalone app's entry point: it checks what would otherwise crash or
// hang the framework before a window exists (no display to open; a settings
// file it cannot read safely), then starts the framework's Standalone app.

#include "processor/ReglagesAutonome.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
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
