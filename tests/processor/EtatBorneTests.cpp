// Saved states from outside: the bounded XML reader accepts every state the
// plug-in writes and refuses, before anything recursive runs, the documents
// that crash or freeze JUCE's own reader (entity loops, deep nesting, stray
// processing instructions) or go beyond its bounds.

#include "support/Support.h"

#include "processor/BlocEtat.h"
#include "processor/LectureXml.h"

using namespace corvelle::test;
namespace xml = corvelle::xml;

namespace
{
// Wraps XML text the way copyXmlToBinary does: a four-byte magic number, a four-byte length, the
// text, then one zero byte. The length counts the text alone, so "<A/>" gives a length of 4 in a
// block of 13 bytes. The text isn't checked, which lets malformed documents reach the processor.
juce::MemoryBlock blocDe (const std::string& texte)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.writeInt ((int)corvelle::etat::MAGIE);
    out.writeInt ((int)texte.size());
    out.write (texte.data(), texte.size());
    out.writeByte (0);
    return m;
}

// Puts the given number of nested elements inside the root, so the depth is one more than the
// argument: 7 gives 8 levels, 8 gives 9.
std::string imbrique (int niveaux)
{
    std::string s;
    for (int i = 0; i < niveaux; ++i)
        s += "<a>";
    for (int i = 0; i < niveaux; ++i)
        s += "</a>";
    return "<CORVELLE>" + s + "</CORVELLE>";
}

// The copies become siblings once placed in a root, which counts as an element too: 999 copies of
// "<P/>" make 1000 elements.
std::string repete (const std::string& motif, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += motif;
    return s;
}

// Names the attributes a0, a1 and so on, all different, so that a refusal comes from their number
// and not from a repeated name.
std::string attributs (int n)
{
    std::string s = "<CORVELLE><PARAM";
    for (int i = 0; i < n; ++i)
        s += " a" + std::to_string (i) + "=\"1\"";
    return s + "/></CORVELLE>";
}
} // namespace

// Compares what the reader builds with the tree JUCE wrote out, so a change in how either side
// treats escapes shows up here.
TEST (LectureXml, LitCeQueJuceEcrit)
{
    // Every escape JUCE's writer produces, in an attribute and in text.
    juce::XmlElement racine ("CORVELLE");
    auto* p = racine.createNewChildElement ("PARAM");
    // Holds the five characters XML reserves, a tab, a line feed, and UTF-8 sequences of two and
    // three bytes.
    const auto bizarre = juce::String::fromUTF8 ("a&b<c>d\"e'f\tg\nh\xc3\xa9i\xe2\x88\x92");
    p->setAttribute ("id", "inconnu");
    p->setAttribute ("value", bizarre);
    racine.createNewChildElement ("NOTE")->addTextElement (bizarre);
    // A single line adds no line breaks or indentation between elements, so the text read back can
    // be compared exactly.
    const auto ecrit = racine.toString (juce::XmlElement::TextFormat().singleLine());

    juce::String raison;
    const auto lu = xml::lire (ecrit.toStdString(), &raison);
    ASSERT_NE (lu, nullptr) << raison << "\n" << ecrit;
    // With false, attributes must also come back in the order they were written.
    EXPECT_TRUE (lu->isEquivalentTo (&racine, false)) << lu->toString();
    EXPECT_EQ (lu->getChildByName ("PARAM")->getStringAttribute ("value"), bizarre);
    EXPECT_EQ (lu->getChildByName ("NOTE")->getAllSubText(), bizarre);
}

TEST (LectureXml, FormesAcceptees)
{
    struct Cas
    {
        std::string texte;
        const char* valeur; // the "value" of the first PARAM
    };
    // The CDATA case carries a processing instruction and an unknown entity that are refused
    // elsewhere but are plain text there. The last case cuts 16 characters ("<CORVELLE><PARAM")
    // from the front of attributs (15) and 13 ("/></CORVELLE>") from its end; the 15 attributes
    // left plus "value" make 16, the most accepted, since 17 are refused below.
    const Cas cas[] = {
        {"<CORVELLE><PARAM id='x' value='1'/></CORVELLE>", "1"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><CORVELLE >\n  <PARAM id = \"x\" value=\"2\" />\n</CORVELLE >\n", "2"},
        {"<CORVELLE><PARAM id=\"x\" value=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"/></CORVELLE>", "&<>\"'AB"},
        {"<CORVELLE><![CDATA[<?p?>&a;]]><PARAM id=\"x\" value=\"3\"/></CORVELLE>", "3"},
        {"<CORVELLE><PARAM value=\"5\"" + attributs (15).substr (16, attributs (15).size() - 16 - 13) + "/></CORVELLE>", "5"},
    };
    for (const auto& c : cas)
    {
        juce::String raison;
        const auto lu = xml::lire (c.texte, &raison);
        ASSERT_NE (lu, nullptr) << c.texte << ": " << raison;
        EXPECT_EQ (lu->getChildByName ("PARAM")->getStringAttribute ("value"), juce::String::fromUTF8 (c.valeur)) << c.texte;
    }
    // These two sit exactly on the bounds for depth and element count; one more of either is
    // refused in the next test.
    EXPECT_NE (xml::lire (imbrique (7)), nullptr); // root + 7 levels = 8
    EXPECT_NE (xml::lire ("<CORVELLE>" + repete ("<P/>", 999) + "</CORVELLE>"), nullptr);
}

TEST (LectureXml, RefusAvantToutAnalyseurRecursif)
{
    struct Cas
    {
        std::string texte;
        // A fragment the refusal message must contain, so rewording a message in the reader can
        // fail this test.
        const char* raison;
    };
    // Bounds are tried one step past the limit. imbrique (40000) also exceeds the element count,
    // but must be reported as nested because the ninth level comes before the 1001st element. The
    // NUL case gives its length, 10 + 1 + 11 = 22, since a plain literal would stop at the zero
    // byte.
    const Cas cas[] = {
        {"<!DOCTYPE CORVELLE [<!ENTITY a \"&&a;\">]><CORVELLE>&a;</CORVELLE>", "document type"},
        {"<?xml version=\"1.0\"?><!DOCTYPE CORVELLE SYSTEM \"file:///etc/passwd\"><CORVELLE/>", "document type"},
        {"<CORVELLE><!DOCTYPE x><PARAM/></CORVELLE>", "document type"},
        {"<CORVELLE><PARAM id=\"x\" value=\"&xxe;\"/></CORVELLE>", "entity"},
        {"<CORVELLE>&lol9;</CORVELLE>", "entity"},
        {"<CORVELLE>a & b</CORVELLE>", "entity"},
        {"<CORVELLE><?p?>t</CORVELLE>", "processing instruction"},
        {"<?xml version=\"1.0\"?><?xml-stylesheet href=\"x\"?><CORVELLE/>", "processing instruction"},
        {"<?p?><CORVELLE/>", "processing instruction"},
        {"<CORVELLE/><?p?>", "processing instruction"},
        {imbrique (8), "nested"},
        {imbrique (40000), "nested"},
        {"<CORVELLE>" + repete ("<P/>", 1000) + "</CORVELLE>", "too many elements"},
        {attributs (17), "too many attributes"},
        {"<CORVELLE a=\"1\" a=\"2\"/>", "repeated"},
        {"<CORVELLE>" + std::string (1u << 20, ' ') + "</CORVELLE>", "too large"},
        {"<CORVELLE><PARAM></CORVELLE>", "mismatched"},
        {"<CORVELLE><PARAM>", "unclosed"},
        {"<CORVELLE/><AUTRE/>", "after the root"},
        {"<CORVELLE/>texte", "after the root"},
        {"texte<CORVELLE/>", "before the root"},
        {"", "no root"},
        {"<CORVELLE a=\"<\"/>", "'<'"},
        {"<CORVELLE a=1/>", "malformed attribute"},
        {"<CORVELLE a=\"1\"", "unterminated"},
        {"<CORVELLE>&#0;</CORVELLE>", "outside Unicode"},
        {"<CORVELLE>&#x110000;</CORVELLE>", "outside Unicode"},
        {"<CORVELLE>&#xD800;</CORVELLE>", "outside Unicode"},
        {"<CORVELLE>&#12a;</CORVELLE>", "malformed character"},
        {"<CORVELLE><!-- </CORVELLE>", "comment"},
        {"<CORVELLE>\xC3</CORVELLE>", "UTF-8"},
        {"<CORVELLE a=\"\xED\xA0\x80\"/>", "UTF-8"},        // a UTF-16 surrogate, which no writer can write back
        {"<CORVELLE>\xC0\x80</CORVELLE>", "UTF-8"},         // an overlong NUL
        {"<CORVELLE>\xF4\x90\x80\x80</CORVELLE>", "UTF-8"}, // above U+10FFFF
        {"<CORVELLE>\xE2\x88</CORVELLE>", "UTF-8"},         // cut short
        {std::string ("<CORVELLE>\0</CORVELLE>", 22), "UTF-8"},
        {"<1CORVELLE/>", "name"},
    };
    for (const auto& c : cas)
    {
        juce::String raison;
        EXPECT_EQ (xml::lire (c.texte, &raison), nullptr) << c.texte.substr (0, 80);
        // A null result alone could come from another rule than the one the case aims at, so the
        // reason is checked too.
        EXPECT_TRUE (raison.contains (c.raison)) << c.texte.substr (0, 80) << ": " << raison;
    }
}

// The hostile states that used to crash or freeze the host, through the
// processor: each is refused and every parameter keeps its value; a good
// state still loads afterwards.
TEST (EtatSauve, EtatsHostilesRefusesSansRienChanger)
{
    auto p = processeurPret();
    // Values away from the defaults, so that a refusal that reset the parameters would be noticed.
    regler (*p, "threshold", -21.5f);
    regler (*p, "ratio", 2.0f);
    regler (*p, "mix", 37.0f);
    const auto avant = valeursDe (*p);
    juce::MemoryBlock bon;
    p->getStateInformation (bon);

    // Both values differ from those set above, so a state applied in part before its refusal would
    // show.
    const std::string params = "<PARAM id=\"threshold\" value=\"0\"/><PARAM id=\"mix\" value=\"5\"/>";
    const std::string hostiles[] = {
        "<!DOCTYPE CORVELLE [<!ENTITY a \"&&a;\">]><CORVELLE>&a;</CORVELLE>",
        "<!DOCTYPE CORVELLE [<!ENTITY a \"x\">]><CORVELLE>" + params + "&a;</CORVELLE>",
        "<!DOCTYPE CORVELLE [<!ENTITY b SYSTEM \"/dev/zero\">]><CORVELLE>&b;" + params + "</CORVELLE>",
        imbrique (40000),
        imbrique (25000),
        "<CORVELLE>" + params + repete ("<P/>", 2000) + "</CORVELLE>",
        "<CORVELLE><?p?>t" + params + "</CORVELLE>",
        "<CORVELLE>" + params + std::string ((1u << 20) + 1, ' ') + "</CORVELLE>",
        "<CORVELLE><PARAM id=\"threshold\" value=\"&big;\"/></CORVELLE>",
    };
    for (const auto& h : hostiles)
    {
        const auto m = blocDe (h);
        p->setStateInformation (m.getData(), (int)m.getSize());
        EXPECT_EQ (valeursDe (*p), avant) << h.substr (0, 80);
    }

    // A new instance, so the values can only come from the block and not from what p already held.
    auto autre = processeurPret();
    autre->setStateInformation (bon.getData(), (int)bon.getSize());
    EXPECT_EQ (valeursDe (*autre), avant);
}

// An unknown child, with a value that needs every escape, survives a restore
// and is written back unchanged.
TEST (EtatSauve, EnfantInconnuRelitEtReecrit)
{
    const auto valeur = juce::String::fromUTF8 ("<a & \"b\" 'c' \xc3\xa9>");
    juce::XmlElement racine ("CORVELLE");
    auto* inconnu = racine.createNewChildElement ("PARAM");
    inconnu->setAttribute ("id", "futur");
    inconnu->setAttribute ("value", valeur);
    // A known parameter beside the unknown one shows that the restore took effect.
    auto* seuil = racine.createNewChildElement ("PARAM");
    seuil->setAttribute ("id", "threshold");
    seuil->setAttribute ("value", -4.5);
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (racine, m);

    auto p = processeurPret();
    p->setStateInformation (m.getData(), (int)m.getSize());
    // -4.5 is exact in binary, so no tolerance is needed.
    EXPECT_EQ (p->valeurs[0]->load(), -4.5f);
    juce::MemoryBlock encore;
    p->getStateInformation (encore);
    const auto relu = corvelle::etat::lireBloc (encore.getData(), encore.getSize());
    ASSERT_NE (relu, nullptr);
    auto* futur = relu->getChildByAttribute ("id", "futur");
    ASSERT_NE (futur, nullptr);
    EXPECT_EQ (futur->getStringAttribute ("value"), valeur);
}
