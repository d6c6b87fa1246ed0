// The Auto controller's run from click to result, with a running message loop,
// a clock the test drives and a stand-in analysis.

#include "support/Support.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

namespace
{
using corvelle::test::attendre;
using corvelle::test::pomperMessages;
using tormise::autoreglage::Auto;
using tormise::autoreglage::Resultat;

juce::String u8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

const char* const RIEN_ENTENDU =
    "Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.";

// Counts the host-notified gestures and changes, per parameter index.
struct Gestes : juce::AudioProcessorListener
{
    std::map<int, int> debuts, fins, changements;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { ++changements[i]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { ++debuts[i]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ++fins[i]; }
};

class Controleur : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p = corvelle::test::processeurPret();
        a.horloge = [this] { return maintenant; };
        a.analyse = [this] (const juce::AudioBuffer<float>& b, double fs)
        {
            recu.makeCopyOf (b);
            fsRecu = fs;
            ++appels;
            while (retenir.load())
                juce::Thread::sleep (1);
            if (lever)
                throw std::runtime_error ("boom");
            return aRendre;
        };
        a.preparer (48000.0, 2);
        a.lier (p->parametres);
    }

    void TearDown() override { retenir = false; }

    // Feeds blocks of a signal that never repeats, and keeps what was fed.
    void nourrir (int canaux, int total, float amplitude = 0.5f, int bloc = 480)
    {
        for (int fait = 0; fait < total; fait += bloc)
        {
            const int n = std::min (bloc, total - fait);
            juce::AudioBuffer<float> b (canaux, n);
            for (int c = 0; c < canaux; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, amplitude * (float)std::sin (0.013 * (phase + i + 1) + c));
            phase += n;
            a.capter (b);
        }
    }

    bool atteint (Auto::Etat e, int ms = 3000)
    {
        return attendre ([&] { return a.etat() == e; }, ms);
    }

    float valeur (const char* id)
    {
        auto* param = p->parametres.getParameter (id);
        return param->convertFrom0to1 (param->getValue());
    }

    std::unique_ptr<CorvelleProcessor> p;
    double maintenant = 5000.0;
    long phase = 0;
    juce::AudioBuffer<float> recu;
    double fsRecu = 0.0;
    int appels = 0;
    std::atomic<bool> retenir{false};
    bool lever = false;
    Resultat aRendre{{{"threshold", -12.0f}}, "fini", {}};
    Auto a; // last: destroyed first, joining its worker while the members above still exist
};

TEST_F (Controleur, notReadyBeforePrepareOrWithoutAnalysis)
{
    Auto neuf;
    neuf.analyse = [] (const juce::AudioBuffer<float>&, double) { return Resultat{}; };
    const auto pasPret = u8 ("Auto : le plugin n'est pas encore prêt : relance la lecture.");
    EXPECT_EQ (neuf.etat(), Auto::repos);
    EXPECT_EQ (neuf.capacite(), 0);
    neuf.lancer();
    EXPECT_EQ (neuf.etat(), Auto::echec);
    EXPECT_EQ (neuf.message(), pasPret);
    EXPECT_FALSE (neuf.isTimerRunning());

    Auto sansAnalyse;
    sansAnalyse.preparer (44100.0, 1);
    EXPECT_EQ (sansAnalyse.capacite(), 264600);
    sansAnalyse.lancer();
    EXPECT_EQ (sansAnalyse.etat(), Auto::echec);
    EXPECT_EQ (sansAnalyse.message(), pasPret);

    // From echec, once prepared, the next click starts a run.
    neuf.preparer (48000.0, 2);
    neuf.lancer();
    EXPECT_EQ (neuf.etat(), Auto::ecoute);
    EXPECT_TRUE (neuf.message().isEmpty());
    neuf.arreter();
}

TEST_F (Controleur, unusableRateGivesNoCaptureAndIsNotReady)
{
    const auto pasPret = u8 ("Auto : le plugin n'est pas encore prêt : relance la lecture.");
    for (const double fe :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -48000.0, 768000.5, 358.0e6})
    {
        SCOPED_TRACE (fe);
        Auto b;
        b.analyse = a.analyse;
        b.preparer (fe, 2);
        EXPECT_EQ (b.capacite(), 0);
        b.lancer();
        EXPECT_EQ (b.etat(), Auto::echec);
        EXPECT_EQ (b.message(), pasPret);
    }
    Auto limite;
    limite.preparer (768000.0, 1);
    EXPECT_EQ (limite.capacite(), 4608000); // the highest rate still gets its six seconds
}

TEST_F (Controleur, silenceListensUntilTheLimitThenFails)
{
    a.lancer();
    juce::AudioBuffer<float> vide (2, 512);
    vide.clear();
    for (int i = 0; i < 50; ++i)
        a.capter (vide);
    maintenant += 24999.0;
    pomperMessages (300);
    EXPECT_EQ (a.etat(), Auto::ecoute);
    EXPECT_EQ (a.ecrits(), 0);
    maintenant += 1.0;
    ASSERT_TRUE (atteint (Auto::echec));
    EXPECT_EQ (a.message(), u8 (RIEN_ENTENDU));
    EXPECT_EQ (appels, 0);
    EXPECT_FALSE (a.isTimerRunning());
}

TEST_F (Controleur, needsTwoSecondsOfSound)
{
    a.lancer();
    nourrir (2, 91200); // 1.9 s
    nourrir (2, 48000, 0.0f);
    EXPECT_EQ (a.ecrits(), 91200);
    maintenant += 25000.0;
    ASSERT_TRUE (atteint (Auto::echec));
    EXPECT_EQ (a.message(), u8 (RIEN_ENTENDU));
    EXPECT_EQ (appels, 0);

    // 2.0 s: analysed, on exactly the samples that were recorded.
    a.lancer();
    EXPECT_EQ (a.ecrits(), 0);
    const long depart = phase;
    nourrir (2, 96000);
    maintenant += 25000.0;
    ASSERT_TRUE (atteint (Auto::applique));
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (fsRecu, 48000.0);
    ASSERT_EQ (recu.getNumChannels(), 2);
    ASSERT_EQ (recu.getNumSamples(), 96000);
    for (int i : {0, 1, 47999, 95999})
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (recu.getSample (c, i), 0.5f * (float)std::sin (0.013 * (depart + i + 1) + c)) << i;
    EXPECT_EQ (a.message(), "fini");
}

TEST_F (Controleur, quietClearedAndEmptyBlocksAreSkipped)
{
    a.lancer();
    juce::AudioBuffer<float> b (2, 256);
    b.clear();
    b.setSample (1, 100, -0.000999f);
    a.capter (b);
    EXPECT_EQ (a.ecrits(), 0);

    juce::AudioBuffer<float> efface (2, 256);
    efface.clear(); // flagged as silent
    a.capter (efface);
    juce::AudioBuffer<float> rien (2, 0);
    a.capter (rien);
    EXPECT_EQ (a.ecrits(), 0);

    b.setSample (1, 100, -0.001f); // reaches the threshold: recorded whole
    a.capter (b);
    EXPECT_EQ (a.ecrits(), 256);
    a.arreter();
}

TEST_F (Controleur, fullCaptureEndsAtOnceAndChannelsFollowTheInput)
{
    struct Cas
    {
        int entrees, canauxBloc, canauxAttendus;
    };
    for (const Cas c : {Cas{2, 1, 2}, Cas{1, 2, 1}, Cas{0, 1, 1}, Cas{2, 2, 2}})
    {
        SCOPED_TRACE (juce::String (c.entrees) + " " + juce::String (c.canauxBloc));
        a.preparer (48000.0, c.entrees);
        a.lancer();
        const long depart = phase;
        nourrir (c.canauxBloc, 288000 + 1000);
        EXPECT_EQ (a.ecrits(), 288000);
        ASSERT_TRUE (atteint (Auto::applique)); // the clock never moved
        ASSERT_EQ (recu.getNumChannels(), c.canauxAttendus);
        ASSERT_EQ (recu.getNumSamples(), 288000);
        for (int i : {0, 12345, 287999})
        {
            const float gauche = 0.5f * (float)std::sin (0.013 * (depart + i + 1));
            EXPECT_EQ (recu.getSample (0, i), gauche);
            if (c.canauxAttendus == 2)
            {
                const float droite = c.canauxBloc == 1 ? gauche : 0.5f * (float)std::sin (0.013 * (depart + i + 1) + 1);
                EXPECT_EQ (recu.getSample (1, i), droite);
            }
        }
        a.revenir();
    }
}

TEST_F (Controleur, prepareDuringRun)
{
    a.lancer();
    nourrir (2, 48000);
    a.preparer (48000.0, 2); // same rate and channels: the run goes on
    EXPECT_EQ (a.ecrits(), 48000);
    nourrir (2, 48000);
    EXPECT_EQ (a.ecrits(), 96000);

    a.preparer (44100.0, 2); // another rate: the recording is dropped and stops
    EXPECT_EQ (a.ecrits(), 0);
    EXPECT_EQ (a.capacite(), 264600);
    nourrir (2, 144000);
    EXPECT_EQ (a.ecrits(), 0);
    EXPECT_EQ (a.etat(), Auto::ecoute);
    maintenant += 25000.0;
    ASSERT_TRUE (atteint (Auto::echec));
    EXPECT_EQ (a.message(), u8 (RIEN_ENTENDU));
}

// The host prepares at another rate between the end of listening and the copy
// for the worker: the recording is gone, so nothing is analysed.
TEST_F (Controleur, recordingDiscardedBeforeTheCopyIsNotAnalysed)
{
    a.lancer();
    nourrir (2, 96000);
    a.preparer (44100.0, 2);
    a.lancerCalcul (96000);
    EXPECT_EQ (a.etat(), Auto::echec);
    EXPECT_EQ (a.message(), u8 (RIEN_ENTENDU));
    pomperMessages (50);
    EXPECT_EQ (appels, 0);
}

TEST_F (Controleur, stopEndsTheRun)
{
    a.lancer();
    nourrir (2, 4800);
    a.arreter();
    EXPECT_EQ (a.etat(), Auto::repos);
    EXPECT_EQ (a.message(), u8 ("Auto arrêté."));
    EXPECT_FALSE (a.isTimerRunning());
    nourrir (2, 4800);
    EXPECT_EQ (a.ecrits(), 4800);
}

TEST_F (Controleur, clicksDuringCalculAreIgnored)
{
    retenir = true;
    a.lancer();
    nourrir (2, 288000);
    ASSERT_TRUE (atteint (Auto::calcul));
    a.lancer();
    a.arreter();
    a.revenir();
    pomperMessages (250);
    EXPECT_EQ (a.etat(), Auto::calcul);
    EXPECT_TRUE (a.message().isEmpty());
    EXPECT_EQ (valeur ("threshold"), -10.0f);
    retenir = false;
    ASSERT_TRUE (atteint (Auto::applique));
    EXPECT_EQ (valeur ("threshold"), -12.0f);
    EXPECT_EQ (appels, 1);
}

TEST_F (Controleur, analysisFailuresEndInEchec)
{
    lever = true;
    a.lancer();
    nourrir (2, 288000);
    ASSERT_TRUE (atteint (Auto::echec));
    EXPECT_EQ (a.message(), u8 ("Auto : le calcul a échoué."));
    EXPECT_EQ (valeur ("threshold"), -10.0f);

    lever = false;
    aRendre = Resultat{{}, {}, "trop court"};
    a.lancer();
    nourrir (2, 288000);
    ASSERT_TRUE (atteint (Auto::echec));
    EXPECT_EQ (a.message(), "Auto : trop court.");
    EXPECT_EQ (valeur ("threshold"), -10.0f);
}

TEST_F (Controleur, applyAndRevertAreOneGesturePerParameter)
{
    corvelle::test::regler (*p, "threshold", -4.0f);
    corvelle::test::regler (*p, "makeUp", 1.0f);
    Gestes gestes;
    p->addListener (&gestes);

    aRendre = Resultat{{{"threshold", -50.0f}, // clamped to -30
                        {"ratio", 2.0f},
                        {"inconnu", 3.0f}, // not a parameter: skipped
                        {"attack", 0.0f},
                        {"makeUp", 99.0f}, // clamped to 20
                        {"mix", 50.0f}},
                       u8 ("Colle de bus : fini"),
                       {}};
    a.lancer();
    nourrir (2, 288000);
    ASSERT_TRUE (atteint (Auto::applique));
    EXPECT_EQ (a.message(), u8 ("Colle de bus : fini"));
    EXPECT_FALSE (a.isTimerRunning());
    EXPECT_EQ (valeur ("threshold"), -30.0f);
    EXPECT_EQ (valeur ("ratio"), 2.0f);
    EXPECT_EQ (valeur ("attack"), 0.0f);
    EXPECT_EQ (valeur ("makeUp"), 20.0f);
    EXPECT_EQ (valeur ("mix"), 50.0f);
    ASSERT_EQ (a.valeursAvant().size(), 5u);
    for (int i : {0, 1, 2, 4, 5})
    {
        EXPECT_EQ (gestes.debuts[i], 1) << i;
        EXPECT_EQ (gestes.fins[i], 1) << i;
    }
    EXPECT_EQ (gestes.debuts.count (3) + gestes.debuts.count (6), 0u);

    a.revenir();
    EXPECT_EQ (a.etat(), Auto::repos);
    EXPECT_EQ (a.message(), u8 ("Réglages d'avant l'Auto remis."));
    EXPECT_TRUE (a.valeursAvant().empty());
    EXPECT_EQ (valeur ("threshold"), -4.0f);
    EXPECT_EQ (valeur ("ratio"), 1.0f);
    EXPECT_EQ (valeur ("attack"), 4.0f);
    EXPECT_EQ (valeur ("makeUp"), 1.0f);
    EXPECT_EQ (valeur ("mix"), 100.0f);
    for (int i : {0, 1, 2, 4, 5})
    {
        EXPECT_EQ (gestes.debuts[i], 2) << i;
        EXPECT_EQ (gestes.fins[i], 2) << i;
    }
    p->removeListener (&gestes);
}

// The whole chain in the processor: track name, capture from processBlock, the
// real analysis on the worker, the knobs turned.
TEST (AutoProcesseur, drumTrackRunFromProcessBlock)
{
    auto p = corvelle::test::processeurPret (2, 48000.0, 512);
    juce::AudioProcessor::TrackProperties proprietes;
    proprietes.name = "OH drm";
    p->updateTrackProperties (proprietes);
    proprietes.name = {};
    p->updateTrackProperties (proprietes); // no name: ignored
    EXPECT_EQ (p->pisteCourante(), "OH drm");

    p->autoReglage.lier (p->parametres);
    p->autoReglage.lancer();
    EXPECT_EQ (p->autoReglage.capacite(), 288000);
    const auto source = corvelle::test::bruit (2, 512, 0.5f, 3);
    juce::MidiBuffer midi;
    for (int fait = 0; fait < 288000; fait += 512)
    {
        juce::AudioBuffer<float> bloc;
        bloc.makeCopyOf (source);
        p->processBlock (bloc, midi);
    }
    EXPECT_EQ (p->autoReglage.ecrits(), 288000);
    ASSERT_TRUE (attendre ([&] { return p->autoReglage.etat() == Auto::applique; }, 5000));
    EXPECT_TRUE (p->autoReglage.message().startsWith ("Colle de batterie : Threshold ")) << p->autoReglage.message();
    auto texte = [&] (const char* id) { return p->parametres.getParameter (id)->getCurrentValueAsText(); };
    EXPECT_EQ (texte ("ratio"), "4:1");
    EXPECT_EQ (texte ("attack"), "10 ms");
    EXPECT_EQ (texte ("release"), "Auto");
    EXPECT_EQ (texte ("scHpf"), "90 Hz");
    p->autoReglage.revenir();
    EXPECT_EQ (texte ("scHpf"), "Off");
    EXPECT_EQ (texte ("threshold"), "-10.0");
}

// A host that prepares the plug-in from its own thread, again and again at two
// rates, and plays between preparations, while Auto runs start and end on the
// message thread. The copy for the analysis and the host's preparation agree on
// one lock: every recording analysed holds exactly the samples played, and
// nothing is freed under the copy (ThreadSanitizer reports it otherwise).
TEST (AutoProcesseur, prepareFromAnotherThreadWhileAutoStarts)
{
    constexpr float NIVEAU = 0.25f;
    auto p = corvelle::test::processeurPret (2, 48000.0, 512);
    auto& a = p->autoReglage;
    double maintenant = 0.0; // message thread only
    a.horloge = [&] { return maintenant; };
    std::atomic<int> analyses{0}, mauvaises{0};
    a.analyse = [&] (const juce::AudioBuffer<float>& b, double fs)
    {
        bool bonne = (fs == 8000.0 || fs == 12000.0) && b.getNumChannels() == 2 && b.getNumSamples() >= (int)(2.0 * fs);
        for (int c = 0; c < b.getNumChannels() && bonne; ++c)
            for (int i = 0; i < b.getNumSamples() && bonne; ++i)
                bonne = b.getSample (c, i) == NIVEAU;
        ++analyses;
        if (! bonne)
            ++mauvaises;
        return Resultat{{}, {}, "essai"};
    };

    // The host: prepares, plays until the run in progress has heard two
    // seconds (a few blocks more or less), then prepares at the other rate.
    std::atomic<bool> fin{false};
    std::atomic<int> preparations{0};
    std::thread hote (
        [&]
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> bloc (2, 512);
            for (int k = 0; ! fin; ++k)
            {
                // Low rates: many runs and preparations per second.
                const double fs = k % 2 == 0 ? 8000.0 : 12000.0;
                p->prepareToPlay (fs, 512);
                ++preparations;
                const int cible = (int)(2.0 * fs) + 512 * (k % 5 - 2);
                while (! fin && a.ecrits() < cible)
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::fill (bloc.getWritePointer (c), NIVEAU, 512);
                    p->processBlock (bloc, midi);
                }
                // One preparation in four waits for the recording just made to be
                // analysed, so that some are surely analysed however the threads
                // are scheduled; the others race the copy.
                const int avant = analyses.load();
                const auto attente = juce::Time::getMillisecondCounterHiRes() + 200.0;
                while (k % 4 == 0 && ! fin && analyses.load() == avant && juce::Time::getMillisecondCounterHiRes() < attente)
                    std::this_thread::yield();
            }
        });

    // The message thread: starts a run, waits until two seconds are heard (or
    // the host discarded the recording), lets the time limit pass and ticks the
    // controller by hand until the run ends.
    int runs = 0;
    const auto limite = juce::Time::getMillisecondCounterHiRes() + 4000.0;
    while ((runs < 300 || preparations.load() < 20 || analyses.load() < 5) && juce::Time::getMillisecondCounterHiRes() < limite)
    {
        a.lancer();
        const int capacite = a.capacite();
        const auto delai = juce::Time::getMillisecondCounterHiRes() + 100.0;
        while (a.ecrits() < capacite / 3 && a.capacite() == capacite && juce::Time::getMillisecondCounterHiRes() < delai)
            std::this_thread::yield();
        maintenant += 30000.0;
        a.timerCallback();
        while (a.etat() == Auto::calcul)
        {
            std::this_thread::yield();
            a.timerCallback();
        }
        EXPECT_EQ (a.etat(), Auto::echec);
        ++runs;
    }
    fin = true;
    hote.join();

    RecordProperty ("runs", runs);
    RecordProperty ("analyses", analyses.load());
    RecordProperty ("preparations", preparations.load());
    EXPECT_EQ (mauvaises.load(), 0) << analyses.load() << " recordings analysed";
    EXPECT_GT (analyses.load(), 0) << runs << " runs, " << preparations.load() << " preparations";
    EXPECT_GT (preparations.load(), 10);
}
} // namespace
