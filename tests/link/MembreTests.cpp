// The member finds the analyser, greets it, notices a lost or broken
// connection and scans again; destruction never hangs.

#include "Essais.h"

#include "link/Membre.h"

using namespace corvelle::test;

TEST (Membre, SalutChampsOrdreEtValeurs)
{
    AnalyseurEssai analyseur (port());
    auto a = processeurPret();
    auto b = processeurPret();
    ASSERT_TRUE (analyseur.attendre ("bonjour", 2, 5000));

    const auto saluts = analyseur.trames ("bonjour");
    for (const auto& t : saluts)
    {
        EXPECT_EQ (t.entete.substr (0, 4), "\x4D\x52\x4F\x54");
        EXPECT_EQ (t.texte.find ('\n'), std::string::npos);
        EXPECT_EQ (cles (t.json),
                   (juce::StringArray{"type", "id", "plugin", "role", "version", "piste", "logiciel", "parametres"}));
        const auto id = t.json["id"].toString();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_EQ (t.json["plugin"].toString(), "Corvelle");
        EXPECT_EQ (t.json["role"].toString(), "plugin");
        EXPECT_EQ (t.json["version"].toString(), "1.0.0");
        EXPECT_EQ (t.json["piste"].toString(), "");
        EXPECT_EQ (t.json["logiciel"].toString(), juce::PluginHostType().getHostDescription());

        const auto* liste = t.json["parametres"].getArray();
        ASSERT_NE (liste, nullptr);
        ASSERT_EQ (liste->size(), 7);
        struct Attendu
        {
            const char* id;
            const char* nom;
            const char* texte;
            int pas;
        };
        const Attendu attendus[] = {
            {"threshold", "Threshold", "-10.0 dB", 2147483647},
            {"ratio", "Ratio", "4:1", 3},
            {"attack", "Attack", "10 ms", 6},
            {"release", "Release", "Auto", 5},
            {"makeUp", "Make-Up", "0.0 dB", 2147483647},
            {"mix", "Mix", "100 %", 2147483647},
            {"scHpf", "SC HPF", "Off", 4},
        };
        for (int i = 0; i < 7; ++i)
        {
            const auto& p = (*liste)[i];
            EXPECT_EQ (cles (p), (juce::StringArray{"id", "nom", "valeur", "brut", "texte", "pas"}));
            EXPECT_EQ (p["id"].toString(), attendus[i].id);
            EXPECT_EQ (p["nom"].toString(), attendus[i].nom);
            EXPECT_EQ (p["texte"].toString(), attendus[i].texte);
            EXPECT_EQ ((int)p["pas"], attendus[i].pas);
        }
        EXPECT_DOUBLE_EQ ((double)(*liste)[0]["brut"], -10.0);
        EXPECT_NEAR ((double)(*liste)[0]["valeur"], 20.0 / 36.0, 1e-6);
        EXPECT_DOUBLE_EQ ((double)(*liste)[1]["brut"], 1.0);
    }
    EXPECT_NE (saluts[0].json["id"].toString(), saluts[1].json["id"].toString());
    EXPECT_NE (saluts[0].connexion, saluts[1].connexion);
    EXPECT_TRUE (a->membre.relie);
}

TEST (Membre, SansDescriptionLaListeEstVide)
{
    AnalyseurEssai analyseur (port());
    tormise::reseau::Membre membre ("Reseau Tormise", "Essai", "plugin", "2.0");
    membre.startThread (juce::Thread::Priority::low);
    ASSERT_TRUE (analyseur.attendre ("bonjour", 1, 5000));
    const auto salut = analyseur.trames ("bonjour")[0];
    EXPECT_EQ (salut.json["plugin"].toString(), "Essai");
    EXPECT_EQ (salut.json["logiciel"].toString(), "");
    EXPECT_NE (salut.texte.find ("\"parametres\": []"), std::string::npos) << salut.texte;
    // Nothing else follows without a description.
    pomperMessages (600);
    EXPECT_EQ (analyseur.trames().size(), 1u);
}

// A request waiting in the connection's mailbox when the member is destroyed:
// the delivery already posted to the message thread finds no member to call.
TEST (Membre, ReglerEnAttentePourUnMembreDetruit)
{
    AnalyseurEssai analyseur (port());
    std::atomic<int> reglages{0};
    auto membre = std::make_unique<tormise::reseau::Membre> ("Reseau Tormise", "Essai", "plugin", "2.0");
    membre->regleValeur = [&reglages] (const juce::String&, float) { ++reglages; };
    membre->startThread (juce::Thread::Priority::low);
    ASSERT_TRUE (analyseur.attendre ("bonjour", 1, 5000));

    // Delivered while the member lives…
    analyseur.envoyer (1, R"({"type": "regler", "parametre": "ratio", "valeur": 0.5})");
    ASSERT_TRUE (attendre ([&] { return reglages == 1; }, 1000));
    // …and dropped once it is gone.
    analyseur.envoyer (1, R"({"type": "regler", "parametre": "ratio", "valeur": 1})");
    juce::Thread::sleep (300); // read and posted to the message thread, not yet run
    membre.reset();
    pomperMessages (200);
    EXPECT_EQ (reglages, 1);
}

TEST (Membre, TrouveLAnalyseurSurLeTroisiemePort)
{
    AnalyseurEssai analyseur (port (2));
    auto p = processeurPret();
    ASSERT_TRUE (analyseur.attendre ("bonjour", 1, 5000));
    EXPECT_EQ (analyseur.trames().front().type(), "bonjour");
    EXPECT_TRUE (attendre ([&] { return p->membre.relie.load(); }, 1000));
}

TEST (Membre, SansAnalyseurResteDelie)
{
    auto p = processeurPret();
    pomperMessages (800);
    EXPECT_FALSE (p->membre.relie);
    // Found as soon as an analyser appears, within one scan cycle.
    AnalyseurEssai analyseur (port (5));
    EXPECT_TRUE (analyseur.attendre ("bonjour", 1, 2000 + 6 * 250 + 1500));
}

TEST (Membre, AnalyseurRedemarreSalueDeNouveau)
{
    auto analyseur = std::make_unique<AnalyseurEssai> (port());
    auto p = processeurPret();
    ASSERT_TRUE (analyseur->attendre ("bonjour", 1, 5000));
    const auto id = analyseur->trames ("bonjour")[0].json["id"].toString();

    analyseur.reset();
    ASSERT_TRUE (attendre ([&] { return ! p->membre.relie.load(); }, 2000));
    pomperMessages (300);
    analyseur = std::make_unique<AnalyseurEssai> (port());
    ASSERT_TRUE (analyseur->attendre ("bonjour", 1, 2000 + 6 * 250 + 1500));
    const auto salut = analyseur->trames ("bonjour")[0];
    EXPECT_EQ (salut.json["id"].toString(), id);
    EXPECT_EQ (salut.json["parametres"].getArray()->size(), 7);
    EXPECT_TRUE (attendre ([&] { return p->membre.relie.load(); }, 1000));
}

// A broken frame ends the connection even while the message thread delivers
// nothing: the member's own pass sees it and reconnects with a new greeting.
TEST (Membre, TrameCasseeMeneAUnNouveauBalayage)
{
    struct Cas
    {
        const char* nom;
        std::string octets;
    };
    const Cas cas[] = {
        {"nombre magique faux", std::string ("XXXX\x02\0\0\0{}", 10)},
        {"en-tete de 2 Gio", std::string ("\x4D\x52\x4F\x54\xFF\xFF\xFF\x7F", 8)},
        {"1 Mio + 1", std::string ("\x4D\x52\x4F\x54\x01\x00\x10\x00", 8)},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        AnalyseurEssai analyseur (port());
        auto p = processeurPret();
        ASSERT_TRUE (analyseur.attendre ("bonjour", 1, 5000));

        analyseur.envoyerOctets (1, c.octets);
        // No message loop here: only the member's own check can notice.
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 3000;
        while (analyseur.trames ("bonjour").size() < 2 && juce::Time::getMillisecondCounterHiRes() < fin)
            juce::Thread::sleep (10);
        const auto saluts = analyseur.trames ("bonjour");
        ASSERT_EQ (saluts.size(), 2u);
        EXPECT_EQ (saluts[1].connexion, 2);
        EXPECT_FALSE (analyseur.connexionOuverte (1));
        pomperMessages (50); // the stale loss of the first connection must not unlink the second
        pomperMessages (300);
        EXPECT_TRUE (p->membre.relie);
    }
}

TEST (Membre, DestructionDansLesTemps)
{
    struct Cas
    {
        const char* nom;
        bool analyseur, accepte, lit;
    };
    for (const auto& c : {Cas{"relie", true, true, true}, Cas{"en balayage", false, false, false},
                          Cas{"analyseur muet", true, true, false}, Cas{"jamais accepte", true, false, false}})
    {
        SCOPED_TRACE (c.nom);
        std::unique_ptr<AnalyseurEssai> analyseur;
        if (c.analyseur)
            analyseur = std::make_unique<AnalyseurEssai> (port(), c.accepte, c.lit);
        auto p = processeurPret();
        pomperMessages (700);
        // Both threads have allowances (2000 ms for the reporter, 3000 ms for the
        // member); they must end well before, never by being killed.
        EXPECT_LT (chrono ([&] { p.reset(); }), 2000.0);
    }
}
