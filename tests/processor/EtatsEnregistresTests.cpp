// States saved by released versions, kept as the host kept them, restored by
// this one: a change that stops an old project from opening with its settings
// fails here. Each release adds its own files (CORVELLE_ECRIRE_ETATS=1 writes the
// current version's from the table below; files of earlier versions are never
// rewritten).

#include "support/Support.h"

#include "processor/Faits.h"

#include <array>
#include <cstdlib>

using namespace corvelle::test;

namespace
{
// The seven raw values in the order of the facts: dB, choice indices, dB, %.
using Valeurs = std::array<float, 7>;

struct Enregistre
{
    const char* fichier; // in tests/processor/etats
    Valeurs valeurs;
};

// "1.0.0" is the version the link reports for this release.
const Enregistre ENREGISTRES[] = {
    {"1.0.0-defauts.bin", {-10.0f, 1.0f, 4.0f, 4.0f, 0.0f, 100.0f, 0.0f}},
    {"1.0.0-bus-batterie.bin", {-22.5f, 2.0f, 1.0f, 1.0f, 6.5f, 70.0f, 3.0f}},
    {"1.0.0-extremes.bin", {6.0f, 0.0f, 5.0f, 0.0f, 20.0f, 0.0f, 1.0f}},
};

juce::File dossierEtats()
{
    return juce::File (CORVELLE_SOURCE_DIR).getChildFile ("tests/processor/etats");
}

void poser (CorvelleProcessor& p, const Valeurs& v)
{
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
    {
        auto* param = p.parametres.getParameter (corvelle::FAITS[i].id);
        param->setValueNotifyingHost (param->convertTo0to1 (v[i]));
    }
}
} // namespace

TEST (EtatsEnregistres, RestaurentLeursSeptValeurs)
{
    const bool ecrire = std::getenv ("CORVELLE_ECRIRE_ETATS") != nullptr;
    for (const auto& e : ENREGISTRES)
    {
        const auto fichier = dossierEtats().getChildFile (e.fichier);
        if (ecrire && ! fichier.existsAsFile() && juce::String (e.fichier).startsWith ("1.0.0-"))
        {
            auto p = processeurPret();
            poser (*p, e.valeurs);
            juce::MemoryBlock bloc;
            p->getStateInformation (bloc);
            ASSERT_TRUE (fichier.replaceWithData (bloc.getData(), bloc.getSize())) << e.fichier;
        }

        juce::MemoryBlock bloc;
        ASSERT_TRUE (fichier.loadFileAsData (bloc)) << e.fichier << " is missing";
        auto p = processeurPret();
        poser (*p, {0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 50.0f, 2.0f}); // none of the saved values
        p->setStateInformation (bloc.getData(), (int)bloc.getSize());
        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
            EXPECT_FLOAT_EQ (p->parametres.getRawParameterValue (corvelle::FAITS[i].id)->load(), e.valeurs[i])
                << e.fichier << " " << corvelle::FAITS[i].id;

        // Saved again, it restores the same values in a fresh instance.
        juce::MemoryBlock encore;
        p->getStateInformation (encore);
        auto q = processeurPret();
        q->setStateInformation (encore.getData(), (int)encore.getSize());
        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
            EXPECT_FLOAT_EQ (q->parametres.getRawParameterValue (corvelle::FAITS[i].id)->load(), e.valeurs[i])
                << e.fichier << " saved again, " << corvelle::FAITS[i].id;
    }
}
