// What travels over the link once connected: parameter lists, measurements,
// track names, and the analyser's "regler" requests.

#include "Essais.h"

#include "link/Messages.h"

using namespace corvelle::test;

namespace
{
const juce::var* parametre (const TrameRecue& t, const juce::String& id)
{
    if (const auto* liste = t.json["parametres"].getArray())
        for (const auto& p : *liste)
            if (p["id"].toString() == id)
                return &p;
    return nullptr;
}

// Runs the processor on a signal of this peak for ms milliseconds, in blocks.
void jouer (CorvelleProcessor& p, float crete, int ms)
{
    juce::MidiBuffer midi;
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < fin)
    {
        auto bloc = sinus (2, 480, 48000.0, 1000.0, 1.0f);
        bloc.applyGain (crete / std::max (bloc.getMagnitude (0, 480), 1.0e-9f));
        if (crete == 0.0f)
            bloc.clear();
        p.processBlock (bloc, midi);
        pomperMessages (10);
    }
}
} // namespace

TEST (Parametres, UnMessageParChangementEtRienSinon)
{
    Relie r;
    pomperMessages (700);
    EXPECT_TRUE (r.analyseur->trames ("parametres").empty());

    regler (*r.processeur, "threshold", -18.5f);
    ASSERT_TRUE (r.analyseur->attendre ("parametres", 1, 1000));
    const auto t = r.analyseur->trames ("parametres")[0];
    EXPECT_EQ (cles (t.json), (juce::StringArray{"type", "parametres"}));
    EXPECT_EQ ((*parametre (t, "threshold"))["texte"].toString(), "-18.5 dB");
    EXPECT_DOUBLE_EQ ((double)(*parametre (t, "threshold"))["brut"], (double)-18.5f);

    regler (*r.processeur, "mix", 50.0f);
    regler (*r.processeur, "ratio", 2.0f);
    ASSERT_TRUE (r.analyseur->attendre ("parametres", 2, 1000));
    pomperMessages (700);
    const auto listes = r.analyseur->trames ("parametres");
    ASSERT_EQ (listes.size(), 2u); // changes within one pass go out together, and nothing more
    EXPECT_EQ ((*parametre (listes[1], "mix"))["texte"].toString(), "50 %");
    EXPECT_EQ ((*parametre (listes[1], "ratio"))["texte"].toString(), "10:1");
    EXPECT_EQ ((int)(*parametre (listes[1], "ratio"))["pas"], 3);
}

TEST (Parametres, GlissementContinuAuPlusUnToutesLes250ms)
{
    Relie r;
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 100; ++i)
    {
        regler (*r.processeur, "makeUp", (float)(i % 20));
        pomperMessages (10);
    }
    const auto duree = juce::Time::getMillisecondCounterHiRes() - debut;
    const auto n = r.analyseur->trames ("parametres").size();
    EXPECT_GE (n, 2u);
    EXPECT_LE ((double)n, duree / 250.0 + 2.0);
}

TEST (Mesures, CadenceEtNiveauxTantQueLeSignalDure)
{
    Relie r;
    auto& p = *r.processeur;

    jouer (p, 0.0f, 700);
    EXPECT_TRUE (r.analyseur->trames ("mesures").empty()); // silence since construction

    jouer (p, 0.5f, 1300);
    auto mesures = r.analyseur->trames ("mesures");
    ASSERT_GE (mesures.size(), 3u);
    EXPECT_LE (mesures.size(), 6u);
    EXPECT_EQ (cles (mesures.back().json), (juce::StringArray{"type", "reduction", "entree"}));
    EXPECT_NEAR ((double)mesures.back().json["entree"], -6.02, 0.01);
    EXPECT_GE ((double)mesures.back().json["reduction"], 0.0);
    for (size_t i = 1; i < mesures.size(); ++i)
        EXPECT_GT (mesures[i].ms - mesures[i - 1].ms, 150.0);

    // Silence: the reports of the following second carry -150, then they stop.
    const auto avant = mesures.size();
    jouer (p, 0.0f, 1000);
    mesures = r.analyseur->trames ("mesures");
    ASSERT_GT (mesures.size(), avant);
    EXPECT_DOUBLE_EQ ((double)mesures.back().json["entree"], -150.0);
    jouer (p, 0.0f, 400);
    const auto arret = r.analyseur->trames ("mesures").size();
    jouer (p, 0.0f, 700);
    EXPECT_EQ (r.analyseur->trames ("mesures").size(), arret);

    // Signal again: reports resume at once.
    jouer (p, 1.0f, 700);
    mesures = r.analyseur->trames ("mesures");
    ASSERT_GT (mesures.size(), arret);
    EXPECT_NEAR ((double)mesures.back().json["entree"], 0.0, 0.01);
}

TEST (Mesures, NiveauDEntree)
{
    using tormise::reseau::niveauEntreeDb;
    EXPECT_EQ (niveauEntreeDb (0.0f), -150.0f);
    EXPECT_EQ (niveauEntreeDb (1.0e-12f), -150.0f);
    EXPECT_NEAR (niveauEntreeDb (0.5f), -6.0206f, 1e-4);
    EXPECT_NEAR (niveauEntreeDb (1.0f), 0.0f, 1e-6);
    EXPECT_NEAR (niveauEntreeDb (2.0f), 6.0206f, 1e-4);
}

TEST (Regler, BrutValeurBornesEtIdentifiantsExacts)
{
    Relie r;
    auto& p = *r.processeur;
    auto valeur = [&p] (const char* id)
    { return p.parametres.getParameter (id)->convertFrom0to1 (p.parametres.getParameter (id)->getValue()); };

    struct Cas
    {
        const char* message;
        const char* id;
        float depart, attendu;
    };
    const Cas cas[] = {
        {R"({"type": "regler", "parametre": "threshold", "brut": 12})", "threshold", 0.0f, 6.0f},
        {R"({"type": "regler", "parametre": "threshold", "brut": -18.5})", "threshold", 0.0f, -18.5f},
        {R"({"type": "regler", "parametre": "threshold", "brut": -1000})", "threshold", 0.0f, -30.0f},
        {R"({"type": "regler", "parametre": "ratio", "brut": 2})", "ratio", 0.0f, 2.0f},
        {R"({"type": "regler", "parametre": "ratio", "valeur": 0.5})", "ratio", 0.0f, 1.0f},
        {R"({"type": "regler", "parametre": "mix", "valeur": 7})", "mix", 60.0f, 100.0f},
        {R"({"type": "regler", "parametre": "mix", "valeur": -1})", "mix", 60.0f, 0.0f},
        {R"({"type": "regler", "parametre": "mix", "valeur": 1, "brut": 25})", "mix", 60.0f, 25.0f},
        {R"({"type": "regler", "parametre": "mix", "brut": "x"})", "mix", 60.0f, 0.0f},
        {R"({"type": "regler", "parametre": "mix"})", "mix", 60.0f, 0.0f},
        {R"({"type": "regler", "parametre": "makeUp", "brut": 7.5})", "makeUp", 3.0f, 7.5f},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.message);
        regler (p, c.id, c.depart);
        r.analyseur->envoyer (1, c.message);
        EXPECT_TRUE (attendre ([&] { return std::abs (valeur (c.id) - c.attendu) < 1e-3f; }, 1000)) << valeur (c.id);
    }

    // Ignored: a wrong letter case, an unknown ID, other types, text that is not JSON.
    regler (p, "makeUp", 1.0f);
    for (const char* ignore :
         {R"({"type": "regler", "parametre": "makeup", "brut": 9})", R"({"type": "regler", "parametre": "MakeUp", "brut": 9})",
          R"({"type": "regler", "parametre": "gain", "brut": 9})", R"({"type": "regler", "brut": 9})",
          R"({"type": "Regler", "parametre": "makeUp", "brut": 9})", R"({"type": "bienvenue"})",
          R"({"type": "autre", "parametre": "makeUp", "brut": 9})", "[1, 2, 3]", "pas du json", ""})
        r.analyseur->envoyer (1, ignore);
    r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "mix", "brut": 42})"); // processed after the others
    ASSERT_TRUE (attendre ([&] { return std::abs (valeur ("mix") - 42.0f) < 1e-3f; }, 1000));
    EXPECT_FLOAT_EQ (valeur ("makeUp"), 1.0f);
    EXPECT_TRUE (p.membre.relie);
    EXPECT_EQ (r.analyseur->nbConnexions(), 1);
}

TEST (Regler, UnGesteNotifieAuHoteParRequete)
{
    struct Ecouteur : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes.add (i); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { debuts.add (i); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { fins.add (i); }
        juce::Array<int> changes, debuts, fins;
    } hote;

    Relie r;
    r.processeur->addListener (&hote);
    r.analyseur->envoyer (1, R"({"type": "regler", "parametre": "attack", "brut": 0})");
    ASSERT_TRUE (attendre ([&] { return hote.fins.size() == 1; }, 1000));
    EXPECT_EQ (hote.debuts, juce::Array<int>{2});
    EXPECT_EQ (hote.changes, juce::Array<int>{2});
    EXPECT_EQ (hote.fins, juce::Array<int>{2});
    // The change shows in the next list.
    ASSERT_TRUE (r.analyseur->attendre ("parametres", 1, 1000));
    EXPECT_EQ ((*parametre (r.analyseur->trames ("parametres")[0], "attack"))["texte"].toString(), "0.1 ms");
    r.processeur->removeListener (&hote);
}

TEST (Piste, UnMessageParNouveauNom)
{
    Relie r;
    auto& p = *r.processeur;
    auto piste = [] (const char* nom)
    {
        juce::AudioProcessor::TrackProperties t;
        t.name = nom;
        return t;
    };
    p.updateTrackProperties (piste ("Batterie"));
    p.updateTrackProperties (piste ("Batterie"));
    // Names given faster than the member thread sends them merge into the
    // latest: this one goes out before the next rename.
    ASSERT_TRUE (r.analyseur->attendre ("piste", 1, 1000));
    p.updateTrackProperties (piste (""));
    p.updateTrackProperties (piste ("Basse"));
    ASSERT_TRUE (r.analyseur->attendre ("piste", 2, 1000));
    pomperMessages (400);
    const auto pistes = r.analyseur->trames ("piste");
    ASSERT_EQ (pistes.size(), 2u);
    EXPECT_EQ (pistes[0].texte, R"({"type": "piste", "piste": "Batterie"})");
    EXPECT_EQ (pistes[1].json["piste"].toString(), "Basse");
    EXPECT_EQ (p.pisteCourante(), "Basse");
}

// An analyser that stops reading while the host renames the track: the
// host's call returns at once, since the member thread alone sends and the
// names wait for it, merged into the latest; once the analyser reads again,
// that latest name reaches it (in a "piste" message, or in the greeting of a
// new connection when the member gave up the stalled one).
TEST (Piste, AnalyseurQuiNeLitPlusNeRetientPasLHote)
{
    Relie r;
    auto& p = *r.processeur;
    r.analyseur->lecture (false);

    // 64 names of 128 KiB: far more than the kernel's buffers hold for a peer
    // that does not read (4 MiB for the sender at most here), so a thread that
    // sends them itself ends up waiting on the peer.
    const auto corps = juce::String::repeatedString ("x", 128 * 1024);
    double pire = 0.0;
    juce::String derniere;
    for (int i = 0; i < 64; ++i)
    {
        juce::AudioProcessor::TrackProperties t;
        t.name = juce::String (i) + " " + corps;
        pire = std::max (pire, chrono ([&] { p.updateTrackProperties (t); }));
        derniere = t.name;
    }
    // A generous bound: a send on a full socket waits 100 ms before giving up.
    RecordProperty ("longest_rename_ms", juce::String (pire, 2).toStdString());
    EXPECT_LT (pire, 80.0) << "the rename waited on the analyser";
    EXPECT_EQ (p.pisteCourante(), derniere);

    // The name the analyser holds: that of the last name-carrying frame of
    // the newest connection.
    auto nomRecu = [&]
    {
        int connexion = 0;
        juce::String nom;
        for (const auto& t : r.analyseur->trames())
            if ((t.type() == "piste" || t.type() == "bonjour") && t.connexion >= connexion)
            {
                connexion = t.connexion;
                nom = t.json["piste"].toString();
            }
        return nom;
    };
    r.analyseur->lecture (true);
    ASSERT_TRUE (attendre ([&] { return nomRecu() == derniere; }, 10000))
        << "last name received: " << nomRecu().substring (0, 8) << "...";
    pomperMessages (500); // and no older name comes after it
    EXPECT_EQ (nomRecu(), derniere);
}

TEST (Piste, NomDejaConnuDansLeSalut)
{
    auto p = processeurPret();
    juce::AudioProcessor::TrackProperties t;
    t.name = "Voix lead";
    p->updateTrackProperties (t); // not connected: nothing sent, the name is kept
    AnalyseurEssai analyseur (port (1));
    ASSERT_TRUE (analyseur.attendre ("bonjour", 1, 5000));
    EXPECT_EQ (analyseur.trames ("bonjour")[0].json["piste"].toString(), "Voix lead");
    EXPECT_TRUE (analyseur.trames ("piste").empty());
}
