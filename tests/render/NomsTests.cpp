// File names are bytes: names that are not UTF-8 (Latin-1 from older disks) are
// used as given, shown with \xHH for each byte that is not UTF-8, and a batch's
// outputs keep their input's name bytes.

#include "Outils.h"
#include "support/Support.h"
#include "Noms.h"

#include <cstdio>
#include <sys/stat.h>

namespace corvelle::test
{
namespace
{
    // Asks the system with the bytes themselves, so no string conversion stands between the test
    // and the name on disk. A folder counts as existing too.
    bool existe (const std::string& octets)
    {
        struct stat etat
        {
        };
        return ::stat (octets.c_str(), &etat) == 0;
    }

    // Reads through fopen for the same reason. A file that cannot be opened gives an empty string,
    // just as an empty file does, so a comparison of two contents needs a check that the file
    // exists.
    std::string contenuOctets (const std::string& chemin)
    {
        std::string r;
        if (FILE* f = std::fopen (chemin.c_str(), "rb"))
        {
            char tampon[65536];
            for (size_t n; (n = std::fread (tampon, 1, sizeof (tampon), f)) > 0;)
                r.append (tampon, n);
            std::fclose (f);
        }
        return r;
    }

    // A WAV of noise under a name made of any bytes.
    void ecrireWavOctets (const DossierTemporaire& d, const std::string& nom, int graine)
    {
        // The WAV is first written under an ASCII name, then renamed with the raw bytes. The
        // rename also removes the provisional file, which the count of the folder's entries in the
        // batch test relies on. A failed ASSERT here leaves this helper only, not the calling
        // test.
        const auto provisoire = d / "provisoire.wav";
        ecrireWav (provisoire, bruit (2, 12000, 0.5f, graine), 48000.0);
        ASSERT_EQ (std::rename (chemin (provisoire).c_str(), (chemin (d.dossier) + "/" + nom).c_str()), 0);
    }

    juce::var json (const std::string& ligne)
    {
        juce::var v;
        // A line that does not parse is recorded as a failure but does not stop the test; the
        // properties read from it are then empty.
        EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (ligne.c_str()), v).wasOk()) << ligne;
        return v;
    }
} // namespace

TEST (Noms, lesOctetsQuiNeSontPasUtf8SontGardesEtMontres)
{
    using outils::affiche;
    using outils::octets;
    using outils::texteDepuisOctets;
    struct Cas
    {
        // A label for the trace; then the name's bytes, and the text expected on screen.
        const char* quoi;
        std::string octets, montre;
    };
    // Some literals are split because a \x escape takes every hex digit after it: "\xaf" directly
    // followed by b would be read as one number. In "\xed\x32\x29" only the first byte is escaped,
    // as 0x32 and 0x29 are the plain characters 2 and ).
    const std::vector<Cas> cas{
        {"ASCII", "piste 1.wav", "piste 1.wav"},
        {"UTF-8 of 2, 3 and 4 bytes", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5",
         "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5"},
        {"Latin-1", "caf\xe9 \xe0 la cr\xe8me.wav", "caf\\xE9 \\xE0 la cr\\xE8me.wav"},
        {"Latin-1 at the end", "caf\xe9", "caf\\xE9"},
        {"overlong '/'",
         "a\xc0\xaf"
         "b",
         "a\\xC0\\xAF"
         "b"},
        {"an encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"the encoding of a substitute itself", "\xed\xb3\xa9", "\\xED\\xB3\\xA9"},
        {"a three-byte start before ASCII", "\xed\x32\x29", "\\xED2)"},
        {"cut short", "x\xe2\x82", "x\\xE2\\x82"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a lone continuation byte",
         "\x80"
         "a",
         "\\x80"
         "a"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        const auto texte = texteDepuisOctets (c.octets);
        // The conversion must lose nothing: the text turned back into bytes is the name that was
        // given.
        EXPECT_EQ (octets (texte), c.octets);
        EXPECT_EQ (affiche (texte).toStdString(), c.montre);
        // Showing a text already shown changes nothing, so a message can pass through twice
        // without its backslashes being doubled.
        EXPECT_EQ (affiche (affiche (texte)), affiche (texte));
        // A message built from the text shows it the same way.
        EXPECT_EQ (outils::afficheOctets ("'" + texte.toStdString() + "'").toStdString(), "'" + c.montre + "'");
        // Bytes that are not UTF-8, given to the same function, show the same.
        if (c.octets.find ("\xed\xb3") == std::string::npos)
        {
            // The one case left out is ED B3 A9, which the table calls the encoding of a
            // substitute; its bytes are the UTF-8 pattern of U+DCE9.
            EXPECT_EQ (outils::afficheOctets (c.octets).toStdString(), c.montre);
        }
    }
    // None of these 128 bytes is valid UTF-8 alone, so each one must survive the round trip.
    for (int b = 0x80; b <= 0xff; ++b)
    {
        const std::string seul (1, (char)b);
        EXPECT_EQ (octets (texteDepuisOctets (seul)), seul) << b;
    }
    // The name's parts are found as in any name.
    const juce::File f (texteDepuisOctets ("/tmp/sortie-\xe9.wav"));
    EXPECT_EQ (f.getFileExtension(), ".wav");
    EXPECT_EQ (octets (f.getFileNameWithoutExtension()), "sortie-\xe9");
    // A leading tilde stays an ordinary character: the name lands under the folder that "."
    // resolves to, not in a home folder.
    EXPECT_EQ (octets (outils::fichierDepuisArgument (texteDepuisOctets ("~x\xe9"))),
               octets (outils::fichierDepuisArgument (".")) + "/~x\xe9");
}

TEST (Noms, unRenduLitEtEcritLesNomsTelsQuIlsSontDonnes)
{
    DossierTemporaire d;
    const auto dossier = chemin (d.dossier);
    ecrireWavOctets (d, "caf\xe9.wav", 1);

    // The output's extension is .wav: a WAV, under exactly the bytes given.
    const auto r = executer (RENDER, {dossier + "/caf\xe9.wav", dossier + "/sortie-\xe9.wav", "--json"});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    // The file is opened by its raw name, so an output written under the escaped form \xE9 would
    // not be found here.
    EXPECT_EQ (contenuOctets (dossier + "/sortie-\xe9.wav").substr (0, 4), "RIFF");
    const auto resume = json (r.sortie);
    // After JSON parsing the byte is four visible characters, a backslash and xE9, and no longer
    // the byte itself.
    EXPECT_EQ (resume["input"].toString().toStdString(), dossier + "/caf\\xE9.wav");
    EXPECT_EQ (resume["output"].toString().toStdString(), dossier + "/sortie-\\xE9.wav");

    // Same output path as before, this time with the plain text summary: the existing file is no
    // obstacle.
    const auto texte = executer (RENDER, {dossier + "/caf\xe9.wav", dossier + "/sortie-\xe9.wav"});
    ASSERT_EQ (texte.code, 0) << texte.erreurs;
    EXPECT_NE (texte.sortie.find ("Input            " + dossier + "/caf\\xE9.wav\n"), std::string::npos) << texte.sortie;

    // Messages show the name the same way.
    const auto absent = executer (RENDER, {dossier + "/absent\xe9.wav", dossier + "/x.wav"});
    EXPECT_EQ (absent.code, 1);
    // The whole of stderr is compared, so a second message would fail the test.
    EXPECT_EQ (absent.erreurs, "corvelle-render: input '" + dossier + "/absent\\xE9.wav' does not exist\n");
    const auto extension = executer (RENDER, {dossier + "/caf\xe9.wav", dossier + "/x.w\xe9v"});
    // A missing input gives code 1, whereas an extension or a setting that is refused gives 2.
    EXPECT_EQ (extension.code, 2);
    EXPECT_NE (extension.erreurs.find ("has the extension '.w\\xE9v'"), std::string::npos) << extension.erreurs;
    // The escaping also applies to an argument that is not a file name.
    const auto reglage = executer (RENDER, {dossier + "/caf\xe9.wav", dossier + "/x.wav", "--set", "caf\xe9"});
    EXPECT_EQ (reglage.code, 2);
    EXPECT_EQ (reglage.erreurs, "corvelle-render: --set expects ID=VALUE, got 'caf\\xE9'\n");
}

TEST (Noms, unLotGardeLesOctetsDesNomsDeSesEntrees)
{
    DossierTemporaire d;
    const auto dossier = chemin (d.dossier);
    // One Latin-1 name, one valid UTF-8 name, and one starting with a tilde. Each file gets its
    // own noise seed, so that outputs exchanged between names would show in the comparison below.
    const std::vector<std::string> noms{"caf\xe9 \xe0 la cr\xe8me.wav", "\xc3\xa9t\xc3\xa9.wav", "~tilde.wav"};
    for (size_t i = 0; i < noms.size(); ++i)
        ecrireWavOctets (d, noms[i], (int)i + 1);
    // The batch refuses an --out-dir that does not exist, so the folder is made first.
    ASSERT_TRUE ((d / "sorties").createDirectory().wasOk());
    ASSERT_TRUE ((d / "seuls").createDirectory().wasOk());

    std::vector<std::string> arguments{"--out-dir", dossier + "/sorties", "-j", "2", "--json"};
    for (const auto& nom : noms)
        arguments.push_back (dossier + "/" + nom);
    const auto r = executer (RENDER, arguments);
    ASSERT_EQ (r.code, 0) << r.erreurs;

    juce::StringArray lignes;
    lignes.addLines (juce::String::fromUTF8 (r.sortie.c_str()));
    lignes.removeEmptyStrings();
    juce::StringArray sorties;
    for (const auto& l : lignes)
        sorties.add (json (l.toStdString())["output"].toString());
    // With two jobs the lines may come in either order, hence the sort. It goes by character: c,
    // then ~, then é.
    sorties.sort (false);
    EXPECT_EQ (sorties.joinIntoString ("|").toStdString(), dossier + "/sorties/caf\\xE9 \\xE0 la cr\\xE8me.wav|" + dossier +
                                                               "/sorties/~tilde.wav|" + dossier +
                                                               "/sorties/\xc3\xa9t\xc3\xa9.wav");

    // Each output under its input's bytes, the same as a single render of it.
    for (const auto& nom : noms)
    {
        SCOPED_TRACE (outils::affiche (outils::texteDepuisOctets (nom)).toStdString());
        // Must hold before the contents are compared, since two unreadable files would both read
        // as empty and pass as equal.
        ASSERT_TRUE (existe (dossier + "/sorties/" + nom));
        ASSERT_EQ (executer (RENDER, {dossier + "/" + nom, dossier + "/seuls/" + nom, "--quiet"}).code, 0);
        EXPECT_EQ (contenuOctets (dossier + "/sorties/" + nom), contenuOctets (dossier + "/seuls/" + nom));
    }
    // Three inputs and the two folders make 5 entries.
    EXPECT_EQ (d.contenu().size(), noms.size() + 2) << "an output was written beside its input";
}
} // namespace corvelle::test
