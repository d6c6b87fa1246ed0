// The framed connection on its own: bounded writes to a peer that never reads,
// the ends it reports, and callbacks that never run on a destroyed connection.

#include "Essais.h"

#include "link/Liaison.h"

using namespace corvelle::test;
using tormise::reseau::Liaison;

namespace
{
// Drives one connection against a test analyser and counts what its callbacks report. The
// callbacks raise shared counters, which the test thread polls with a time limit or reads once a
// call has returned. The cases cover frames both ways, the reason kept when a connection ends,
// disconnecting during a callback, and writes that stall or are refused. Each test declares its
// counters before the connection, so they outlive the callbacks that use them.
struct Compteurs
{
    std::atomic<int> faites{0}, perdues{0}, messages{0};
};

struct LiaisonEssai : Liaison
{
    explicit LiaisonEssai (Compteurs& c)
        : compteurs (c)
    {
    }
    // Stops the callbacks while this class's overrides and fields still exist; when the base
    // destructor runs they are gone.
    ~LiaisonEssai() override { deconnecter(); }
    void connectionMade() override { ++compteurs.faites; }
    void connectionLost() override { ++compteurs.perdues; }
    void messageReceived (const juce::MemoryBlock& m) override
    {
        ++compteurs.messages;
        dernier = m.toString();
    }
    Compteurs& compteurs;
    juce::String dernier;
};
} // namespace

TEST (Liaison, RecoitEtEnvoieDesTrames)
{
    AnalyseurEssai analyseur (port (3));
    Compteurs c;
    LiaisonEssai l (c);
    ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));
    ASSERT_TRUE (l.envoyerMessage (juce::String (R"({"type": "essai"})")));
    ASSERT_TRUE (analyseur.attendre ("essai", 1, 1000));
    // Four magic bytes, then the payload length, low byte first: 0x11 is 17, the size of {"type":
    // "essai"}. The explicit 8 keeps the zero bytes in the string.
    EXPECT_EQ (analyseur.trames()[0].entete, std::string ("\x4D\x52\x4F\x54\x11\0\0\0", 8));

    analyseur.envoyer (1, R"({"type": "regler"})");
    analyseur.envoyer (1, ""); // an empty payload is still a frame
    ASSERT_TRUE (attendre ([&] { return c.messages == 2; }, 1000));
    EXPECT_EQ (c.faites, 1);
    EXPECT_EQ (l.dernier, "");
    EXPECT_TRUE (l.estConnectee());

    analyseur.fermer();
    ASSERT_TRUE (attendre ([&] { return c.perdues == 1; }, 1000));
    EXPECT_EQ (l.fin(), Liaison::Fin::fermee);
    EXPECT_FALSE (l.envoyerMessage (juce::String ("{}")));
    // Leaves time for a second report of the same loss, which would break the count below.
    pomperMessages (100);
    EXPECT_EQ (c.perdues, 1);
}

TEST (Liaison, FinsSignaleesUneFois)
{
    struct Cas
    {
        std::string octets;
        Liaison::Fin fin;
    };
    // The first case has a sound length and a 4-byte payload under the wrong magic. The second has
    // the right magic and a length of all ones, and must be refused on the header alone, as no
    // payload follows.
    for (const auto& cas : {Cas{std::string ("TORM\4\0\0\0null", 12), Liaison::Fin::mauvaiseMagie},
                            Cas{std::string ("\x4D\x52\x4F\x54\xFF\xFF\xFF\xFF", 8), Liaison::Fin::tropGrande}})
    {
        AnalyseurEssai analyseur (port (3));
        Compteurs c;
        LiaisonEssai l (c);
        ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));
        // connecter can succeed before the analyser has accepted, and connection 1 must exist
        // there before anything is sent on it.
        ASSERT_TRUE (attendre ([&] { return analyseur.nbConnexions() == 1; }, 1000));
        analyseur.envoyer (1, "{}");
        analyseur.envoyerOctets (1, cas.octets);
        ASSERT_TRUE (attendre ([&] { return c.perdues == 1; }, 1000));
        EXPECT_EQ (l.fin(), cas.fin);
        EXPECT_EQ (c.messages, 1);
        EXPECT_FALSE (l.estConnectee());
        EXPECT_TRUE (attendre ([&] { return ! analyseur.connexionOuverte (1); }, 1000));
    }
}

// The analyser killed in the middle of a frame: the part already received is
// dropped, the loss is reported once, and the member can scan again.
TEST (Liaison, AnalyseurTueAuMilieuDUneTrame)
{
    AnalyseurEssai analyseur (port (3));
    Compteurs c;
    LiaisonEssai l (c);
    ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));
    ASSERT_TRUE (attendre ([&] { return analyseur.nbConnexions() == 1; }, 1000));
    analyseur.envoyer (1, "{}");
    // The 20 bytes are 8 of header and 12 of payload, so 88 of those announced never come.
    analyseur.envoyerOctets (1, std::string ("\x4D\x52\x4F\x54\x64\0\0\0{\"type\": \"reg", 20)); // 100 bytes announced
    analyseur.fermer();
    ASSERT_TRUE (attendre ([&] { return c.perdues == 1; }, 1000));
    EXPECT_EQ (c.messages, 1);
    EXPECT_EQ (l.fin(), Liaison::Fin::fermee);
    EXPECT_FALSE (l.estConnectee());
}

// Disconnected (as every destructor does first) while its reading thread is
// inside a callback: it waits for that callback to end, and no later frame
// reaches the connection.
TEST (Liaison, DeconnexionPendantUnRappel)
{
    struct Lente : LiaisonEssai
    {
        Lente (Compteurs& c, std::atomic<bool>& d, std::atomic<bool>& s)
            : LiaisonEssai (c)
            , dedans (d)
            , sorti (s)
        {
        }
        // Leaving this to the base destructor would be too late: this class's override and its two
        // references would already be gone.
        ~Lente() override { deconnecter(); }
        void messageReceived (const juce::MemoryBlock& m) override
        {
            dedans = true;
            juce::Thread::sleep (300);
            LiaisonEssai::messageReceived (m);
            sorti = true;
        }
        std::atomic<bool>& dedans;
        std::atomic<bool>& sorti;
    };

    AnalyseurEssai analyseur (port (3));
    Compteurs c;
    std::atomic<bool> dedans{false}, sorti{false};
    Lente l (c, dedans, sorti);
    ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));
    ASSERT_TRUE (attendre ([&] { return analyseur.nbConnexions() == 1; }, 1000));
    analyseur.envoyer (1, R"({"type": "regler"})");
    // Sent behind a callback that sleeps 300 ms, so it is still undelivered when the disconnection
    // comes.
    analyseur.envoyer (1, R"({"type": "regler"})");
    ASSERT_TRUE (attendre ([&] { return dedans.load(); }, 1000));
    l.deconnecter();
    EXPECT_TRUE (sorti);
    juce::Thread::sleep (100);
    EXPECT_EQ (c.messages, 1);
    // Disconnecting from this side is not reported as a loss.
    EXPECT_EQ (c.perdues, 0);
}

// A peer that accepts and never reads: writes fail within their short wait,
// the connection ends, and no caller is held.
TEST (Liaison, EcritureBorneeVersUnPairQuiNeLitPas)
{
    AnalyseurEssai analyseur (port (3), true, false);
    Compteurs c;
    LiaisonEssai l (c);
    ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));

    const juce::MemoryBlock gros (512 * 1024, true);
    bool echec = false;
    double pire = 0.0;
    // Early writes can succeed while the system's socket buffers fill, so this repeats until one
    // fails, up to 200 times 512 KiB, or 100 MiB. The slowest single call is kept, the failing one
    // included.
    for (int i = 0; i < 200 && ! echec; ++i)
        pire = std::max (pire, chrono ([&] { echec = ! l.envoyerMessage (gros); }));
    EXPECT_TRUE (echec);
    EXPECT_LT (pire, 1000.0);
    EXPECT_FALSE (l.estConnectee());
    EXPECT_EQ (l.fin(), Liaison::Fin::erreur);
    // Read without waiting: the loss must already be reported when the failed write returns.
    EXPECT_EQ (c.perdues, 1);
    EXPECT_FALSE (l.envoyerMessage (juce::MemoryBlock (16, true)));
}

TEST (Liaison, ChargeTropGrandeRefuseeALEnvoi)
{
    AnalyseurEssai analyseur (port (3));
    Compteurs c;
    LiaisonEssai l (c);
    ASSERT_TRUE (l.connecter ("127.0.0.1", port (3), 250));
    EXPECT_FALSE (l.envoyerMessage (juce::MemoryBlock (tormise::reseau::TAILLE_MAX + 1, true)));
    // A refusal for size leaves the connection usable.
    EXPECT_TRUE (l.envoyerMessage (juce::MemoryBlock (16, true)));
}

TEST (Liaison, PersonneNEcoute)
{
    Compteurs c;
    LiaisonEssai l (c);
    EXPECT_FALSE (l.connecter ("127.0.0.1", port (4), 250));
    EXPECT_FALSE (l.estConnectee());
    EXPECT_FALSE (l.envoyerMessage (juce::String ("{}")));
    pomperMessages (50);
    // An attempt that never connected reports neither a start nor a loss.
    EXPECT_EQ (c.faites + c.perdues + c.messages, 0);
}
