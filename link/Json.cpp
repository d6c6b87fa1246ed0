#include "Json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace tormise::reseau
{
namespace
{
    // The names of every property of the link's messages, in both directions.
    constexpr std::array<std::string_view, 16> NOMS_PROTOCOLE = {
        "type", "id",     "plugin", "role",  "version", "piste",     "logiciel", "parametres",
        "nom",  "valeur", "brut",   "texte", "pas",     "reduction", "entree",   "parametre"};

    // Their identifiers, made once from the program's own text.
    const juce::Identifier* identifiantDuProtocole (const char* cle, std::size_t taille)
    {
        static const auto identifiants = []
        {
            std::array<juce::Identifier, NOMS_PROTOCOLE.size()> t;
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = juce::Identifier (juce::String (NOMS_PROTOCOLE[i].data(), NOMS_PROTOCOLE[i].size()));
            return t;
        }();
        const std::string_view nom (cle, taille);
        for (std::size_t i = 0; i < NOMS_PROTOCOLE.size(); ++i)
            if (NOMS_PROTOCOLE[i] == nom)
                return &identifiants[i];
        return nullptr;
    }

    //==========================================================================
    // Writing.

    // The writer's output with a space after each separator outside strings,
    // as the link has always written its messages. The output is ASCII and
    // every quote inside a string is escaped, so a quote that is not escaped
    // opens or closes a string.
    struct FluxEspace
    {
        using Ch = char;
        std::string texte;
        bool dansChaine = false;
        bool echappe = false;

        void Put (char c)
        {
            texte.push_back (c);
            if (dansChaine)
            {
                if (echappe)
                    echappe = false;
                else if (c == '\\')
                    echappe = true;
                else if (c == '"')
                    dansChaine = false;
            }
            else if (c == '"')
                dansChaine = true;
            else if (c == ',' || c == ':')
                texte.push_back (' ');
        }
        void Flush() {}
    };

    // Found by argument-dependent lookup: RapidJSON 1.1's ASCII encoder calls
    // them before its generic ones are declared.
    void PutUnsafe (FluxEspace& flux, char c)
    {
        flux.Put (c);
    }
    void PutReserve (FluxEspace&, std::size_t) {}

    using Ecrivain = rapidjson::Writer<FluxEspace, rapidjson::UTF8<>, rapidjson::ASCII<>>;

    // Deeper values than this are the program's own mistake: written as null.
    constexpr int PROFONDEUR_ECRITURE_MAX = 64;

    void ecrireTexte (Ecrivain& e, const juce::String& s, bool cle)
    {
        const auto* brut = s.toRawUTF8();
        const auto octets = utf8Valide (brut, std::strlen (brut));
        if (cle)
            e.Key (octets.data(), (rapidjson::SizeType)octets.size());
        else
            e.String (octets.data(), (rapidjson::SizeType)octets.size());
    }

    void ecrire (Ecrivain& e, const juce::var& v, int profondeur)
    {
        if (profondeur > PROFONDEUR_ECRITURE_MAX)
            e.Null();
        else if (v.isString())
            ecrireTexte (e, v.toString(), false);
        else if (v.isBool())
            e.Bool ((bool)v);
        else if (v.isInt())
            e.Int ((int)v);
        else if (v.isInt64())
            e.Int64 ((juce::int64)v);
        else if (v.isDouble())
        {
            // The shortest text of the framework's own (-6.0, 1.5, 1.0e7),
            // as the link has always written numbers.
            const auto d = (double)v;
            if (! std::isfinite (d))
                e.Null();
            else
            {
                const auto t = v.toString();
                e.RawValue (t.toRawUTF8(), t.getNumBytesAsUTF8(), rapidjson::kNumberType);
            }
        }
        else if (const auto* tableau = v.getArray())
        {
            e.StartArray();
            for (const auto& element : *tableau)
                ecrire (e, element, profondeur + 1);
            e.EndArray();
        }
        else if (auto* objet = v.getDynamicObject())
        {
            e.StartObject();
            for (const auto& p : objet->getProperties())
            {
                ecrireTexte (e, p.name.toString(), true);
                ecrire (e, p.value, profondeur + 1);
            }
            e.EndObject();
        }
        else
            e.Null(); // void, undefined, methods and binary data have no JSON form
    }

    //==========================================================================
    // Reading.

    // Each escaped surrogate that is not half of a pair, rewritten as \uFFFD
    // (six characters for six): JSON allows them, Unicode text does not. The
    // text is copied into `copie` at the first one only; returns whether it was.
    bool remplacerSurrogatsIsoles (const char* t, std::size_t taille, std::string& copie)
    {
        auto hex = [&] (std::size_t i, unsigned& valeur)
        {
            if (i + 4 > taille)
                return false;
            valeur = 0;
            for (std::size_t k = i; k < i + 4; ++k)
            {
                const char c = t[k];
                const int chiffre = c >= '0' && c <= '9'   ? c - '0'
                                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                           : -1;
                if (chiffre < 0)
                    return false;
                valeur = valeur * 16 + (unsigned)chiffre;
            }
            return true;
        };
        auto remplacer = [&] (std::size_t i)
        {
            if (copie.empty())
                copie.assign (t, taille);
            std::memcpy (copie.data() + i, "FFFD", 4);
        };

        bool dansChaine = false;
        for (std::size_t i = 0; i < taille; ++i)
        {
            const char c = t[i];
            if (! dansChaine)
            {
                dansChaine = c == '"';
                continue;
            }
            if (c == '"')
            {
                dansChaine = false;
                continue;
            }
            if (c != '\\' || i + 1 >= taille)
                continue;
            ++i; // the escaped character
            unsigned u = 0;
            if (t[i] != 'u' || ! hex (i + 1, u))
                continue;
            if (u >= 0xDC00 && u <= 0xDFFF)
                remplacer (i + 1);
            else if (u >= 0xD800 && u <= 0xDBFF)
            {
                unsigned bas = 0;
                if (i + 6 < taille && t[i + 5] == '\\' && t[i + 6] == 'u' && hex (i + 7, bas) && bas >= 0xDC00 && bas <= 0xDFFF)
                    i += 6; // a whole pair: its low half is read past too
                else
                    remplacer (i + 1);
            }
            i += 4;
        }
        return ! copie.empty();
    }

    // A JSON number's text (at most JSON_NOMBRE_MAX characters) as a value: an
    // integer as an int when it fits one, else as a 64-bit integer, else as a
    // double; beyond a double's range (the reader refuses the largest
    // exponents already), an infinity or zero.
    juce::var nombre (const char* texte, std::size_t taille)
    {
        const auto* fin = texte + taille;
        if (std::find_if (texte, fin, [] (char c) { return c == '.' || c == 'e' || c == 'E'; }) == fin)
        {
            juce::int64 entier = 0;
            if (std::from_chars (texte, fin, entier).ec == std::errc())
            {
                if (entier >= std::numeric_limits<int>::min() && entier <= std::numeric_limits<int>::max())
                    return (int)entier;
                return entier;
            }
        }
        double d = 0.0;
        const auto r = std::from_chars (texte, fin, d);
        if (r.ec == std::errc::result_out_of_range)
        {
            const auto* e = std::find_if (texte, fin, [] (char c) { return c == 'e' || c == 'E'; });
            const bool petit = e != fin && e + 1 != fin && e[1] == '-';
            const bool negatif = texte[0] == '-';
            d = petit ? (negatif ? -0.0 : 0.0) : (negatif ? -HUGE_VAL : HUGE_VAL);
        }
        return d;
    }

    // Builds the value of a message from the reader's events, keeping only the
    // protocol's properties; stops the reader at the first bound passed.
    class Constructeur : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Constructeur>
    {
    public:
        bool Null()
        {
            return ajouter ([] { return juce::var(); });
        }
        bool Bool (bool b)
        {
            return ajouter ([b] { return juce::var (b); });
        }
        bool RawNumber (const char* texte, rapidjson::SizeType taille, bool)
        {
            if (taille > (rapidjson::SizeType)JSON_NOMBRE_MAX)
                return false;
            return ajouter ([&] { return nombre (texte, taille); });
        }
        bool String (const char* texte, rapidjson::SizeType taille, bool)
        {
            return ajouter ([&] { return juce::var (juce::String::fromUTF8 (texte, (int)taille)); });
        }
        bool Key (const char* texte, rapidjson::SizeType taille, bool)
        {
            if (ignores == 0)
                cle = identifiantDuProtocole (texte, taille); // null: the value is read past
            return true;
        }
        bool StartObject() { return ouvrir (false); }
        bool EndObject (rapidjson::SizeType) { return fermer(); }
        bool StartArray() { return ouvrir (true); }
        bool EndArray (rapidjson::SizeType) { return fermer(); }

        juce::var racine;

    private:
        // Counts a scalar and places it; `faire` makes it only when it is kept.
        template <typename Faire> bool ajouter (Faire&& faire)
        {
            if (++valeurs > JSON_VALEURS_MAX)
                return false;
            if (garde())
                placer (faire());
            return true;
        }

        // Whether the value about to come is kept: not inside a dropped one,
        // and not the value of a property outside the protocol.
        bool garde() const noexcept { return ignores == 0 && (pile.empty() || pile.back().valeur.isArray() || cle != nullptr); }

        void placer (juce::var v)
        {
            if (pile.empty())
                racine = std::move (v);
            else if (auto* tableau = pile.back().valeur.getArray())
                tableau->add (std::move (v));
            else
                pile.back().valeur.getDynamicObject()->setProperty (*cle, std::move (v));
            cle = nullptr;
        }

        bool ouvrir (bool tableau)
        {
            if (++valeurs > JSON_VALEURS_MAX || ++profondeur > JSON_PROFONDEUR_MAX)
                return false;
            if (! garde())
                ++ignores;
            else
            {
                pile.push_back ({tableau ? juce::var (juce::Array<juce::var>()) : juce::var (new juce::DynamicObject()), cle});
                cle = nullptr;
            }
            return true;
        }

        bool fermer()
        {
            --profondeur;
            if (ignores > 0)
            {
                --ignores;
                cle = nullptr;
                return true;
            }
            auto fait = std::move (pile.back());
            pile.pop_back();
            cle = fait.cle;
            placer (std::move (fait.valeur));
            return true;
        }

        // An open array or object that is kept, with its name in the object
        // that holds it.
        struct Ouvert
        {
            juce::var valeur;
            const juce::Identifier* cle;
        };
        std::vector<Ouvert> pile;
        const juce::Identifier* cle = nullptr; // of the value about to come, in an object
        int ignores = 0;                       // depth inside a value that is dropped
        int valeurs = 0;
        int profondeur = 0;
    };
} // namespace

std::string utf8Valide (const char* octets, std::size_t taille)
{
    static constexpr char REMPLACEMENT[] = "\xEF\xBF\xBD";
    const auto* o = reinterpret_cast<const unsigned char*> (octets);
    std::string r;
    r.reserve (taille);
    std::size_t i = 0;
    while (i < taille)
    {
        const unsigned char c = o[i];
        if (c < 0x80)
        {
            r.push_back ((char)c);
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte.
        int n = 0;
        unsigned char bas = 0x80, haut = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            n = 3;
            bas = c == 0xE0 ? 0xA0 : 0x80;  // no overlong form
            haut = c == 0xED ? 0x9F : 0xBF; // no surrogate
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            n = 4;
            bas = c == 0xF0 ? 0x90 : 0x80;
            haut = c == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
        }
        int lus = 1;
        bool valide = false;
        if (c == 0xED && i + 2 < taille && o[i + 1] >= 0xA0 && o[i + 1] <= 0xBF && o[i + 2] >= 0x80 && o[i + 2] <= 0xBF)
            lus = 3; // an encoded surrogate (as a juce::String holds one): one character, replaced
        else if (n > 0)
        {
            for (; lus < n && i + (std::size_t)lus < taille; ++lus)
            {
                const unsigned char suite = o[i + (std::size_t)lus];
                if (lus == 1 ? (suite < bas || suite > haut) : (suite < 0x80 || suite > 0xBF))
                    break;
            }
            valide = lus == n;
        }
        if (valide)
            r.append (octets + i, (std::size_t)n);
        else
            r.append (REMPLACEMENT, 3);
        i += (std::size_t)lus;
    }
    return r;
}

juce::String texteUtf8Valide (const std::string& octets)
{
    const auto v = utf8Valide (octets.data(), octets.size());
    return juce::String::fromUTF8 (v.data(), (int)v.size());
}

juce::String texteJson (const juce::var& valeur)
{
    FluxEspace flux;
    Ecrivain e (flux);
    ecrire (e, valeur, 0);
    return juce::String (flux.texte.data(), flux.texte.size());
}

bool jsonBorne (const char* texte, std::size_t taille) noexcept
{
    auto blanc = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto chiffre = [] (char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; };
    int profondeur = 0;
    int valeurs = 0;
    std::size_t i = 0;
    while (i < taille)
    {
        const char c = texte[i];
        if (c == '{' || c == '[')
        {
            if (++profondeur > JSON_PROFONDEUR_MAX || ++valeurs > JSON_VALEURS_MAX)
                return false;
            ++i;
        }
        else if (c == '}' || c == ']')
        {
            profondeur = profondeur > 0 ? profondeur - 1 : 0;
            ++i;
        }
        else if (c == '"' || c == '\'')
        {
            // A string in either quote (what a lenient reader would take); a
            // backslash escapes the next character.
            for (++i; i < taille && texte[i] != c; ++i)
                if (texte[i] == '\\')
                    ++i;
            ++i;
            auto j = i;
            while (j < taille && blanc (texte[j]))
                ++j;
            // A property name is not a value.
            if ((j >= taille || texte[j] != ':') && ++valeurs > JSON_VALEURS_MAX)
                return false;
        }
        else if (chiffre (c))
        {
            const auto debut = i;
            while (i < taille && chiffre (texte[i]))
                ++i;
            if (i - debut > (std::size_t)JSON_NOMBRE_MAX || ++valeurs > JSON_VALEURS_MAX)
                return false;
        }
        else
        {
            // true, false and null count once, at their first letter.
            if ((c == 't' || c == 'f' || c == 'n') && ++valeurs > JSON_VALEURS_MAX)
                return false;
            ++i;
            while (i < taille && texte[i] >= 'a' && texte[i] <= 'z')
                ++i;
        }
    }
    return true;
}

bool cleDuProtocole (const char* cle, std::size_t taille) noexcept
{
    const std::string_view nom (cle, taille);
    return std::find (NOMS_PROTOCOLE.begin(), NOMS_PROTOCOLE.end(), nom) != NOMS_PROTOCOLE.end();
}

juce::var lireJson (const char* texte, std::size_t taille)
{
    // A zero byte would end the reader's input early: no JSON text holds one.
    if (taille == 0 || std::memchr (texte, 0, taille) != nullptr || ! jsonBorne (texte, taille))
        return {};
    std::string copie;
    const auto* lu = remplacerSurrogatsIsoles (texte, taille, copie) ? copie.data() : texte;

    rapidjson::Reader lecteur;
    rapidjson::MemoryStream flux (lu, taille); // its end reads as a zero, where the reader stops
    Constructeur c;
    constexpr unsigned options =
        rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (lecteur.Parse<options> (flux, c).IsError())
        return {};
    return c.racine;
}

juce::var lireJson (const juce::MemoryBlock& charge)
{
    return lireJson (static_cast<const char*> (charge.getData()), charge.getSize());
}
} // namespace tormise::reseau
