// Whatever a restore accepts, a save writes back in a form the restore reads
// again with every value; reading takes time in proportion to the state's size;
// files from outside are read without ever waiting on them.

#include "support/Support.h"

#include "processor/BlocEtat.h"
#include "processor/Faits.h"
#include "processor/FichierBorne.h"
#include "processor/LectureXml.h"
#include "processor/ReglagesAutonome.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvelle::test;

namespace
{
juce::MemoryBlock blocDe (const std::string& texte)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)texte.size());
    out.write (texte.data(), texte.size());
    out.writeByte (0);
    return m;
}

std::string repete (const std::string& motif, std::size_t n)
{
    std::string s;
    s.reserve (motif.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        s += motif;
    return s;
}

juce::MemoryBlock sauver (CorvelleProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

void charger (CorvelleProcessor& p, const juce::MemoryBlock& m)
{
    p.setStateInformation (m.getData(), (int)m.getSize());
}

// A scratch folder inside the build tree, removed afterwards.
struct Dossier
{
    juce::File d = juce::File (CORVELLE_BINARY_DIR).getChildFile ("essais-etat").getNonexistentSibling();
    Dossier() { d.createDirectory(); }
    ~Dossier() { d.deleteRecursively(); }
    std::string chemin (const char* nom) const { return d.getChildFile (nom).getFullPathName().toStdString(); }
};
} // namespace

// Each accepted shape, loaded, saved, loaded again: the saved block is read
// back, every parameter's element carries its value, the seven values come
// back, and a second save is the same block.
TEST (EtatSauve, AllerRetourDeChaqueFormeAcceptee)
{
    const std::string deux = "<PARAM id=\"threshold\" value=\"-7\"/><PARAM id=\"mix\" value=\"40\"/>";
    struct Cas
    {
        const char* nom;
        std::string texte;
        int enfants; // children of the saved root: the seven, and the unknown ones kept
    };
    const Cas cas[] = {
        {"partial state",
         "<CORVELLE><PARAM id=\"attack\" value=\"3\"/><PARAM id=\"makeUp\" value=\"4.5\"/><PARAM id=\"scHpf\" "
         "value=\"1\"/></CORVELLE>",
         7},
        {"996 unknown children", "<CORVELLE>" + deux + repete ("<PARAM id=\"x\" value=\"1\"/>", 996) + "</CORVELLE>", 7},
        {"300 000 quotes", "<CORVELLE>" + deux + "<NOTE a='" + std::string (300000, '"') + "'/></CORVELLE>", 7},
        {"450 000 e-grave", "<CORVELLE>" + deux + "<NOTE a=\"" + repete ("\xC3\xA8", 450000) + "\"/></CORVELLE>", 7},
        {"a few unknown children", "<CORVELLE>" + deux + repete ("<FUTUR id=\"y\" v=\"&lt;\xC3\xA8&gt;\"/>", 20) + "</CORVELLE>",
         27},
        {"lower-case root, duplicate element", "<corvelle>" + deux + "<PARAM id=\"mix\" value=\"60\"/></corvelle>", 8},
        {"value missing", "<CORVELLE><PARAM id=\"ratio\"/><PARAM id=\"threshold\" value=\"2\"/></CORVELLE>", 7},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto p = processeurPret();
        regler (*p, "release", 2.0f); // moved before the restore, so that "missing" means default
        charger (*p, blocDe (c.texte));
        const auto valeurs = valeursDe (*p);
        const auto premier = sauver (*p);

        const auto xml = corvelle::etat::lireBloc (premier.getData(), premier.getSize());
        ASSERT_NE (xml, nullptr) << "the plug-in wrote a state it refuses";
        for (const auto* id : corvelle::IDS)
        {
            const auto* e = xml->getChildByAttribute ("id", id);
            ASSERT_NE (e, nullptr) << id;
            EXPECT_TRUE (e->hasAttribute ("value")) << id;
        }
        EXPECT_EQ (xml->getNumChildElements(), c.enfants);

        auto autre = processeurPret();
        charger (*autre, premier);
        EXPECT_EQ (valeursDe (*autre), valeurs);
        EXPECT_EQ (sauver (*autre), premier);
    }
}

// The values a partial state leaves to their defaults are written too.
TEST (EtatSauve, EtatPartielSauveAvecToutesLesValeurs)
{
    auto p = processeurPret();
    charger (*p, blocDe ("<CORVELLE><PARAM id=\"attack\" value=\"3\"/></CORVELLE>"));
    const auto m = sauver (*p);
    const auto xml = corvelle::etat::lireBloc (m.getData(), m.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value", 99.0), -10.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "attack")->getDoubleAttribute ("value", 99.0), 3.0);
}

// Reading grows with the size of the state, not its square: 1 MiB of each
// shape takes at most eight times as long as 256 KiB of it (four times for
// linear time, sixteen for quadratic). The best of three runs of each.
TEST (LectureXml, TempsProportionnelALaTaille)
{
    struct Forme
    {
        const char* nom;
        std::string avant, motif, apres;
    };
    const Forme formes[] = {
        {"&lt; in text", "<CORVELLE>", "&lt;", "</CORVELLE>"},
        {"CDATA pieces", "<CORVELLE>", "q<![CDATA[r]]>", "</CORVELLE>"},
        {"&#x42; in one attribute", "<CORVELLE a=\"", "&#x42;", "\"/>"},
        {"&amp; in text", "<CORVELLE>", "&amp;", "</CORVELLE>"},
        {"text between comments", "<CORVELLE>", "a<!---->", "</CORVELLE>"},
    };
    auto duree = [] (const std::string& texte)
    {
        double meilleure = 1e9;
        for (int i = 0; i < 3; ++i)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const auto lu = corvelle::xml::lire (texte);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
            EXPECT_NE (lu, nullptr);
            meilleure = std::min (meilleure, d.count());
        }
        return meilleure;
    };
    for (const auto& f : formes)
    {
        auto texte = [&] (std::size_t octets)
        { return f.avant + repete (f.motif, (octets - f.avant.size() - f.apres.size()) / f.motif.size()) + f.apres; };
        const double petit = duree (texte (256u << 10));
        const double grand = duree (texte (1u << 20));
        EXPECT_LT (grand, 8.0 * petit + 0.002) << f.nom << ": " << petit << " s for 256 KiB, " << grand << " s for 1 MiB";
    }
}

// Only regular files are read, never with a blocking open, and never beyond
// the bound whatever size they report.
TEST (FichierBorne, SeulsLesFichiersReguliers)
{
    using corvelle::fichier::Refus;
    Dossier d;
    const auto fifo = d.chemin ("fifo");
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const auto regulier = d.chemin ("etat.bin");
    juce::File (regulier).replaceWithText ("abc");
    const auto gros = d.chemin ("gros.bin");
    juce::File (gros).replaceWithText (std::string (5000, 'x'));

    struct Cas
    {
        std::string chemin;
        Refus refus;
    };
    const Cas cas[] = {
        {fifo, Refus::pasRegulier},        // no writer: a blocking open would wait forever
        {"/dev/zero", Refus::pasRegulier}, // endless, and reports a size of 0
        {d.chemin (""), Refus::pasRegulier},
        {d.chemin ("absent"), Refus::absent},
        {gros, Refus::tropGrand},
        {regulier, Refus::aucun},
    };
    for (const auto& c : cas)
    {
        const auto lu = corvelle::fichier::lire (c.chemin, 4096);
        EXPECT_EQ (lu.refus, c.refus) << c.chemin;
        EXPECT_EQ (lu.octets.has_value(), c.refus == Refus::aucun) << c.chemin;
    }
    EXPECT_EQ (*corvelle::fichier::lire (regulier, 4096).octets, "abc");
}

// The Standalone's settings file, checked before the framework reads it: a
// file that would crash, hang or bloat the app's start is moved aside and the
// app starts with defaults; what the framework writes itself is kept.
TEST (ReglagesAutonome, FichiersRefusesEtEcartes)
{
    Dossier d;
    const auto fichier = d.d.getChildFile ("Corvelle.settings");
    std::string cles;
    for (int i = 0; i < 150000; ++i)
        cles += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";
    juce::MemoryBlock gz;
    {
        juce::MemoryOutputStream brut (gz, false);
        juce::GZIPCompressorOutputStream z (brut);
        z.writeRepeatedByte ('a', 1000000);
    }

    struct Cas
    {
        const char* nom;
        std::function<void()> fabriquer;
        bool refuse;
    };
    const Cas cas[] = {
        {"50 000 nested elements",
         [&] { fichier.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 50000) + "</PROPERTIES>"); }, true},
        {"a FIFO", [&] { ASSERT_EQ (::mkfifo (fichier.getFullPathName().toRawUTF8(), 0600), 0); }, true},
        {"150 000 keys", [&] { fichier.replaceWithText ("<PROPERTIES>" + juce::String (cles) + "</PROPERTIES>"); }, true},
        {"compressed binary", [&] { fichier.replaceWithData (gz.getData(), gz.getSize()); }, true},
        {"another root", [&] { fichier.replaceWithText ("<AUTRE/>"); }, true},
        {"what the framework writes",
         [&]
         {
             juce::PropertiesFile::Options o;
             juce::PropertiesFile pf (fichier, o);
             pf.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"x\"/>");
             pf.setValue ("filterState", juce::String::repeatedString ("QUJD", 2000));
             pf.setValue ("shouldMuteInput", true);
             ASSERT_TRUE (pf.save());
         },
         false},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        d.d.deleteRecursively();
        d.d.createDirectory();
        c.fabriquer();
        bool demarrer = false;
        const auto message = corvelle::autonome::verifier (fichier, demarrer);
        EXPECT_TRUE (demarrer);
        EXPECT_EQ (message.has_value(), c.refuse);
        const auto ecarte = d.d.getChildFile ("Corvelle.settings.bad");
        if (c.refuse)
        {
            EXPECT_FALSE (fichier.exists());
            EXPECT_TRUE (ecarte.exists());
            EXPECT_TRUE (message->contains ("moved to Corvelle.settings.bad")) << *message;
        }
        else
        {
            EXPECT_TRUE (fichier.existsAsFile());
            EXPECT_FALSE (ecarte.exists());
        }
    }
    d.d.deleteRecursively();
    d.d.createDirectory();
    bool demarrer = false;
    EXPECT_FALSE (corvelle::autonome::verifier (fichier, demarrer).has_value()); // no file: the framework's defaults
    EXPECT_TRUE (demarrer);
}
