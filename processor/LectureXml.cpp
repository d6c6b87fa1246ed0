/*
 * Turns a bounded XML text into a tree of JUCE elements with one loop and an explicit stack of
 * open elements. document checks size and encoding first, skips the optional byte-order mark and
 * declaration, then picks a method by what stands at the cursor until the root closes. The parsing
 * methods share that cursor and leave it just past what they consumed. The first refusal stores
 * its phrase and travels up as false, so a half-built tree is destroyed and the caller gets
 * nullptr. Character data is gathered apart and becomes a node only when a tag starts or ends.
 */
#include "LectureXml.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvelle::xml
{
namespace
{
    bool blanc (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // Names are held to ASCII: a byte of 0x80 or more ends or refuses one. balise relies on this
    // when it builds names with the plain char constructor of juce::String, which expects ASCII.
    bool debutNom (char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    }

    bool suiteNom (char c) noexcept
    {
        return debutNom (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // Well-formed UTF-8 only: no NUL, no overlong form, no UTF-16 surrogate
    // (ED A0..BF ..), nothing above U+10FFFF. JUCE's own check lets surrogates
    // through, and its writer turns them into character references that no
    // reader accepts: a state read here must be one the plug-in can write back.
    bool utf8Strict (std::string_view t) noexcept
    {
        const auto* o = reinterpret_cast<const unsigned char*> (t.data());
        const std::size_t n = t.size();
        for (std::size_t i = 0; i < n;)
        {
            const unsigned c = o[i];
            if (c == 0)
                return false;
            if (c < 0x80)
            {
                ++i;
                continue;
            }
            std::size_t suite = 0;
            unsigned bas = 0x80, haut = 0xBF; // bounds of the second byte
            // C0 and C1 are left out because they could only give overlong forms of values below
            // 0x80. 80 to BF cannot lead a sequence, and F5 and up would go past U+10FFFF.
            if (c >= 0xC2 && c <= 0xDF)
                suite = 1;
            else if (c >= 0xE0 && c <= 0xEF)
            {
                suite = 2;
                // The lead byte narrows the range of the second one. E0 9F BF would be U+07FF
                // written in three bytes instead of two, so after E0 the second byte starts at A0.
                if (c == 0xE0)
                    bas = 0xA0;
                else if (c == 0xED)
                    haut = 0x9F;
            }
            else if (c >= 0xF0 && c <= 0xF4)
            {
                suite = 3;
                if (c == 0xF0)
                    bas = 0x90;
                else if (c == 0xF4)
                    haut = 0x8F;
            }
            else
                return false;
            // n - i counts the bytes left, the lead included, so it must be greater than suite. E2
            // 82 at the very end leaves 2 for a suite of 2 and is refused before o[i + 2] is read.
            if (n - i <= suite)
                return false;
            if (o[i + 1] < bas || o[i + 1] > haut)
                return false;
            for (std::size_t k = 2; k <= suite; ++k)
                if ((o[i + k] & 0xC0) != 0x80)
                    return false;
            i += suite + 1;
        }
        return true;
    }

    // The text seen as a cursor. Every method stays within the text.
    class Lecteur
    {
    public:
        Lecteur (std::string_view t, const Limites& l)
            : texte (t)
            , limites (l)
        {
        }

        std::unique_ptr<juce::XmlElement> document();

        juce::String raison;

    private:
        bool fin() const noexcept { return pos >= texte.size(); }
        // pos may equal texte.size() but must never pass it: substr would throw, and in a noexcept
        // method that ends the program. Near the end the slice is shorter than s and simply
        // compares unequal.
        bool devant (std::string_view s) const noexcept { return texte.substr (pos, s.size()) == s; }
        void sauterBlancs() noexcept
        {
            while (! fin() && blanc (texte[pos]))
                ++pos;
        }
        // Returns false so that a caller can record the reason and leave in one statement. The
        // phrase already stored is kept, so the reason nearest the cause is the one reported.
        bool refuser (const char* pourquoi)
        {
            if (raison.isEmpty())
                raison = pourquoi;
            return false;
        }

        bool prologue();
        bool commentaire();
        bool nom (std::string_view& n);
        bool reference (std::string& sortie);
        bool valeurAttribut (std::string& valeur);
        bool texteBrut (std::string& sortie);
        bool balise (std::vector<juce::XmlElement*>& pile, std::vector<std::string_view>& noms,
                     std::unique_ptr<juce::XmlElement>& racine);
        bool fermeture (std::vector<juce::XmlElement*>& pile, std::vector<std::string_view>& noms);

        // Text goes into the element's last text node while no element starts
        // or ends in between (a comment or CDATA section does not split it). The
        // pieces of a run are gathered in one byte string and become a text node
        // once, when the run ends: appending to a node's text would copy and
        // rescan the whole run at each piece.
        void ajouterTexte (std::string_view t)
        {
            // Blank text is dropped only while no run is open. In <a>x<!-- c --> <!-- c -->y</a>
            // the lone space arrives after "x" has opened the run, so it is kept and the node
            // reads "x y".
            if (! texteOuvert && juce::String::fromUTF8 (t.data(), (int)t.size()).trim().isEmpty())
                return; // blank text between elements is layout, as JUCE's own reader treats it
            texteOuvert = true;
            texteEnCours.append (t);
        }

        void fermerTexte (std::vector<juce::XmlElement*>& pile)
        {
            // Must run before the stack changes, since the text belongs to the element now on top.
            // Running it before the next child is added also keeps text and elements in document
            // order.
            if (texteOuvert && ! pile.empty())
                pile.back()->addChildElement (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (texteEnCours.data(), (int)texteEnCours.size())));
            texteOuvert = false;
            texteEnCours.clear();
        }

        // A view on the caller's buffer, as are the names in noms, so that buffer must outlive the
        // parse.
        std::string_view texte;
        const Limites& limites;
        std::size_t pos = 0;
        // Counts the elements of the whole document and is not lowered when one closes; the depth
        // is taken from the stack instead.
        int nbElements = 0;
        bool texteOuvert = false;
        std::string texteEnCours;
    };

    bool Lecteur::commentaire()
    {
        // The opener is skipped before the search so that its own dashes cannot close it: "<!-->"
        // is unterminated, not an empty comment.
        pos += 4; // "<!--"
        const auto finCommentaire = texte.find ("-->", pos);
        if (finCommentaire == std::string_view::npos)
            return refuser ("an unterminated comment");
        pos = finCommentaire + 3;
        return true;
    }

    // Markup allowed before and after the root: blanks and comments. A document
    // type declaration and processing instructions are refused here.
    bool Lecteur::prologue()
    {
        for (;;)
        {
            sauterBlancs();
            // Tested before "<!", which every comment also starts with and which is refused below.
            if (devant ("<!--"))
            {
                if (! commentaire())
                    return false;
                continue;
            }
            if (devant ("<!"))
                return refuser ("a document type declaration");
            if (devant ("<?"))
                return refuser ("a processing instruction");
            // True means only that there is nothing more to skip. The caller still has to look at
            // what stands at the cursor, which may be the end of the text.
            return true;
        }
    }

    bool Lecteur::nom (std::string_view& n)
    {
        const auto debut = pos;
        if (fin() || ! debutNom (texte[pos]))
            return refuser ("a malformed name");
        while (! fin() && suiteNom (texte[pos]))
            ++pos;
        n = texte.substr (debut, pos - debut);
        return true;
    }

    // After '&': one of the five predefined entities or a character reference.
    void ajouterUtf8 (std::string& sortie, std::uint32_t code)
    {
        // Every byte after the first carries six bits: 0x20AC falls in the three-byte case and
        // gives E2 82 AC. The caller has already excluded zero, surrogates and values above
        // 0x10FFFF.
        if (code < 0x80)
            sortie += (char)code;
        else if (code < 0x800)
        {
            sortie += (char)(0xC0 | (code >> 6));
            sortie += (char)(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            sortie += (char)(0xE0 | (code >> 12));
            sortie += (char)(0x80 | ((code >> 6) & 0x3F));
            sortie += (char)(0x80 | (code & 0x3F));
        }
        else
        {
            sortie += (char)(0xF0 | (code >> 18));
            sortie += (char)(0x80 | ((code >> 12) & 0x3F));
            sortie += (char)(0x80 | ((code >> 6) & 0x3F));
            sortie += (char)(0x80 | (code & 0x3F));
        }
    }

    // Called with the cursor on '&', and leaves it after the ';'. The replacement goes to sortie
    // and is not scanned again, so "&amp;lt;" gives the four characters "&lt;" and not "<".
    bool Lecteur::reference (std::string& sortie)
    {
        ++pos;
        const auto pointVirgule = texte.find (';', pos);
        // Ten characters leave room for the longest form accepted below, "#x" and seven digits,
        // which takes nine.
        if (pointVirgule == std::string_view::npos || pointVirgule - pos > 10)
            return refuser ("an entity reference");
        const auto r = texte.substr (pos, pointVirgule - pos);
        pos = pointVirgule + 1;
        if (r == "amp")
            sortie += '&';
        else if (r == "lt")
            sortie += '<';
        else if (r == "gt")
            sortie += '>';
        else if (r == "quot")
            sortie += '"';
        else if (r == "apos")
            sortie += '\'';
        else if (r.size() >= 2 && r[0] == '#')
        {
            // Only a lowercase x marks hexadecimal. "&#X41;" is taken as decimal and refused at
            // the 'X', which is no digit.
            const bool hexa = r[1] == 'x';
            const auto chiffres = r.substr (hexa ? 2 : 1);
            // Seven digits keep code well inside 32 bits: the largest hexadecimal value is
            // 0xFFFFFFF. Without this bound the product below could wrap round to a value that
            // passes the range check. Leading zeros count too.
            if (chiffres.empty() || chiffres.size() > 7)
                return refuser ("a malformed character reference");
            std::uint32_t code = 0;
            for (const char c : chiffres)
            {
                int v = -1;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hexa && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hexa && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                if (v < 0)
                    return refuser ("a malformed character reference");
                code = code * (hexa ? 16u : 10u) + (std::uint32_t)v;
            }
            // These are the values utf8Strict refuses in the raw text; without this test a
            // reference could bring them back in.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return refuser ("a character reference outside Unicode");
            ajouterUtf8 (sortie, code);
        }
        else
            return refuser ("an entity reference other than the five predefined ones");
        return true;
    }

    bool Lecteur::valeurAttribut (std::string& valeur)
    {
        // balise has checked that a quote stands here. It is remembered because the other kind of
        // quote is ordinary text inside the value, as in "it's".
        const char guillemet = texte[pos++];
        // debut marks the start of the plain run not yet copied. For "x&lt;y", x is appended at
        // the '&', reference adds '<', debut moves to y, and the closing quote appends y, giving
        // x<y.
        auto debut = pos;
        for (;;)
        {
            if (fin())
                return refuser ("an unterminated attribute value");
            const char c = texte[pos];
            if (c == guillemet || c == '&')
            {
                valeur.append (texte.substr (debut, pos - debut));
                if (c == guillemet)
                {
                    ++pos;
                    return true;
                }
                if (! reference (valeur))
                    return false;
                debut = pos;
            }
            else if (c == '<')
                return refuser ("a '<' inside an attribute value");
            else
                ++pos;
        }
    }

    // Character data up to the next '<', with its references replaced.
    bool Lecteur::texteBrut (std::string& sortie)
    {
        auto debut = pos;
        // Reaching the end of the text is not an error here: document sees on its next turn that
        // an element is still open and refuses.
        while (! fin() && texte[pos] != '<')
        {
            if (texte[pos] != '&')
            {
                ++pos;
                continue;
            }
            sortie.append (texte.substr (debut, pos - debut));
            if (! reference (sortie))
                return false;
            debut = pos;
        }
        sortie.append (texte.substr (debut, pos - debut));
        return true;
    }

    // A start tag, at '<'. An element that is not empty goes on the stack.
    bool Lecteur::balise (std::vector<juce::XmlElement*>& pile, std::vector<std::string_view>& noms,
                          std::unique_ptr<juce::XmlElement>& racine)
    {
        fermerTexte (pile);
        ++pos;
        std::string_view etiquette;
        if (! nom (etiquette))
            return false;
        if (++nbElements > limites.elements)
            return refuser ("too many elements");
        // The stack holds the open ancestors, so the new element's depth is one more. With a limit
        // of 8, an element inside eight open ones is refused, even if it is empty.
        if ((int)pile.size() + 1 > limites.profondeur)
            return refuser ("elements nested too deeply");

        auto element = std::make_unique<juce::XmlElement> (juce::String (etiquette.data(), etiquette.size()));
        int nbAttributs = 0;
        for (;;)
        {
            // Remembered to see whether any blank came before the next attribute. In <a
            // x="1"y="2"> the cursor has not moved when y is reached, and the tag is refused.
            const auto avant = pos;
            sauterBlancs();
            if (fin())
                return refuser ("an unterminated tag");
            if (devant ("/>") || texte[pos] == '>')
                break;
            if (pos == avant)
                return refuser ("a malformed tag");
            std::string_view n;
            if (! nom (n))
                return false;
            sauterBlancs();
            if (fin() || texte[pos] != '=')
                return refuser ("a malformed attribute");
            ++pos;
            sauterBlancs();
            if (fin() || (texte[pos] != '"' && texte[pos] != '\''))
                return refuser ("a malformed attribute");
            // Checked before the lookup below, which walks the attributes already set, so the cost
            // of finding repeats stays bounded for each element.
            if (++nbAttributs > limites.attributs)
                return refuser ("too many attributes on one element");
            const juce::String cle (n.data(), n.size());
            if (element->hasAttribute (cle))
                return refuser ("a repeated attribute");
            std::string valeur;
            if (! valeurAttribut (valeur))
                return false;
            element->setAttribute (cle, juce::String::fromUTF8 (valeur.data(), (int)valeur.size()));
        }

        const bool vide = texte[pos] == '/';
        pos += vide ? 2 : 1;
        // Taken before ownership moves. The tree under racine owns every element, and pile only
        // borrows pointers to those still open.
        auto* brut = element.get();
        // The stack is empty only for the root, because document stops calling balise once it has
        // emptied. An empty root such as <a/> is never pushed, so the main loop does not run at
        // all.
        if (pile.empty())
            racine = std::move (element);
        else
            pile.back()->addChildElement (element.release());
        if (! vide)
        {
            pile.push_back (brut);
            noms.push_back (etiquette);
        }
        return true;
    }

    // An end tag, at "</": it must close the innermost open element.
    bool Lecteur::fermeture (std::vector<juce::XmlElement*>& pile, std::vector<std::string_view>& noms)
    {
        // Done before the pop, so that the last text goes into the element being closed and not
        // into its parent.
        fermerTexte (pile);
        pos += 2;
        std::string_view n;
        if (! nom (n))
            return false;
        sauterBlancs();
        if (fin() || texte[pos] != '>')
            return refuser ("a malformed end tag");
        ++pos;
        // The empty test comes first because back() on an empty vector is undefined. pile and noms
        // are pushed and popped together, so testing one covers both.
        if (pile.empty() || noms.back() != n)
            return refuser ("mismatched tags");
        pile.pop_back();
        noms.pop_back();
        return true;
    }

    std::unique_ptr<juce::XmlElement> Lecteur::document()
    {
        if (texte.size() > limites.octets)
        {
            refuser ("a document too large");
            return nullptr;
        }
        // After this the text has no NUL and no broken sequence. Later cuts fall next to ASCII
        // characters such as '<', '&' or a quote, so each piece given to fromUTF8 is well formed
        // too.
        if (! utf8Strict (texte))
        {
            refuser ("text that is not UTF-8");
            return nullptr;
        }
        if (devant ("\xEF\xBB\xBF"))
            pos += 3;
        sauterBlancs();
        // The character after "<?xml" is checked because <?xml-stylesheet ...?> is another
        // instruction, which prologue then refuses.
        if (devant ("<?xml") && texte.size() > pos + 5 && (blanc (texte[pos + 5]) || texte[pos + 5] == '?'))
        {
            const auto finEntete = texte.find ("?>", pos);
            // A '<' before the "?>" means that the declaration was never closed and the end found
            // belongs to something later. The search starts at 1 to step over the declaration's
            // own '<'.
            if (finEntete == std::string_view::npos ||
                texte.substr (pos, finEntete - pos).find ('<', 1) != std::string_view::npos)
            {
                refuser ("a malformed declaration");
                return nullptr;
            }
            // The declaration is skipped without being interpreted: the bytes are read as UTF-8
            // whatever encoding it names.
            pos = finEntete + 2;
        }
        if (! prologue())
            return nullptr;
        if (fin() || texte[pos] != '<')
        {
            refuser (fin() ? "no root element" : "text before the root element");
            return nullptr;
        }

        std::unique_ptr<juce::XmlElement> racine;
        std::vector<juce::XmlElement*> pile;
        std::vector<std::string_view> noms;
        if (! balise (pile, noms, racine))
            return nullptr;

        // Each turn either moves the cursor forward or refuses, so the loop ends. It stops when
        // the root's end tag empties the stack.
        while (! pile.empty())
        {
            if (fin())
            {
                refuser ("an unclosed element");
                return nullptr;
            }
            bool bon = true;
            // The order matters: comments and CDATA sections also begin with "<!", and any tag
            // begins with '<', so the longer openings are tested first.
            if (devant ("</"))
                bon = fermeture (pile, noms);
            else if (devant ("<!--"))
                bon = commentaire();
            else if (devant ("<![CDATA["))
            {
                pos += 9;
                const auto finCdata = texte.find ("]]>", pos);
                if (finCdata == std::string_view::npos)
                    bon = refuser ("an unterminated CDATA section");
                else
                {
                    // Passed on as it stands, without reference: "&amp;" in a CDATA section stays
                    // five characters.
                    ajouterTexte (texte.substr (pos, finCdata - pos));
                    pos = finCdata + 3;
                }
            }
            else if (devant ("<!"))
                bon = refuser ("a document type declaration");
            else if (devant ("<?"))
                bon = refuser ("a processing instruction");
            else if (texte[pos] == '<')
                bon = balise (pile, noms, racine);
            else
            {
                std::string t;
                bon = texteBrut (t);
                if (bon)
                    ajouterTexte (t);
            }
            if (! bon)
                return nullptr;
        }

        if (! prologue())
            return nullptr;
        if (! fin())
        {
            refuser ("content after the root element");
            return nullptr;
        }
        return racine;
    }
} // namespace

std::unique_ptr<juce::XmlElement> lire (std::string_view texte, juce::String* raison, Limites limites)
{
    Lecteur l (texte, limites);
    auto racine = l.document();
    // Written on success too, so a phrase left from an earlier call does not remain in the
    // caller's string.
    if (raison != nullptr)
        *raison = racine != nullptr ? juce::String() : l.raison;
    return racine;
}
} // namespace corvelle::xml
