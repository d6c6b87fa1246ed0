// The wire framing, the helpers of the link and the choice of the first port.

#include "link/Reseau.h"
#include "link/Trame.h"

#include "AnalyseurEssai.h"
#include "support/Support.h"

#include <cstdlib>

using namespace tormise::reseau;

TEST (Trame, EnteteLittleEndianAvecNombreMagique)
{
    // The text is 12 bytes long, so the frame is 8 bytes of header plus 12 of JSON, 20 in all,
    // with no terminating zero.
    const auto t = trame (juce::String ("{\"type\":\"x\"}"));
    ASSERT_EQ (t.getSize(), 8u + 12u);
    const auto* o = static_cast<const unsigned char*> (t.getData());
    const unsigned char attendu[8] = {0x4D, 0x52, 0x4F, 0x54, 12, 0, 0, 0};
    EXPECT_EQ (std::memcmp (o, attendu, 8), 0);
    EXPECT_EQ (std::string ((const char*)o + 8, 12), "{\"type\":\"x\"}");
    EXPECT_EQ (std::string ((const char*)t.getData(), t.getSize()), corvelle::test::trameALaMain ("{\"type\":\"x\"}"));

    // The size 12 fills one byte only. Here the four bytes all differ, so a wrong order shows: 04,
    // the low byte, must come first and 01 last.
    const auto grand = entete (0x01020304u);
    EXPECT_EQ (grand[4], 0x04);
    EXPECT_EQ (grand[7], 0x01);
}

TEST (Trame, LectureDesEntetes)
{
    struct Cas
    {
        Entete octets;
        LectureEntete attendu;
        std::uint32_t taille;
    };
    // The limit is inclusive: TAILLE_MAX is still valid, one more is too large. A size of zero is
    // valid as well.
    const Cas cas[] = {
        {entete (0), LectureEntete::valide, 0},
        {entete (TAILLE_MAX), LectureEntete::valide, TAILLE_MAX},
        {entete (TAILLE_MAX + 1), LectureEntete::tropGrande, 0},
        {entete (0xFFFFFFFFu), LectureEntete::tropGrande, 0},
        {Entete{'X', 'X', 'X', 'X', 4, 0, 0, 0}, LectureEntete::mauvaiseMagie, 0},
        {Entete{0x54, 0x4F, 0x52, 0x4D, 4, 0, 0, 0}, LectureEntete::mauvaiseMagie, 0}, // big-endian magic
    };
    for (const auto& c : cas)
    {
        std::uint32_t taille = 0;
        EXPECT_EQ (lireEntete (c.octets, taille), c.attendu);
        // The size is compared for valid headers only; the 0 in the refused rows is not checked.
        if (c.attendu == LectureEntete::valide)
        {
            EXPECT_EQ (taille, c.taille);
        }
    }
}

TEST (Trame, JsonSurUneLigneEtLectureSure)
{
    // The line break inside the value must come out escaped, since a raw one would split the
    // message over two lines.
    const auto m = objet ({{"type", "x"}, {"liste", juce::Array<juce::var>{1, 2}}, {"texte", "a\nb"}});
    EXPECT_FALSE (texteJson (m).containsChar ('\n'));

    // Built from pointer and length, so zero bytes and broken UTF-8 reach lireJson unchanged.
    auto bloc = [] (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); };
    EXPECT_EQ (lireJson (bloc ("{\"type\":\"regler\"}"))["type"].toString(), "regler");
    EXPECT_TRUE (lireJson (bloc ("{\"type\":\"\xC3")).isVoid());         // multi-byte sequence cut by the end
    EXPECT_TRUE (lireJson (bloc ("{\"a\":\"\xFF\xFE\"}")).isVoid());     // not UTF-8
    // The explicit length 5 keeps what follows the zero; without it the string would end at "{}",
    // which is valid JSON.
    EXPECT_TRUE (lireJson (bloc (std::string ("{}\0{\"", 5))).isVoid()); // a zero byte
    EXPECT_TRUE (lireJson (bloc ("")).isVoid());
    EXPECT_TRUE (lireJson (bloc ("pas du json")).isVoid());
}

TEST (Objet, GardeLOrdreDesProprietes)
{
    const auto o = objet ({{"type", "mesures"}, {"reduction", 1.5}, {"entree", -6.0}, {"a", "b"}});
    EXPECT_EQ (corvelle::test::cles (o), (juce::StringArray{"type", "reduction", "entree", "a"}));
    EXPECT_EQ (texteJson (o), "{\"type\": \"mesures\", \"reduction\": 1.5, \"entree\": -6.0, \"a\": \"b\"}");
}

TEST (PremierPort, TexteDeLaVariable)
{
    struct Cas
    {
        const char* texte;
        int port;
    };
    // Ports 1025 to 65530 are taken as they are; a number outside that range, or no number at all,
    // gives 47860. Leading spaces and a plus sign are accepted, and trailing text is ignored:
    // "50000x" gives 50000.
    const Cas cas[] = {
        {nullptr, 47860},  {"", 47860},
        {"50000", 50000},  {"1025", 1025},
        {"1024", 47860},   {"texte", 47860},
        {"50000x", 50000}, {" 50000", 50000},
        {"+50000", 50000}, {"-50000", 47860},
        {"65530", 65530},  {"65531", 47860},
        {"99999", 47860},  {"99999999999999999999", 47860},
    };
    for (const auto& c : cas)
        EXPECT_EQ (portDepuisTexte (c.texte), c.port) << (c.texte != nullptr ? c.texte : "(absente)");
}

// premierPort reads the environment once per process: each value is checked in
// a child process started with it.
TEST (PremierPort, LuDansLEnvironnementDuProcessus)
{
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::String avant (std::getenv (VARIABLE_PORT));

    struct Cas
    {
        const char* valeur;
        const char* attendu;
    };
    // The variable is changed in the parent because the child inherits the environment when it
    // starts; the null row covers an absent variable.
    for (const auto& c : {Cas{"50000", "50000"}, Cas{"1024", "47860"}, Cas{"texte", "47860"}, Cas{nullptr, "47860"}})
    {
        if (c.valeur != nullptr)
            ::setenv (VARIABLE_PORT, c.valeur, 1);
        else
            ::unsetenv (VARIABLE_PORT);
        juce::ChildProcess enfant;
        // The test program starts itself; with this argument it must print the port alone, give or
        // take surrounding whitespace.
        ASSERT_TRUE (enfant.start (juce::StringArray{exe, "--premier-port"}));
        EXPECT_EQ (enfant.readAllProcessOutput().trim(), c.attendu) << (c.valeur != nullptr ? c.valeur : "(absente)");
    }
    ::setenv (VARIABLE_PORT, avant.toRawUTF8(), 1);
}
