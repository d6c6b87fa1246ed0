// The processor as hosts treat it: every sample rate and block size, silence and
// noise, non-finite input, automation between sub-blocks, state restored in the
// middle of playback, many instances.

#include "support/Support.h"

#include "Moteur.h"

#include <cmath>
#include <limits>

using namespace corvelle::test;

namespace
{
// Finite and not subnormal (0 is fine).
bool propre (float v)
{
    return std::isfinite (v) && (v == 0.0f || std::fpclassify (v) == FP_NORMAL);
}

void reglerAuHasard (CorvelleProcessor& p, juce::Random& r)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (r.nextFloat());
}
} // namespace

TEST (Contrat, TauxEtTaillesDeBlocSansValeursSales)
{
    const double taux[] = {
        22050.0,  44100.0, 48000.0,
        88200.0,  96000.0, 176400.0,
        192000.0, 0.0,     std::numeric_limits<double>::quiet_NaN()}; // the last two: the engine falls back to 48 kHz
    const int blocs[] = {1, 7, 32, 64, 512, 1024, 4096, -1};          // -1: varying at random
    juce::MidiBuffer midi;
    for (double sr : taux)
        for (int bloc : blocs)
        {
            auto p = processeurPret (2, sr, bloc > 0 ? bloc : 4096);
            juce::Random alea (bloc * 7919 + (std::isfinite (sr) ? (int)sr : 1));
            regler (*p, "threshold", -30.0f);
            regler (*p, "scHpf", 3.0f);
            int total = 0;
            bool sale = false;
            for (int k = 0; total < 16000 && ! sale; ++k)
            {
                const int n = bloc > 0 ? bloc : 1 + alea.nextInt (4096);
                auto b = (k / 3) % 2 == 0 ? bruit (2, n, 0.9f, k) : juce::AudioBuffer<float> (2, n);
                if ((k / 3) % 2 != 0)
                    b.clear();
                if (k % 5 == 0)
                    reglerAuHasard (*p, alea);
                p->processBlock (b, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        sale = sale || ! propre (b.getSample (c, i));
                total += n;
            }
            EXPECT_FALSE (sale) << "rate " << sr << ", block " << bloc;
            EXPECT_TRUE (std::isfinite (p->moteur.reductionDb.load()));
        }
}

TEST (Contrat, RetablissementApresNaNEtInf)
{
    juce::MidiBuffer midi;
    for (float mauvais : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto p = processeurPret();
        regler (*p, "scHpf", 1.0f);
        auto b = bruit (2, 512, 0.5f, 1);
        b.setSample (0, 100, mauvais);
        b.setSample (1, 200, -mauvais);
        p->processBlock (b, midi);
        for (int k = 0; k < 4; ++k)
        {
            auto ok = bruit (2, 512, 0.5f, 2 + k);
            p->processBlock (ok, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (propre (ok.getSample (c, i))) << mauvais;
        }
        EXPECT_TRUE (std::isfinite (p->moteur.reductionDb.load()));
        EXPECT_GT (p->moteur.reductionDb.load(), 0.0f);
    }
}

// A host that automates every parameter between 32-sample sub-blocks: the output
// is the engine's, run directly on the same sub-blocks with the same values.
TEST (Contrat, AutomatisationParSousBlocsDe32)
{
    auto p = processeurPret (2, 44100.0, 32);
    corvelle::Moteur m;
    m.preparer (44100.0, 32, 2);
    juce::Random alea (5);
    juce::MidiBuffer midi;
    float pire = 0.0f;
    for (int k = 0; k < 3000; ++k)
    {
        if (k % 3 == 0)
            for (auto* param : p->getParameters())
                if (alea.nextInt (4) == 0)
                    param->setValueNotifyingHost (alea.nextFloat());
        auto b = bruit (2, 32, (k / 200) % 2 ? 0.9f : 0.05f, k);
        juce::AudioBuffer<float> attendu (b);
        p->processBlock (b, midi);
        float* ch[2] = {attendu.getWritePointer (0), attendu.getWritePointer (1)};
        m.traiter (ch, 2, 32, corvelle::versReglages (p->valeurs));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                pire = std::max (pire, std::abs (b.getSample (c, i) - attendu.getSample (c, i)));
    }
    EXPECT_EQ (pire, 0.0f);
}

// State saved, parameters scrambled, state restored while audio runs: the values,
// the state block and the audio are those of before.
TEST (Contrat, EtatRestaureEnPleineLecture)
{
    auto p = processeurPret();
    auto temoin = processeurPret();
    juce::Random alea (9);
    reglerAuHasard (*p, alea);
    juce::MemoryBlock etat;
    p->getStateInformation (etat);
    temoin->setStateInformation (etat.getData(), (int)etat.getSize());

    juce::MidiBuffer midi;
    for (int k = 0; k < 20; ++k)
    {
        auto b = bruit (2, 256, 0.7f, k);
        p->processBlock (b, midi);
        auto t = bruit (2, 256, 0.7f, k);
        temoin->processBlock (t, midi);
    }
    reglerAuHasard (*p, alea);
    auto b = bruit (2, 256, 0.7f, 99);
    p->processBlock (b, midi);
    p->setStateInformation (etat.getData(), (int)etat.getSize());

    juce::MemoryBlock apres;
    p->getStateInformation (apres);
    EXPECT_EQ (apres, etat);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (p->valeurs[i]->load(), temoin->valeurs[i]->load()) << corvelle::IDS[i];

    // Once the engine has glided back (5 ms smoothing, envelopes re-expressed), the
    // restored instance sounds like the one that never moved.
    for (int k = 0; k < 800; ++k)
    {
        auto x = bruit (2, 256, 0.7f, 1000 + k);
        auto y = bruit (2, 256, 0.7f, 1000 + k);
        p->processBlock (x, midi);
        temoin->processBlock (y, midi);
        if (k == 799)
        {
            for (int i = 0; i < 256; ++i)
                EXPECT_NEAR (x.getSample (0, i), y.getSample (0, i), 1e-4f);
        }
    }
}

TEST (Contrat, CentInstancesALaSuite)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
    {
        auto p = processeurPret (i % 2 + 1);
        auto b = bruit (i % 2 + 1, 512, 0.5f, i);
        p->processBlock (b, midi);
        juce::MemoryBlock etat;
        p->getStateInformation (etat);
        ASSERT_GT (etat.getSize(), 9u);
    }
}
