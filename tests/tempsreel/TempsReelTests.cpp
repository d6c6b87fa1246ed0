// processBlock must not allocate, free or lock: proved by counting, on the audio
// thread, every call to the allocator and to pthread_mutex_lock.

#include "Compteurs.h"
#include "support/Support.h"

#include <mutex>
#include <thread>

using namespace corvelle::test;

namespace
{
Comptes difference (Comptes a, Comptes b)
{
    return {b.allocations - a.allocations, b.liberations - a.liberations, b.verrous - a.verrous};
}

// Runs f on a separate thread, as a host's audio thread, counting what it does.
template <typename F> Comptes surFilAudio (F&& f)
{
    Comptes resultat{};
    std::thread fil (
        [&]
        {
            const auto avant = comptes();
            {
                SectionComptee section;
                f();
            }
            resultat = difference (avant, comptes());
        });
    fil.join();
    return resultat;
}
} // namespace

TEST (TempsReel, LesCompteursVoientAllocationsEtVerrous)
{
    std::mutex m;
    juce::CriticalSection cs;
    const auto c = surFilAudio (
        [&]
        {
            auto* v = new std::vector<int> (100);
            delete v;
            std::lock_guard<std::mutex> l (m);
            const juce::ScopedLock sl (cs);
        });
    EXPECT_GE (c.allocations, 2);
    EXPECT_GE (c.liberations, 2);
    EXPECT_GE (c.verrous, 2);
}

TEST (TempsReel, ProcessBlockNAlloueNiNeVerrouille)
{
    juce::MidiBuffer midi;
    for (int canaux : {1, 2})
        for (int canauxCle : {0, 1, 2}) // the side-chain off, mono, stereo
        {
            auto p = processeurPret (canaux, 48000.0, 512);
            if (canauxCle > 0)
            {
                auto disposition = p->getBusesLayout();
                disposition.inputBuses.getReference (1) =
                    canauxCle == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                ASSERT_TRUE (p->setBusesLayout (disposition));
                p->prepareToPlay (48000.0, 512);
            }
            // Auto listening (the audio thread records the input) and the link member
            // and reporter running beside it.
            p->autoReglage.lancer();
            ASSERT_EQ (p->autoReglage.etat(), tormise::autoreglage::Auto::ecoute);
            juce::Random alea (canaux);
            // Every parameter through its whole range, with the message thread changing
            // them between blocks as a host does; audio loud, quiet and silent.
            for (int k = 0; k < 400; ++k)
            {
                for (auto* param : p->getParameters())
                    param->setValueNotifyingHost (k % 50 == 0 ? (float)(k / 50 % 2) : alea.nextFloat());
                auto b = bruit (std::max (3, canaux + canauxCle), 1 + alea.nextInt (512),
                                k % 7 == 0 ? 0.0f : (k % 3 == 0 ? 0.0005f : 0.9f), k);
                const auto c = surFilAudio ([&] { p->processBlock (b, midi); });
                ASSERT_EQ (c, (Comptes{0, 0, 0}))
                    << canaux << " + " << canauxCle << " channels, block " << k << ": " << c.allocations << " allocations, "
                    << c.liberations << " frees, " << c.verrous << " locks";
            }
        }
}
