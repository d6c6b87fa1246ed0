#pragma once

// Helpers shared by the link tests.

#include "AnalyseurEssai.h"
#include "link/Reseau.h"
#include "support/Support.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace corvelle::test
{
inline int port (int decalage = 0)
{
    return tormise::reseau::premierPort() + decalage;
}

// A processor and a test analyser on the first port, once the greeting arrived.
struct Relie
{
    std::unique_ptr<AnalyseurEssai> analyseur = std::make_unique<AnalyseurEssai> (port());
    std::unique_ptr<CorvelleProcessor> processeur = processeurPret();

    Relie() { EXPECT_TRUE (analyseur->attendre ("bonjour", 1, 5000)); }
    ~Relie()
    {
        processeur.reset();
        analyseur.reset();
    }
};

// Whether memory and CPU figures measure this code (not under a sanitizer).
#if defined(CORVELLE_SOUS_SANITIZER)
inline constexpr bool MESURES_FIABLES = false;
#else
inline constexpr bool MESURES_FIABLES = true;
#endif

// Resident memory of this process, in MB.
inline double residentMo()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, residentes = 0;
    statm >> pages >> residentes;
    return (double)residentes * (double)::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// A frame of about 870 kB: a "piste" message with 4 000 properties whose
// names no earlier frame used (each frame's `numero` differs), all within the
// link's bounds.
inline std::string trameClesFraiches (int numero)
{
    std::string json = R"({"type": "piste", "piste": "x")";
    const std::string bourrage (200, 'k');
    for (int i = 0; i < 4000; ++i)
        json += ", \"" + std::to_string (numero) + "_" + std::to_string (i) + bourrage + "\": 1";
    return trameALaMain (json + "}");
}

// Milliseconds taken by f.
template <typename F> double chrono (F&& f)
{
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    f();
    return juce::Time::getMillisecondCounterHiRes() - debut;
}
} // namespace corvelle::test
