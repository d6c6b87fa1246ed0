// Auto with the side-chain input driving the detector: the analysis simulates
// detection from the key, and the controller records the key beside the input.

#include "auto/Analyse.h"
#include "support/Support.h"

#include <cmath>

namespace
{
using tormise::autoreglage::Auto;
using tormise::autoreglage::calculerAuto;

// Decaying hits, four a second: a kick for the key.
juce::AudioBuffer<float> coups (int canaux, double fs, double secondes)
{
    const int n = (int)(secondes * fs);
    auto b = corvelle::test::bruit (canaux, n, 0.9f, 21);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < canaux; ++c)
            b.setSample (c, i, b.getSample (c, i) * (float)std::exp (-(i % (int)(fs / 4)) / (0.05 * fs)));
    return b;
}
} // namespace

// With a key, the settings are those found on the key itself (the detector's
// signal), whatever the input; the summary says detection came from the key. A
// key that does not cover the recording is not used.
TEST (AutoCle, DetectionSimuleeSurLaCle)
{
    const double fs = 48000.0;
    const auto entree = corvelle::test::bruit (2, (int)(4.0 * fs), 0.02f, 4); // alone: too quiet for any threshold
    for (const int canauxCle : {1, 2})
    {
        SCOPED_TRACE (canauxCle);
        const auto cle = coups (canauxCle, fs, 4.0);
        const auto avec = calculerAuto (entree, fs, "Basse", &cle);
        const auto surLaCle = calculerAuto (cle, fs, "Basse");
        ASSERT_TRUE (avec.erreur.isEmpty()) << avec.erreur;
        EXPECT_EQ (avec.consignes, surLaCle.consignes);
        EXPECT_EQ (avec.texte, surLaCle.texte + juce::String::fromUTF8 (" (détection simulée sur la clé externe)"));
        const auto seule = calculerAuto (entree, fs, "Basse");
        EXPECT_NE (avec.consignes, seule.consignes);

        juce::AudioBuffer<float> courte (canauxCle, entree.getNumSamples() / 2);
        courte.clear();
        const auto sansCle = calculerAuto (entree, fs, "Basse", &courte);
        EXPECT_EQ (sansCle.consignes, seule.consignes);
        EXPECT_EQ (sansCle.texte, seule.texte);
    }
}

// A run in a processor whose side-chain drives the detector hears the key: its
// message is the analysis of the key. Without the side-chain, the input's.
TEST (AutoCle, ProcesseurAvecEtSansCle)
{
    for (const bool avecCle : {true, false})
    {
        SCOPED_TRACE (avecCle);
        auto p = corvelle::test::processeurPret (2, 48000.0, 512);
        if (avecCle)
        {
            auto disposition = p->getBusesLayout();
            disposition.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
            ASSERT_TRUE (p->setBusesLayout (disposition));
            p->prepareToPlay (48000.0, 512);
        }
        p->autoReglage.lier (p->parametres);
        p->autoReglage.lancer();
        const int capacite = p->autoReglage.capacite();
        const auto entree = corvelle::test::bruit (2, capacite + 512, 0.3f, 4);
        const auto cle = coups (1, 48000.0, (capacite + 512) / 48000.0);
        juce::MidiBuffer midi;
        for (int fait = 0; fait < capacite; fait += 512)
        {
            juce::AudioBuffer<float> bloc (3, 512);
            for (int c = 0; c < 2; ++c)
                bloc.copyFrom (c, 0, entree, c, fait, 512);
            bloc.copyFrom (2, 0, cle, 0, fait, 512);
            p->processBlock (bloc, midi);
        }
        EXPECT_EQ (p->autoReglage.ecrits(), capacite);
        ASSERT_TRUE (corvelle::test::attendre ([&] { return p->autoReglage.etat() == Auto::applique; }, 5000))
            << p->autoReglage.message();
        EXPECT_EQ (p->autoReglage.message().endsWith (juce::String::fromUTF8 ("(détection simulée sur la clé externe)")), avecCle)
            << p->autoReglage.message();
    }
}
