// What the monitor knows of its terminal: the width of a character, texts cut
// to a number of columns, and whether the locale is UTF-8.

#include "Moniteur.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace corvelle::moniteur
{
int colonnesDe (juce::juce_wchar c)
{
    // Combining marks and zero-width characters take no column.
    if ((c >= 0x0300 && c <= 0x036f) || (c >= 0x200b && c <= 0x200f) || c == 0xfeff || (c >= 0xfe00 && c <= 0xfe0f))
        return 0;
    // East Asian wide and full-width forms, and the emoji blocks, take two.
    if ((c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
        (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
        (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff) || (c >= 0x20000 && c <= 0x3fffd))
        return 2;
    return 1;
}

juce::String cellule (const juce::String& texte, int largeur, bool unicode, bool remplir)
{
    juce::String r;
    int pris = 0;
    for (auto p = texte.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (caractereDeControle (c))
            continue;
        if (! unicode && c > 0x7e)
            c = '?';
        const int n = unicode ? colonnesDe (c) : 1;
        if (n == 0)
            continue;
        if (pris + n > largeur)
            break;
        r << juce::String::charToString (c);
        pris += n;
    }
    return remplir ? r + juce::String::repeatedString (" ", largeur - pris) : r;
}

juce::String couper (const juce::String& texte, int largeur, bool unicode)
{
    juce::StringArray lignes;
    lignes.addLines (texte);
    for (auto& l : lignes)
        l = cellule (l, largeur - 1, unicode, false).trimEnd();
    return lignes.joinIntoString ("\n");
}

bool localeUtf8()
{
    if (std::setlocale (LC_CTYPE, "") == nullptr)
        return false;
    const char* jeu = ::nl_langinfo (CODESET);
    return jeu != nullptr && (std::strcmp (jeu, "UTF-8") == 0 || std::strcmp (jeu, "utf8") == 0);
}
} // namespace corvelle::moniteur
