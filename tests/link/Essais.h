#pragma once

// Helpers shared by the link tests.

#include "AnalyseurEssai.h"
#include "link/Reseau.h"
#include "support/Support.h"

#include <memory>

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

// Milliseconds taken by f.
template <typename F> double chrono (F&& f)
{
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    f();
    return juce::Time::getMillisecondCounterHiRes() - debut;
}
} // namespace corvelle::test
