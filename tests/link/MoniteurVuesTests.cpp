// What corvelle-monitor shows and keeps: the table at the terminal's width,
// the reduction's history, the value texts its set reads, the CSV session log.

#include "Essais.h"

#include "Moniteur.h"
#include "processor/Perso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>

using namespace corvelle::test;
using corvelle::moniteur::Instance;
using corvelle::moniteur::Moniteur;

namespace
{
// Two instances as the monitor keeps them: a drum bus compressing hard for the
// last 20 s and a vocal with a silent gap, a wide track name and the widest
// value texts.
std::vector<Instance> deuxInstances (double maintenantMs)
{
    Instance a;
    a.salue = true;
    a.id = "3f2a9c0e5b7d41a8962e0c4f1d3b5a77";
    a.piste = "Drum Bus";
    a.logiciel = "Standalone";
    a.parametres = {{"threshold", "-18.5 dB"}, {"ratio", "4:1"}, {"attack", "10 ms"}, {"release", "Auto"},
                    {"makeUp", "+3.5 dB"},     {"mix", "100 %"}, {"scHpf", "90 Hz"}};
    a.reductionDb = 6.25f;
    a.entreeDb = -4.5f;
    a.debutMs = maintenantMs - 3723000.0; // 1:02:03
    for (int k = 0; k < 67; ++k)          // every 300 ms over the last 20 s, rising to 12 dB
        a.historique.push_back ({maintenantMs - 20000.0 + 300.0 * k, 12.0f * (float)k / 66.0f});

    Instance b;
    b.salue = true;
    b.id = "b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5";
    b.piste = juce::String::fromUTF8 ("Lead vocal \xe2\x80\x94 take 3, the long one");
    b.logiciel = "Unknown";
    b.parametres = {{"threshold", "-30.0 dB"}, {"ratio", "10:1"}, {"attack", "0.1 ms"}, {"release", "1.2 s"},
                    {"makeUp", "+20.0 dB"},    {"mix", "50 %"},   {"scHpf", "150 Hz"}};
    b.reductionDb = 0.5f;
    b.entreeDb = -150.0f;
    b.debutMs = maintenantMs - 42000.0;
    for (int k = 0; k < 100; ++k) // the whole 30 s but a silent gap from 10 s to 20 s ago
    {
        const double t = maintenantMs - 29900.0 + 300.0 * k;
        if (t < maintenantMs - 20000.0 || t >= maintenantMs - 10000.0)
            b.historique.push_back ({t, 1.0f + (float)(k % 5)});
    }
    return {a, b};
}

int colonnes (const juce::String& ligne)
{
    int n = 0;
    for (auto p = ligne.getCharPointer(); ! p.isEmpty();)
        n += corvelle::moniteur::colonnesDe (p.getAndAdvance());
    return n;
}

// Compares `texte` with tests/golden/monitor/<nom>.txt; CORVELLE_GOLDEN=1 rewrites it.
::testing::AssertionResult conformeAuTexte (const juce::String& texte, const juce::String& nom)
{
    const auto fichier = juce::File (CORVELLE_SOURCE_DIR).getChildFile ("tests/golden/monitor/" + nom + ".txt");
    if (juce::SystemStats::getEnvironmentVariable ("CORVELLE_GOLDEN", {}) == "1")
    {
        fichier.getParentDirectory().createDirectory();
        fichier.replaceWithText (texte, false, false, "\n");
    }
    const auto attendu = fichier.loadFileAsString();
    if (attendu == texte)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nom << " differs from its golden text:\n" << texte << "\nexpected:\n" << attendu;
}

// A peer written by hand: connects, then sends framed JSON.
struct PairBrut
{
    int fd = ::socket (AF_INET, SOCK_STREAM, 0);

    explicit PairBrut (int p)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons ((std::uint16_t)p);
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        EXPECT_EQ (::connect (fd, (sockaddr*)&a, sizeof (a)), 0);
    }
    ~PairBrut() { ::close (fd); }
    void envoyer (const std::string& json)
    {
        const auto t = trameALaMain (json);
        EXPECT_EQ (::send (fd, t.data(), t.size(), MSG_NOSIGNAL), (ssize_t)t.size());
    }
};

const std::string BONJOUR = R"({"type": "bonjour", "id": "0123456789abcdef0123456789abcdef", "plugin": "Corvelle",
    "role": "plugin", "version": "1.0.0", "piste": "Drums, \"room\"\n", "logiciel": "Unknown", "parametres": [
    {"id": "threshold", "texte": "-10.0 dB"}, {"id": "ratio", "texte": "4:1"}]})";

struct MoniteurJournal
{
    Moniteur moniteur;
    std::mutex verrou;
    juce::StringArray erreurs;

    MoniteurJournal()
    {
        moniteur.erreur = [this] (const juce::String& l)
        {
            std::lock_guard<std::mutex> v (verrou);
            erreurs.add (l);
        };
    }
    juce::StringArray lesErreurs()
    {
        std::lock_guard<std::mutex> v (verrou);
        return erreurs;
    }
};
} // namespace

// Two instances at 80, 120 and 200 columns, with block characters and in
// ASCII: one line each, no line reaching the last column, and the same text
// as the golden one.
TEST (MoniteurVues, TableauALaLargeurDuTerminal)
{
    const double maintenant = 5.0e6;
    const auto instances = deuxInstances (maintenant);
    for (const int largeur : {80, 120, 200})
        for (const bool unicode : {true, false})
        {
            SCOPED_TRACE (juce::String (largeur) + (unicode ? " unicode" : " ascii"));
            const auto t = corvelle::moniteur::tableau (instances, maintenant, 47860, largeur, unicode);
            juce::StringArray lignes;
            lignes.addLines (t);
            ASSERT_EQ (lignes.size(), 5); // title, blank, header, two instances
            for (const auto& l : lignes)
                EXPECT_LT (colonnes (l), largeur) << l;
            EXPECT_TRUE (lignes[3].startsWith ("1 ") && lignes[4].startsWith ("2 "));
            if (! unicode)
            {
                for (auto p = t.getCharPointer(); ! p.isEmpty();)
                    EXPECT_LT (p.getAndAdvance(), 0x7f);
            }
            EXPECT_TRUE (conformeAuTexte (t, "tableau_" + juce::String (largeur) + (unicode ? "" : "_ascii")));
        }

    // What comes back with the width: the units, the connected time, the id
    // prefix and the host.
    const auto etroit = corvelle::moniteur::tableau (instances, maintenant, 47860, 80, true);
    const auto large = corvelle::moniteur::tableau (instances, maintenant, 47860, 200, true);
    for (const auto* texte : {"-18.5 dB", "1:02:03", "3f2a9c0e", "Standalone", "Threshold"})
    {
        EXPECT_FALSE (etroit.contains (texte)) << texte;
        EXPECT_TRUE (large.contains (texte)) << texte;
    }
    EXPECT_TRUE (etroit.contains ("-18.5 ") && etroit.contains ("0.1ms") && etroit.contains ("150Hz"));

    // Narrower than anything planned: lines are cut, never wrapped.
    for (const int largeur : {60, 30})
    {
        juce::StringArray lignes;
        lignes.addLines (corvelle::moniteur::tableau (instances, maintenant, 47860, largeur, true));
        for (const auto& l : lignes)
            EXPECT_LT (colonnes (l), largeur) << l;
    }
}

// The history: a blank where no reading came, levels of 1.5 dB, the newest on
// the right; readings older than 30 s are dropped as new ones arrive.
TEST (MoniteurVues, HistoireDeLaReduction)
{
    const double maintenant = 1.0e6;
    Instance i;
    i.salue = true;
    i.parametres = {};
    // 30 cells at 200 columns: one per second. Readings 1 s apart from 0 to 12 dB
    // in the last 10 s, nothing before.
    for (int k = 0; k < 10; ++k)
        i.historique.push_back ({maintenant - 9500.0 + 1000.0 * k, 1.5f * (float)k});
    const auto t = corvelle::moniteur::tableau ({i}, maintenant, 1, 200, true);
    const auto blocs = juce::String::fromUTF8 ("\xe2\x96\x81\xe2\x96\x81\xe2\x96\x82\xe2\x96\x83\xe2\x96\x84"
                                               "\xe2\x96\x85\xe2\x96\x86\xe2\x96\x87\xe2\x96\x88\xe2\x96\x88");
    EXPECT_TRUE (t.contains (juce::String::repeatedString (" ", 20) + blocs)) << t;
    const auto ascii = corvelle::moniteur::tableau ({i}, maintenant, 1, 200, false);
    EXPECT_TRUE (ascii.contains (juce::String::repeatedString (" ", 20) + "__.:-=+*##")) << ascii;
}

// set reads what corvelle-render --set reads: numbers in units, the value
// texts a host shows, VALUE being the rest of the line; the instance takes it.
TEST (MoniteurVues, SetLitLesTextesDeValeur)
{
    Moniteur m;
    ASSERT_EQ (m.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    auto p = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.instances().size() == 1; }, 5000));
    auto brut = [&] (const char* id) { return p->parametres.getRawParameterValue (id)->load(); };

    struct Cas
    {
        juce::String commande;
        const char* id;
        float attendu; // raw: a choice's index
    };
    const Cas cas[] = {
        {"set 1 ratio 10:1", "ratio", 2.0f},
        {"set 1 attack 0.3 ms", "attack", 1.0f},
        {"set 1   attack   3MS  ", "attack", 3.0f},
        {"set 1 release Auto", "release", 4.0f},
        {"set 1 release 1.2 s", "release", 3.0f},
        {"set 1 scHpf 90 Hz", "scHpf", 2.0f},
        {"set 1 scHpf 0", "scHpf", 0.0f},
        {"set 1 ratio 0", "ratio", 0.0f},
        {"set 1 threshold " + juce::String::fromUTF8 ("\xe2\x88\x92") + "18,5 dB", "threshold", -18.5f},
        {"set 1 threshold 12", "threshold", 6.0f}, // clamped
        {"set 1 makeUp +2.5 dB", "makeUp", 2.5f},
        {"set 1 mix 40 %", "mix", 40.0f},
    };
    for (const auto& c : cas)
    {
        EXPECT_EQ (m.commande (c.commande), "sent") << c.commande;
        EXPECT_TRUE (attendre ([&] { return brut (c.id) == c.attendu; }, 2000)) << c.commande << ": " << brut (c.id);
    }

    // Refused with the renderer's own words, and nothing sent.
    const std::pair<const char*, const char*> refus[] = {
        {"set 1 ratio 3:1", "unreadable value '3:1' for ratio: expected one of 2:1, 4:1, 10:1 or an index from 0 to 2"},
        {"set 1 attack 1.5", "unreadable value '1.5' for attack: expected one of 0.1 ms, 0.3 ms, 1 ms, 3 ms, 10 ms, 30 ms or "
                             "an index from 0 to 5"},
        {"set 1 mix beaucoup", "unreadable value 'beaucoup' for mix: expected a number in %"},
        {"set 1 mix inf", "unreadable value 'inf' for mix: expected a number in %"},
        {"set 1 Mix 1", "unknown parameter ID 'Mix' (known: threshold, ratio, attack, release, makeUp, mix, scHpf)"},
        {"set 1 knee 3 dB", "unknown parameter ID 'knee' (known: threshold, ratio, attack, release, makeUp, mix, scHpf)"},
    };
    for (const auto& [commande, erreur] : refus)
        EXPECT_EQ (m.commande (commande), erreur);
    pomperMessages (300);
    EXPECT_EQ (brut ("mix"), 40.0f);
    EXPECT_EQ (brut ("attack"), 3.0f);

    // setn stays normalised.
    EXPECT_EQ (m.commande ("setn 1 ratio 0.5"), "sent");
    EXPECT_TRUE (attendre ([&] { return brut ("ratio") == 1.0f; }, 2000));
}

// preset sends the seven values of a factory preset (by identifier or name)
// or of one of the user's; the instance takes them all.
TEST (MoniteurVues, PresetEnvoieLesSeptValeurs)
{
    const auto maison =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("corvelle-maison", "");
    const juce::String avant = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    setenv ("HOME", maison.getFullPathName().toRawUTF8(), 1);
    Moniteur m;
    ASSERT_EQ (m.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    auto p = processeurPret();
    ASSERT_TRUE (attendre ([&] { return m.instances().size() == 1; }, 5000));

    // A user preset: the state of an instance with its own values.
    auto source = processeurPret();
    regler (*source, "threshold", -7.3f);
    regler (*source, "mix", 64.0f);
    juce::MemoryBlock etat;
    source->getStateInformation (etat);
    juce::String erreur;
    ASSERT_TRUE (corvelle::perso::enregistrer (corvelle::perso::dossier(), "Mon bus", etat, erreur).has_value()) << erreur;

    auto attendu = [] (const char* id)
    {
        const auto& v = corvelle::trouverPreregle (id)->valeurs;
        return std::vector<float> (v.begin(), v.end());
    };
    const std::pair<const char*, std::vector<float>> cas[] = {
        {"preset 1 batterie-colle", attendu ("batterie-colle")},
        {"preset 1   Bus voix  ", attendu ("voix-bus")},
        {"preset 1 parole", attendu ("parole")},
        {"preset 1 mon BUS", valeursDe (*source)},
    };
    for (const auto& [commande, valeurs] : cas)
    {
        EXPECT_EQ (m.commande (commande), "sent") << commande;
        EXPECT_TRUE (attendre ([&] { return valeursDe (*p) == valeurs; }, 2000)) << commande;
    }

    // Refused, and nothing sent.
    EXPECT_EQ (m.commande ("preset 1"), "usage: preset INSTANCE NAME");
    EXPECT_TRUE (m.commande ("preset 1 inconnu").startsWith ("no preset named 'inconnu'"));
    EXPECT_EQ (m.commande ("preset 9 parole"), "unknown instance: 9");
    pomperMessages (300);
    EXPECT_EQ (valeursDe (*p), valeursDe (*source));
    setenv ("HOME", avant.toRawUTF8(), 1);
    maison.deleteRecursively();
}

TEST (MoniteurVues, Aide)
{
    Moniteur m;
    const auto aide = m.commande ("help");
    EXPECT_EQ (aide, Moniteur::aide());
    for (const auto* mot :
         {"set INSTANCE PARAM VALUE", "setn INSTANCE PARAM VALUE", "preset INSTANCE NAME", "list", "help", "quit", "10:1"})
        EXPECT_TRUE (aide.contains (mot)) << mot;
    for (const auto* id : corvelle::IDS)
        EXPECT_TRUE (aide.contains (id)) << id;
    juce::StringArray lignes;
    lignes.addLines (aide);
    for (const auto& l : lignes)
        EXPECT_LT (l.length(), 80) << l;
    EXPECT_TRUE (m.commande ("danse").contains ("help"));
}

// One row per "mesures" and per reported value (those of the greeting, then
// each change), written as they arrive; a track name that needs quoting gets it.
TEST (MoniteurVues, JournalCsv)
{
    const auto fichier = juce::File::createTempFile (".csv");
    MoniteurJournal m;
    juce::String raison;
    ASSERT_TRUE (m.moniteur.journaliser (fichier.getFullPathName(), raison)) << raison;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());

    auto lignes = [&]
    {
        juce::StringArray l;
        l.addLines (fichier.loadFileAsString());
        l.removeEmptyStrings();
        return l;
    };
    {
        PairBrut pair (port());
        pair.envoyer (BONJOUR);
        pair.envoyer (R"({"type": "mesures", "reduction": 3.5, "entree": -12.25})");
        pair.envoyer (R"({"type": "parametres", "parametres": [{"id": "threshold", "texte": "-10.0 dB"},
                          {"id": "ratio", "texte": "10:1"}]})");
        pair.envoyer (R"({"type": "piste", "piste": "Kick"})");
        pair.envoyer (R"({"type": "mesures", "reduction": 0, "entree": -150})");
        // Each row is on disk as soon as its message is in.
        ASSERT_TRUE (attendre ([&] { return lignes().size() == 6; }, 3000)) << lignes().joinIntoString ("\n");
    }

    const auto l = lignes();
    EXPECT_EQ (l[0], "time,instance,track,event,reduction_db,input_db,parameter,value");
    const juce::String id = "0123456789abcdef0123456789abcdef";
    const juce::String attendues[] = {
        id + ",\"Drums, \"\"room\"\"\",parameter,,,threshold,'-10.0 dB",
        id + ",\"Drums, \"\"room\"\"\",parameter,,,ratio,4:1",
        id + ",\"Drums, \"\"room\"\"\",measure,3.50,-12.25,,",
        id + ",\"Drums, \"\"room\"\"\",parameter,,,ratio,10:1",
        id + ",Kick,measure,0.00,-150.00,,",
    };
    ASSERT_EQ (l.size(), 6);
    for (int k = 0; k < 5; ++k)
    {
        // An ISO 8601 time of arrival, then the fields.
        const auto ligne = l[k + 1];
        EXPECT_TRUE (juce::Time::fromISO8601 (ligne.upToFirstOccurrenceOf (",", false, false)).toMilliseconds() > 0) << ligne;
        EXPECT_EQ (ligne.fromFirstOccurrenceOf (",", false, false), attendues[k]);
    }
    EXPECT_TRUE (m.lesErreurs().isEmpty());

    // A second session appends below the first, with no second header.
    m.moniteur.arreter();
    {
        Moniteur autre;
        ASSERT_TRUE (autre.journaliser (fichier.getFullPathName(), raison));
        ASSERT_EQ (autre.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
        PairBrut pair (port());
        pair.envoyer (BONJOUR);
        EXPECT_TRUE (attendre ([&] { return lignes().size() == 8; }, 3000));
    }
    EXPECT_EQ (lignes().joinIntoString ("\n").indexOf ("time,instance"), 0);
    EXPECT_EQ (lignes().joinIntoString ("\n").lastIndexOf ("time,instance"), 0);
    fichier.deleteFile();

    // A log that cannot be opened is refused with the reason.
    Moniteur refuse;
    EXPECT_FALSE (refuse.journaliser (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), raison));
    EXPECT_TRUE (raison.contains ("directory")) << raison;
    EXPECT_FALSE (refuse.journaliser ("/nonexistent-dir/session.csv", raison));
    EXPECT_TRUE (raison.contains ("No such file")) << raison;
}

// Hostile texts from a peer, read back by python3's csv module: no cell a
// spreadsheet would run as a formula, valid UTF-8 with no control or
// bidirectional character, the numeric columns still numbers, and a parameter
// row only when a value changed (a list repeated 20 times adds none). The
// --json lines of the same session are read by python3's json module.
TEST (MoniteurVues, JournalCsvLuParUnLecteurCsv)
{
    const auto fichier = juce::File::createTempFile (".csv");
    const auto fichierJson = juce::File::createTempFile (".jsonl");
    MoniteurJournal m;
    juce::StringArray lignesJson;
    m.moniteur.json = [&] (const juce::String& l)
    {
        std::lock_guard<std::mutex> v (m.verrou);
        lignesJson.add (l);
    };
    juce::String raison;
    ASSERT_TRUE (m.moniteur.journaliser (fichier.getFullPathName(), raison)) << raison;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());

    const std::string liste = R"j([{"id": "threshold", "texte": "=1+1"}, {"id": "ratio", "texte": "+4:1"},
        {"id": "attack", "texte": "@SUM(A1)"}, {"id": "release", "texte": "\t=2"}, {"id": "makeUp", "texte": "\r-3"},
        {"id": "mix", "texte": "a\ud800b\u2066c\u2069\u202e\u200f\u061c\u200e\u202ad\u0007"}])j";
    {
        PairBrut pair (port());
        pair.envoyer (R"j({"type": "bonjour", "id": "=cmd|' /C calc'!A0", "piste": "=HYPERLINK(\"http://x\",\"y\")",
                          "logiciel": "x", "parametres": )j" +
                      liste + "}");
        for (int k = 0; k < 20; ++k)
            pair.envoyer (R"({"type": "parametres", "parametres": )" + liste + "}");
        pair.envoyer (R"({"type": "parametres", "parametres": [{"id": "threshold", "texte": "-1"}]})");
        pair.envoyer (R"({"type": "mesures", "reduction": -3.5, "entree": -12.25})");
        ASSERT_TRUE (attendre (
            [&] { return m.moniteur.instances().size() == 1 && ! m.moniteur.instances()[0].historique.empty(); }, 3000));
    }
    m.moniteur.arreter();
    {
        std::lock_guard<std::mutex> v (m.verrou);
        fichierJson.replaceWithText (lignesJson.joinIntoString ("\n") + "\n", false, false, "\n");
        EXPECT_EQ (lignesJson.size(), 23);
    }

    // Prints the rows as JSON, after checking what any row must satisfy.
    const char* script = R"py(import csv, json, sys
texte = open(sys.argv[1], 'rb').read().decode('utf-8')  # strict: fails on invalid UTF-8
lignes = list(csv.reader(texte.splitlines()))
interdits = set(chr(c) for c in list(range(0x20)) + [0x7f, 0x61c, 0x200e, 0x200f] + list(range(0x202a, 0x202f)) + list(range(0x2066, 0x206a)))
assert lignes[0] == ['time', 'instance', 'track', 'event', 'reduction_db', 'input_db', 'parameter', 'value'], lignes[0]
for l in lignes[1:]:
    assert len(l) == 8, l
    for k in (1, 2, 6, 7):
        assert l[k][:1] not in ('=', '+', '-', '@', '\t', '\r'), l
    assert not any(c in interdits for champ in l for c in champ), l
    if l[3] == 'measure':
        float(l[4]), float(l[5])
for l in open(sys.argv[2], encoding='utf-8'):
    json.loads(l)  # strict: no raw control character, no unknown escape
print(json.dumps([l[1:] for l in lignes[1:]]))
)py";
    juce::ChildProcess py;
    ASSERT_TRUE (py.start (juce::StringArray{"python3", "-c", script, fichier.getFullPathName(), fichierJson.getFullPathName()},
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto sortie = py.readAllProcessOutput();
    ASSERT_EQ (py.getExitCode(), 0u) << sortie;
    const auto lignes = juce::JSON::parse (sortie);
    ASSERT_TRUE (lignes.isArray()) << sortie;

    const juce::String id = "'=cmd|' /C calc'!A0", piste = "'=HYPERLINK(\"http://x\",\"y\")";
    const juce::StringArray attendues[] = {
        {id, piste, "parameter", "", "", "threshold", "'=1+1"},
        {id, piste, "parameter", "", "", "ratio", "'+4:1"},
        {id, piste, "parameter", "", "", "attack", "'@SUM(A1)"},
        {id, piste, "parameter", "", "", "release", "'=2"},
        {id, piste, "parameter", "", "", "makeUp", "'-3"},
        {id, piste, "parameter", "", "", "mix",
         juce::String::fromUTF8 ("a\xEF\xBF\xBD"
                                 "bcd")},
        {id, piste, "parameter", "", "", "threshold", "'-1"},
        {id, piste, "measure", "-3.50", "-12.25", "", ""},
    };
    ASSERT_EQ (lignes.size(), (int)std::size (attendues)) << sortie;
    for (int k = 0; k < lignes.size(); ++k)
    {
        juce::StringArray lue;
        for (const auto& c : *lignes[k].getArray())
            lue.add (c.toString());
        EXPECT_EQ (lue, attendues[k]) << k;
    }
    fichier.deleteFile();
    fichierJson.deleteFile();
}

// A full disk: said once, logging stops, the monitor goes on serving and
// showing its instances.
TEST (MoniteurVues, JournalSurDisquePlein)
{
    MoniteurJournal m;
    juce::String raison;
    ASSERT_TRUE (m.moniteur.journaliser ("/dev/full", raison)) << raison;
    ASSERT_EQ (m.moniteur.ecouterPremierLibre (port(), tormise::reseau::NB_PORTS), port());
    PairBrut pair (port());
    pair.envoyer (BONJOUR);
    for (int k = 0; k < 20; ++k)
        pair.envoyer (R"({"type": "mesures", "reduction": 2.5, "entree": -6})");
    ASSERT_TRUE (attendre (
        [&]
        {
            const auto i = m.moniteur.instances();
            return i.size() == 1 && i[0].historique.size() == 20;
        },
        3000));
    const auto erreurs = m.lesErreurs();
    ASSERT_EQ (erreurs.size(), 1) << erreurs.joinIntoString ("\n");
    EXPECT_EQ (erreurs[0], "cannot write the log /dev/full: No space left on device; logging stopped, the monitor goes on");
    const auto t =
        corvelle::moniteur::tableau (m.moniteur.instances(), juce::Time::getMillisecondCounterHiRes(), port(), 80, true);
    EXPECT_TRUE (t.contains ("2.5 ")) << t;
}

// The locale decides between block characters and ASCII.
TEST (MoniteurVues, LocaleNonUtf8)
{
    const juce::String avant (std::setlocale (LC_CTYPE, nullptr));
    const char* lcAll = std::getenv ("LC_ALL");
    const std::string ancien = lcAll != nullptr ? lcAll : "";

    for (const auto* nom : {"C", "POSIX"})
    {
        ::setenv ("LC_ALL", nom, 1);
        EXPECT_FALSE (corvelle::moniteur::localeUtf8()) << nom;
    }
    // Where the system has a UTF-8 locale, it is recognised.
    if (auto l = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t)0))
    {
        ::freelocale (l);
        ::setenv ("LC_ALL", "C.UTF-8", 1);
        EXPECT_TRUE (corvelle::moniteur::localeUtf8());
    }

    if (lcAll != nullptr)
        ::setenv ("LC_ALL", ancien.c_str(), 1);
    else
        ::unsetenv ("LC_ALL");
    std::setlocale (LC_CTYPE, avant.toRawUTF8());
}
