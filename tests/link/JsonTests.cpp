// The project's JSON writer and reader: valid JSON out whatever the text,
// standard JSON in, lone surrogates replaced, names outside the protocol
// dropped, the bounds kept.

#include "link/Json.h"
#include "link/Reseau.h"

#include <gtest/gtest.h>

using namespace tormise::reseau;

namespace
{
juce::String deUtf8 (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int)s.size());
}

juce::var lire (const std::string& s)
{
    return lireJson (s.data(), s.size());
}

// Runs python3's json module (a strict, independent reader) on each line of
// `lignes`; returns what it printed: "ok" per line, or the error.
juce::String pythonLit (const juce::StringArray& lignes)
{
    const auto fichier = juce::File::createTempFile (".jsonl");
    fichier.replaceWithText (lignes.joinIntoString ("\n") + "\n", false, false, "\n");
    juce::ChildProcess py;
    const char* script = "import json, sys\n"
                         "for l in open(sys.argv[1], encoding='utf-8', errors='strict'):\n"
                         "    try:\n"
                         "        json.loads(l)\n"
                         "        print('ok')\n"
                         "    except ValueError as e:\n"
                         "        print('error', e, repr(l))\n";
    juce::String sortie;
    if (py.start (juce::StringArray{"python3", "-c", script, fichier.getFullPathName()}))
        sortie = py.readAllProcessOutput();
    fichier.deleteFile();
    return sortie;
}
} // namespace

// Every text goes out as valid JSON in ASCII with the standard escapes only,
// and reads back as the same text (ill-formed UTF-8 and lone surrogates as
// U+FFFD).
TEST (Json, EcritDuJsonValideQuelQueSoitLeTexte)
{
    struct Cas
    {
        juce::String texte;
        const char* json;  // the string as written
        juce::String relu; // what reading it gives back
    };
    const auto fffd = deUtf8 ("\xEF\xBF\xBD");
    const Cas cas[] = {
        {"a\"b\\c", R"("a\"b\\c")", "a\"b\\c"},
        {"\a\b\f\n\r\t", R"("\u0007\b\f\n\r\t")", "\a\b\f\n\r\t"},
        {"x\x1b[31m\x7f/",
         R"("x\u001B[31m)"
         "\x7f"
         R"(/")",
         "x\x1b[31m\x7f/"},
        {deUtf8 ("caf\xC3\xA9"), R"("caf\u00E9")", deUtf8 ("caf\xC3\xA9")},
        {deUtf8 ("\xE2\x81\xA6\xF0\x9F\x98\x80"), R"("\u2066\uD83D\uDE00")", deUtf8 ("\xE2\x81\xA6\xF0\x9F\x98\x80")},
        // A juce::String can hold a lone surrogate (made from UTF-16, say).
        {juce::String::charToString (0xD800) + "z", R"("\uFFFDz")", fffd + "z"},
    };
    juce::StringArray lignes;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.json);
        const auto texte = texteJson (objet ({{"texte", c.texte}}));
        EXPECT_EQ (texte, juce::String ("{\"texte\": ") + c.json + "}");
        for (auto p = texte.getCharPointer(); ! p.isEmpty();)
        {
            const auto ch = p.getAndAdvance();
            EXPECT_TRUE (ch >= 0x20 && ch < 0x80) << (int)ch;
        }
        EXPECT_EQ (lireJson (texte.toRawUTF8(), texte.getNumBytesAsUTF8())["texte"].toString(), c.relu);
        lignes.add (texte);
    }
    // Ill-formed UTF-8 given to the writer: each maximal ill-formed part becomes U+FFFD.
    EXPECT_EQ (utf8Valide ("a\xFF"
                           "b\xC3",
                           4),
               "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD");
    EXPECT_EQ (utf8Valide ("\xED\xA0\x80", 3), "\xEF\xBF\xBD"); // an encoded surrogate, as a juce::String holds one
    EXPECT_EQ (utf8Valide ("\xED\xA0", 2), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ (utf8Valide ("\xC0\xAF\xF4\x90\x80\x80", 6).find ('\xC0'), std::string::npos);
    EXPECT_EQ (utf8Valide ("\xE2\x82\xAC\xF0\x9F\x98\x80", 7), "\xE2\x82\xAC\xF0\x9F\x98\x80");

    // Numbers as the link always wrote them; what JSON cannot hold is null.
    const auto nombres = objet ({{"a", 1.5},
                                 {"b", -6.0},
                                 {"c", 7},
                                 {"d", std::numeric_limits<double>::infinity()},
                                 {"e", std::nan ("")},
                                 {"f", juce::var()},
                                 {"g", juce::var::undefined()},
                                 {"h", true},
                                 {"i", juce::Array<juce::var>{}}});
    EXPECT_EQ (texteJson (nombres),
               R"({"a": 1.5, "b": -6.0, "c": 7, "d": null, "e": null, "f": null, "g": null, "h": true, "i": []})");
    lignes.add (texteJson (nombres));

    const auto verdict = pythonLit (lignes).trim();
    EXPECT_EQ (verdict, juce::String::repeatedString ("ok\n", lignes.size()).trim()) << verdict;
}

// Escaped lone surrogates read as U+FFFD, pairs as their character; the
// message is kept.
TEST (Json, SurrogatsIsolesRemplacesALaLecture)
{
    const auto fffd = deUtf8 ("\xEF\xBF\xBD");
    const struct
    {
        const char* json;
        juce::String texte;
    } cas[] = {
        {R"({"piste": "a\ud800b"})", "a" + fffd + "b"},
        {R"({"piste": "\udc00"})", fffd},
        {R"({"piste": "\ud800"})", fffd},
        {R"({"piste": "\uD800\u0041"})", fffd + "A"},
        {R"({"piste": "\ud800\ud800\udc00"})", fffd + deUtf8 ("\xF0\x90\x80\x80")},
        {R"({"piste": "\ud83d\ude00 \\ud800"})", deUtf8 ("\xF0\x9F\x98\x80 \\ud800")}, // an escaped backslash, then text
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.json);
        const auto v = lire (c.json);
        ASSERT_TRUE (v.isObject());
        EXPECT_EQ (v["piste"].toString(), c.texte);
    }
}

// Only standard JSON is read, and only the protocol's names are kept, at any
// depth; what is dropped still counts towards the bounds.
TEST (Json, LectureStandardEtNomsDuProtocole)
{
    const auto v = lire (R"({"type": "bonjour", "inconnu": {"type": [1, {"a": 2}]}, "piste": "p", "x1": 3,
                             "parametres": [{"id": "mix", "zz": "y", "texte": "50 %", "pas": 0}, [true, null]]})");
    ASSERT_TRUE (v.isObject());
    EXPECT_EQ (texteJson (v),
               R"({"type": "bonjour", "piste": "p", "parametres": [{"id": "mix", "texte": "50 %", "pas": 0}, [true, null]]})");
    EXPECT_TRUE (cleDuProtocole ("parametre", 9));
    EXPECT_FALSE (cleDuProtocole ("parametr", 8));

    // Integers stay integers; numbers keep their value.
    const auto n = lire (R"({"valeur": 0.25, "brut": -18.5, "pas": 3, "entree": -5000000000, "reduction": -2e-400})");
    EXPECT_TRUE (n["pas"].isInt());
    EXPECT_EQ ((double)n["valeur"], 0.25);
    EXPECT_EQ ((double)n["brut"], -18.5);
    EXPECT_EQ ((juce::int64)n["entree"], -5000000000LL);
    EXPECT_EQ ((double)n["reduction"], 0.0);

    // What a lenient reader would take is refused.
    for (const char* refuse : {"{'type': 'x'}", "{\"type\": \"x\",}", "{\"type\": \"x\"} {}", "{\"type\": NaN}", "[01]",
                               "{\"type\": \"a\tb\"}", "{\"type\": \"\\a\"}", "{type: 1}", "{\"brut\": 1e400}"})
        EXPECT_TRUE (lire (refuse).isVoid()) << refuse;

    // Raw text must be UTF-8: an encoded surrogate or an overlong form refuses the message.
    for (const char* refuse : {"{\"piste\": \"\xED\xA0\x80\"}", "{\"piste\": \"\xC0\xAF\"}", "{\"piste\": \"\xF4\x90\x80\x80\"}"})
        EXPECT_TRUE (lire (refuse).isVoid()) << refuse;

    // Bounds, inside dropped values too.
    auto profond = [] (int n) { return std::string ((size_t)n, '[') + std::string ((size_t)n, ']'); };
    EXPECT_TRUE (lire (R"({"x": )" + profond (15) + "}").isObject());
    EXPECT_TRUE (lire (R"({"x": )" + profond (16) + "}").isVoid());
    std::string valeurs = R"({"inconnu": [)";
    for (int i = 0; i < 4094; ++i)
        valeurs += i == 0 ? "1" : ",1";
    EXPECT_TRUE (lire (valeurs + "]}").isObject());
    EXPECT_TRUE (lire (valeurs + ",1]}").isVoid());
    EXPECT_TRUE (lire (R"({"brut": )" + std::string (64, '1') + "}").isObject());
    EXPECT_TRUE (lire (R"({"brut": )" + std::string (65, '1') + "}").isVoid());
}
