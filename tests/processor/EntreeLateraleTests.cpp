// The side-chain input bus: the layouts the processor takes, and a routed key
// driving the detector while the main input is what comes out.

#include "support/Support.h"

#include "Moteur.h"

using namespace corvelle::test;

namespace
{
using S = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout disposition (S entree, S sortie, S cle)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (entree);
    l.inputBuses.add (cle);
    l.outputBuses.add (sortie);
    return l;
}

// A processor whose main buses have `canaux` channels and whose side-chain has
// `canauxCle` (0: disabled).
std::unique_ptr<CorvelleProcessor> avecCle (int canaux, int canauxCle)
{
    auto p = processeurPret (canaux);
    const S principal = canaux == 1 ? S::mono() : S::stereo();
    const S cle = canauxCle == 0 ? S::disabled() : canauxCle == 1 ? S::mono() : S::stereo();
    EXPECT_TRUE (p->setBusesLayout (disposition (principal, principal, cle)));
    p->prepareToPlay (48000.0, 512);
    return p;
}
} // namespace

TEST (EntreeLaterale, BusFacultatifEteintParDefaut)
{
    auto p = processeurPret();
    ASSERT_EQ (p->getBusCount (true), 2);
    const auto* bus = p->getBus (true, 1);
    EXPECT_EQ (bus->getName(), "Side-chain");
    EXPECT_FALSE (bus->isEnabledByDefault());
    EXPECT_FALSE (bus->isEnabled());
    EXPECT_EQ (bus->getDefaultLayout(), S::stereo());
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
}

// The side-chain disabled, mono or stereo beside the main buses' own rules,
// which do not change.
TEST (EntreeLaterale, DispositionsAccepteesEtRefusees)
{
    struct Cas
    {
        S entree, sortie, cle;
        bool acceptee;
    };
    const Cas cas[] = {
        {S::stereo(), S::stereo(), S::disabled(), true},
        {S::mono(), S::mono(), S::disabled(), true},
        {S::stereo(), S::stereo(), S::mono(), true},
        {S::stereo(), S::stereo(), S::stereo(), true},
        {S::mono(), S::mono(), S::stereo(), true},
        {S::mono(), S::mono(), S::mono(), true},
        {S::stereo(), S::stereo(), S::create5point1(), false},
        {S::stereo(), S::stereo(), S::createLCR(), false},
        {S::mono(), S::stereo(), S::mono(), false},
        {S::stereo(), S::mono(), S::stereo(), false},
        {S::disabled(), S::stereo(), S::stereo(), false},
        {S::disabled(), S::disabled(), S::mono(), false},
    };
    auto p = processeurPret();
    for (const auto& c : cas)
    {
        SCOPED_TRACE (
            (c.entree.getDescription() + " / " + c.sortie.getDescription() + " / " + c.cle.getDescription()).toStdString());
        EXPECT_EQ (p->checkBusesLayoutSupported (disposition (c.entree, c.sortie, c.cle)), c.acceptee);
    }
}

// With the side-chain enabled and in the buffer, the block is the engine's
// with the key, bit for bit, the key's channels are left as they came, and a
// loud key ducks a quiet input the input alone would leave untouched.
TEST (EntreeLaterale, LaCleFaitBaisserLEntree)
{
    for (const int canaux : {1, 2})
        for (const int canauxCle : {1, 2})
        {
            SCOPED_TRACE (std::to_string (canaux) + " + " + std::to_string (canauxCle));
            auto p = avecCle (canaux, canauxCle);
            ASSERT_EQ (p->getTotalNumInputChannels(), canaux + canauxCle);
            regler (*p, "threshold", -24.0f);
            regler (*p, "scHpf", 1.0f);
            corvelle::Moteur m;
            m.preparer (48000.0, 512, canaux);
            juce::MidiBuffer midi;
            for (int bloc = 0; bloc < 40; ++bloc)
            {
                auto b = bruit (canaux + canauxCle, 512, 0.01f, bloc); // the input at -40 dBFS at most
                auto cle = bruit (canauxCle, 512, 0.9f, 100 + bloc);   // the key close to full scale
                for (int c = 0; c < canauxCle; ++c)
                    b.copyFrom (canaux + c, 0, cle, c, 0, 512);
                juce::AudioBuffer<float> attendu (b);
                p->processBlock (b, midi);
                float* ch[2] = {attendu.getWritePointer (0), canaux == 2 ? attendu.getWritePointer (1) : nullptr};
                const float* k[2] = {cle.getReadPointer (0), canauxCle == 2 ? cle.getReadPointer (1) : nullptr};
                m.traiter (ch, canaux, 512, corvelle::versReglages (p->valeurs), corvelle::Cle{k, canauxCle});
                for (int c = 0; c < canaux; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (b.getSample (c, i), attendu.getSample (c, i)) << "block " << bloc;
                for (int c = 0; c < canauxCle; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (b.getSample (canaux + c, i), cle.getSample (c, i)) << "block " << bloc;
                EXPECT_TRUE (p->entreeLaterale.pilote.load());
                // The level the link reports is the input's, not the key's.
                EXPECT_LE (p->moteur.creteEntree, 0.01f);
                EXPECT_LE (p->creteEntree.exchange (0.0f), 0.01f);
            }
            EXPECT_GT (p->moteur.reductionDb.load(), 10.0f);
        }
}

// The side-chain disabled, or enabled with its channels missing from the
// buffer: the block is the engine's without a key, and nothing says a key drives it.
TEST (EntreeLaterale, SansCleCommeAvant)
{
    struct Cas
    {
        const char* nom;
        int canauxCle, canauxTampon;
    };
    const Cas cas[] = {{"disabled", 0, 2}, {"disabled, more channels in the buffer", 0, 4}, {"enabled, not in the buffer", 2, 2}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto p = avecCle (2, c.canauxCle);
        regler (*p, "threshold", -24.0f);
        corvelle::Moteur m;
        m.preparer (48000.0, 512, 2);
        juce::MidiBuffer midi;
        for (int bloc = 0; bloc < 10; ++bloc)
        {
            auto b = bruit (c.canauxTampon, 512, 0.8f, bloc);
            juce::AudioBuffer<float> attendu (b);
            p->processBlock (b, midi);
            float* ch[2] = {attendu.getWritePointer (0), attendu.getWritePointer (1)};
            m.traiter (ch, 2, 512, corvelle::versReglages (p->valeurs));
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (b.getSample (k, i), attendu.getSample (k, i)) << "block " << bloc;
            for (int k = 2; k < c.canauxTampon; ++k)
                EXPECT_EQ (b.getMagnitude (k, 0, 512), 0.0f);
            EXPECT_FALSE (p->entreeLaterale.pilote.load());
        }
        EXPECT_GT (p->moteur.reductionDb.load(), 0.0f);
    }
}

// Where the host cannot say whether it routed anything to the side-chain (it
// feeds an unrouted one zeros), the input drives the detector until the key's
// first sample that is not zero; from then on the key does, silent or not,
// until the next preparation.
TEST (EntreeLaterale, SansRoutageSignaleLaCleAttendSonPremierSon)
{
    auto p = avecCle (2, 2);
    regler (*p, "threshold", -24.0f);
    regler (*p, "release", 0.0f); // 0.1 s
    p->entreeLaterale.preparer (true);
    juce::MidiBuffer midi;
    auto bloc = [&] (float niveauCle, int graine)
    {
        auto b = bruit (4, 512, 0.8f, graine);
        for (int c = 2; c < 4; ++c)
            b.applyGain (c, 0, 512, niveauCle / 0.8f);
        p->processBlock (b, midi);
    };
    for (int i = 0; i < 20; ++i)
        bloc (0.0f, i);
    EXPECT_FALSE (p->entreeLaterale.pilote.load());
    EXPECT_GT (p->moteur.reductionDb.load(), 5.0f); // the input compresses itself

    bloc (1.0e-6f, 20); // a whisper: the key is routed
    EXPECT_TRUE (p->entreeLaterale.pilote.load());
    for (int i = 0; i < 200; ++i)
        bloc (0.0f, 21 + i);
    EXPECT_TRUE (p->entreeLaterale.pilote.load());
    EXPECT_EQ (p->moteur.reductionDb.load(), 0.0f); // the silent key: no compression

    p->prepareToPlay (48000.0, 512); // a host that knows what it routes
    bloc (0.0f, 300);
    EXPECT_TRUE (p->entreeLaterale.pilote.load());
}
