// Texts from peers made safe for a terminal.

#include "Moniteur.h"

namespace corvelle::moniteur
{
bool caractereDeControle (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 // C0, DEL, C1, separators
           || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)   // embeddings, overrides, isolates
           || c == 0x200e || c == 0x200f || c == 0x061c;                     // the direction marks
}

juce::String propre (const juce::String& texte, int largeur)
{
    juce::String r;
    int n = 0;
    for (auto p = texte.getCharPointer(); ! p.isEmpty() && n < largeur;)
    {
        auto c = p.getAndAdvance();
        if (caractereDeControle (c))
            continue;
        if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            c = 0xfffd; // no text of a peer reaches us so, but no output of ours carries one
        r << juce::String::charToString (c);
        ++n;
    }
    return r;
}
} // namespace corvelle::moniteur
