// Many instances in one process, each processing audio on its own thread,
// connected to one monitor that keeps changing their settings. The length of
// the run comes from CORVELLE_ENDURANCE_S (3 s by default; 60 for the soak).

#include "Essais.h"

#include "Moniteur.h"

#include <cstdlib>
#include <thread>

using namespace corvelle::test;

// Runs thirty-two processors, each fed noise by its own thread, while the test thread sends
// threshold changes through a single monitor. Once the monitor lists all of them, each round sends
// one value to every instance and waits up to two seconds for every row to show it. The threads
// are then stopped and joined, and the processors destroyed one by one against the clock.
// Incomplete rounds, monitor errors and a destruction of two seconds or more fail the test.
TEST (Endurance, TrenteDeuxInstancesEtUnMoniteur)
{
    constexpr int n = 32;
    const char* env = std::getenv ("CORVELLE_ENDURANCE_S");
    // Text that is not a number reads as 0 and is raised to 1 s, so the loop below still gets a
    // run.
    const double dureeS = env != nullptr ? std::max (1.0, std::atof (env)) : 3.0;

    corvelle::moniteur::Moniteur moniteur;
    std::atomic<int> erreurs{0};
    moniteur.erreur = [&] (const juce::String&) { ++erreurs; };
    ASSERT_EQ (moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());

    std::vector<std::unique_ptr<CorvelleProcessor>> instances;
    for (int i = 0; i < n; ++i)
        instances.push_back (processeurPret (2, 48000.0, 512));

    std::atomic<bool> fin{false};
    std::atomic<long> blocs{0};
    std::vector<std::thread> audio;
    for (auto& p : instances)
        audio.emplace_back (
            [&fin, &blocs, proc = p.get()]
            {
                auto signal = bruit (2, 512, 0.4f, 7);
                juce::MidiBuffer midi;
                while (! fin)
                {
                    // processBlock works in place, so each pass starts from a fresh copy of the
                    // same noise.
                    auto bloc = signal;
                    proc->processBlock (bloc, midi);
                    ++blocs;
                    std::this_thread::sleep_for (std::chrono::microseconds (10667)); // 512 samples at 48 kHz
                }
            });

    ASSERT_TRUE (attendre ([&] { return (int)moniteur.instances().size() == n; }, 15000));

    // Rounds: one "regler" to every instance, then every row must show the new
    // value, which only the next parameter list can bring.
    int tours = 0, changes = 0, manques = 0;
    double pireMs = 0.0;
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - debut < dureeS * 1000.0)
    {
        ++tours;
        // Stays between -1.0 and -29.0: round 1 asks for -2.0, round 28 for -29.0, round 29 for
        // -1.0. Neighbouring rounds differ, so a row still showing the last round's value cannot
        // pass.
        const float v = -1.0f - (float)(tours % 29);
        const auto texte = juce::String (v, 1) + " dB";
        const auto envoi = juce::Time::getMillisecondCounterHiRes();
        for (int r = 1; r <= n; ++r)
            EXPECT_EQ (moniteur.commande ("set " + juce::String (r) + " threshold " + juce::String (v, 1)), "sent");
        changes += n;
        const bool tous = attendre (
            [&]
            {
                int bons = 0;
                for (const auto& i : moniteur.instances())
                    bons += i.parametres.size() == 7 && i.parametres[0].texte == texte ? 1 : 0;
                return bons == n;
            },
            2000);
        pireMs = std::max (pireMs, juce::Time::getMillisecondCounterHiRes() - envoi);
        if (! tous)
            ++manques;
        moniteur.nettoyer();
    }

    // The threads hold raw pointers to the processors, so all are joined before the first one is
    // reset.
    fin = true;
    for (auto& t : audio)
        t.join();
    double pireDestructionMs = 0.0;
    for (auto& p : instances)
        pireDestructionMs = std::max (pireDestructionMs, chrono ([&] { p.reset(); }));

    std::printf ("[endurance] %d instances, %.0f s: %d tours, %d changements, %ld blocs, pire aller-retour %.0f ms, "
                 "pire destruction %.0f ms, tours incomplets %d\n",
                 n, dureeS, tours, changes, blocs.load(), pireMs, pireDestructionMs, manques);
    EXPECT_EQ (manques, 0);
    EXPECT_EQ (erreurs, 0);
    EXPECT_LT (pireDestructionMs, 2000.0);
}
