// A hostile analyser: deep JSON never reaches the recursive reader, a flood of
// requests costs a bounded number of host changes, and a flood of large frames
// neither grows the memory nor stops the plug-in from obeying afterwards, with
// or without a message loop running.

#include "Essais.h"

#include "link/Connexion.h"
#include "link/Trame.h"

#include <fstream>
#include <thread>

using namespace corvelle::test;

namespace
{
float valeur (CorvelleProcessor& p, const char* id)
{
    auto* param = p.parametres.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

std::string profond (int niveaux)
{
    return std::string ((size_t)niveaux, '[') + std::string ((size_t)niveaux, ']');
}
} // namespace

TEST (Json, BornesAvantLAnalyse)
{
    using tormise::reseau::jsonBorne;
    auto borne = [] (const std::string& s) { return jsonBorne (s.data(), s.size()); };

    const std::string reglerNormal = R"({"type": "regler", "parametre": "threshold", "brut": -18.5})";
    EXPECT_TRUE (borne (reglerNormal));
    EXPECT_TRUE (borne (profond (16)));
    EXPECT_FALSE (borne (profond (17)));
    EXPECT_FALSE (borne (std::string (60000, '[')));
    EXPECT_FALSE (borne (std::string (60000, '{')));
    // Brackets inside strings, in either quote, are text; an escaped quote does not end a string.
    EXPECT_TRUE (borne ("{\"a\": \"" + std::string (100, '[') + "\\\"" + std::string (100, '{') + "\"}"));
    EXPECT_TRUE (borne ("['" + std::string (100, '[') + "']"));
    EXPECT_FALSE (borne ("[\"\\\\\"" + profond (17) + "]"));

    std::string valeurs = "["; // the array is a value too
    for (int i = 0; i < 4095; ++i)
        valeurs += i == 0 ? "1" : ",1";
    EXPECT_TRUE (borne (valeurs + "]"));
    EXPECT_FALSE (borne (valeurs + ",1]"));
    std::string objet = "{";
    for (int i = 0; i < 4095; ++i) // property names are not values
        objet += (i == 0 ? "\"k" : ",\"k") + std::to_string (i) + "\": null";
    EXPECT_TRUE (borne (objet + "}"));

    EXPECT_TRUE (borne ("[" + std::string (64, '1') + "]"));
    EXPECT_FALSE (borne ("[" + std::string (65, '1') + "]"));
    EXPECT_FALSE (borne ("[1e" + std::string (400, '9') + "]"));
    // A long string is fine: only the frame limit bounds it.
    EXPECT_TRUE (borne ("{\"type\": \"piste\", \"piste\": \"" + std::string (900000, 'x') + "\"}"));
}

// Deep payloads are ignored like any payload that is not JSON; the connection
// stays up and obeys the next request.
TEST (AnalyseurHostile, JsonProfondIgnoreEtConnexionGardee)
{
    Relie r;
    auto& p = *r.processeur;
    regler (p, "threshold", -3.0f);
    for (const auto& hostile : {std::string (60000, '['), std::string (60000, '{'),
                                R"({"type": "regler", "parametre": "threshold", "brut": -5, "x": )" + profond (20) + "}",
                                R"({"type": "regler", "parametre": "threshold", "brut": 1)" + std::string (100, '0') + "}"})
        r.analyseur->envoyer (1, hostile);
    r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "mix", "brut": 42})");
    ASSERT_TRUE (attendre ([&] { return std::abs (valeur (p, "mix") - 42.0f) < 1e-3f; }, 2000));
    EXPECT_FLOAT_EQ (valeur (p, "threshold"), -3.0f);
    EXPECT_TRUE (p.membre.relie);
    EXPECT_TRUE (r.analyseur->connexionOuverte (1));
}

// Thousands of requests for one parameter, sent at once: the last value wins
// and the host sees at most one change per delivery (one every 10 ms at most).
TEST (AnalyseurHostile, RafaleDeReglerFusionnee)
{
    struct Ecouteur : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } hote;

    Relie r;
    auto& p = *r.processeur;
    p.addListener (&hote);
    const int n = 20000;
    std::string rafale;
    for (int i = 0; i < n; ++i)
    {
        const auto brut = i == n - 1 ? -12.0 : -20.0 + (i % 20);
        rafale += trameALaMain (R"({"type": "regler", "parametre": "threshold", "brut": )" + std::to_string (brut) + "}");
    }
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    std::thread envoi ([&] { r.analyseur->envoyerOctets (1, rafale); });
    const bool arrive = attendre ([&] { return std::abs (valeur (p, "threshold") + 12.0f) < 1e-3f; }, 20000);
    envoi.join();
    pomperMessages (50);
    const auto duree = juce::Time::getMillisecondCounterHiRes() - debut;
    p.removeListener (&hote);

    ASSERT_TRUE (arrive);
    EXPECT_LE (hote.changes, 2 + (int)(duree / tormise::reseau::Membre::Connexion::INTERVALLE_LIVRAISON_MS)) << duree << " ms";
    EXPECT_LT (hote.changes, n / 10);
    RecordProperty ("changesHote", hote.changes);
    RecordProperty ("dureeMs", (int)duree);
}

// 1 MiB frames as fast as the analyser can send them, first with no message
// loop running (as in the renderer), then with one: memory stays flat, and the
// plug-in obeys a request once the flood stops.
TEST (AnalyseurHostile, InondationDeGrandesTramesMemoireBornee)
{
    Relie r;
    auto& p = *r.processeur;
    const auto grand = trameALaMain (R"({"type": "piste", "piste": ")" + std::string ((1u << 20) - 40, 'x') + "\"}");
    ASSERT_LE (grand.size() - 8, (size_t)tormise::reseau::TAILLE_MAX);
    const auto demande = trameALaMain (R"({"type": "regler", "parametre": "threshold", "brut": -27})");

    pomperMessages (200);
    const auto avant = residentMo();
    double pire = avant;
    std::atomic<bool> fin{false}, termine{false};
    std::atomic<int> envoyees{0};
    std::thread inondation (
        [&]
        {
            for (int i = 0; ! fin; ++i)
            {
                r.analyseur->envoyerOctets (1, grand);
                // Requests for ever new parameters, too: the mailbox fills, and
                // the reading thread stops reading until a delivery empties it.
                r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "p)" + std::to_string (i) + R"(", "brut": 1})");
                r.analyseur->envoyerOctets (1, demande);
                ++envoyees;
            }
            termine = true;
        });
    for (int i = 0; i < 15; ++i) // no message loop: nothing is delivered, nothing piles up
    {
        juce::Thread::sleep (100);
        pire = std::max (pire, residentMo());
    }
    for (int i = 0; i < 15; ++i)
    {
        pomperMessages (100);
        pire = std::max (pire, residentMo());
    }
    fin = true;
    // The sender may be blocked on a full socket; the plug-in reads on while
    // the message loop runs.
    EXPECT_TRUE (attendre ([&] { return termine.load(); }, 20000));
    inondation.join();

    r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "mix", "brut": 13})");
    EXPECT_TRUE (attendre ([&] { return std::abs (valeur (p, "mix") - 13.0f) < 1e-3f; }, 10000));
    EXPECT_NEAR (valeur (p, "threshold"), -27.0f, 1e-3f);
    if (MESURES_FIABLES) // an address sanitizer keeps freed blocks (up to 256 MB) for a while
    {
        EXPECT_LT (pire - avant, 100.0) << envoyees << " frames sent";
    }
    EXPECT_GT (envoyees.load(), 0);
    RecordProperty ("croissanceMo", (int)(pire - avant));
    RecordProperty ("tramesEnvoyees", envoyees.load());
}

// Frames of about 870 kB with 4 000 property names never seen before, as fast
// as the plug-in reads them: none of those names is kept (memory stays flat
// during and after the flood), the reading thread keeps to its share of a core
// (read on its own CPU clock), and the plug-in obeys afterwards.
TEST (AnalyseurHostile, ClesFraichesNiMemoireNiCpu)
{
    Relie r;
    auto& p = *r.processeur;
    auto cpuLecture = [&]
    {
        std::lock_guard<std::mutex> l (p.membre.verrouMembre);
        return p.membre.connexion != nullptr ? p.membre.connexion->cpuLectureMs() : 0.0;
    };
    const auto premiere = trameClesFraiches (0);
    ASSERT_GT (premiere.size(), 850000u);
    ASSERT_LT (premiere.size() - 8, (size_t)tormise::reseau::TAILLE_MAX);

    pomperMessages (200);
    const auto avant = residentMo();
    double pire = avant;
    std::atomic<bool> fin{false};
    std::atomic<int> envoyees{0};
    std::thread inondation (
        [&]
        {
            for (int i = 1; ! fin; ++i)
            {
                r.analyseur->envoyerOctets (1, trameClesFraiches (i));
                ++envoyees;
            }
        });
    pomperMessages (1000); // the first window of the budget
    const auto cpu0 = cpuLecture();
    const auto mur0 = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 60; ++i)
    {
        pomperMessages (100);
        pire = std::max (pire, residentMo());
    }
    const auto part = (cpuLecture() - cpu0) / (juce::Time::getMillisecondCounterHiRes() - mur0);
    const int lues = envoyees.load();
    fin = true;
    inondation.join();
    pomperMessages (500);
    const auto apres = residentMo();

    r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "mix", "brut": 17})");
    EXPECT_TRUE (attendre ([&] { return std::abs (valeur (p, "mix") - 17.0f) < 1e-3f; }, 10000));
    EXPECT_TRUE (p.membre.relie);
    if (MESURES_FIABLES)
    {
        EXPECT_GT (lues, 50); // names of 40 MB and more, were they kept
        // Keeping the names costs about 1 MB a frame (+22 MB after 23 frames,
        // when the reader was the framework's).
        EXPECT_LT (pire - avant, 15.0) << lues << " frames";
        EXPECT_LT (apres - avant, 10.0);
        EXPECT_LE (part, tormise::reseau::Liaison::PART_CPU + 0.03);
    }
    RecordProperty ("croissanceMo", (int)(pire - avant));
    RecordProperty ("apresMo", (int)(apres - avant));
    RecordProperty ("trames", lues);
    RecordProperty ("partCpuPourMille", (int)(1000.0 * part));
}
