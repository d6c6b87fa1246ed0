// The time a restore takes to refuse a hostile state, against a good one: the
// bounded reader must answer within milliseconds whatever the block holds.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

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

std::string repete (const std::string& motif, int n)
{
    std::string s;
    s.reserve (motif.size() * (size_t)n);
    for (int i = 0; i < n; ++i)
        s += motif;
    return s;
}

juce::MemoryBlock cas (int i)
{
    const std::string params = "<PARAM id=\"threshold\" value=\"-3\"/>";
    switch (i)
    {
        case 0: // what the plug-in writes
        {
            juce::ScopedJuceInitialiser_GUI juce;
            CorvelleProcessor p;
            juce::MemoryBlock m;
            p.getStateInformation (m);
            return m;
        }
        case 1:
            return blocDe ("<!DOCTYPE CORVELLE [<!ENTITY a \"&&a;\">]><CORVELLE>&a;</CORVELLE>");
        case 2:
            return blocDe ("<CORVELLE>" + repete ("<a>", 40000) + repete ("</a>", 40000) + "</CORVELLE>");
        case 3: // the largest text read, refused at its very end
            return blocDe ("<CORVELLE>" + params + std::string ((1u << 20) - 40, ' ') + "<?p?></CORVELLE>");
        case 4: // as many elements as allowed, then one more
            return blocDe ("<CORVELLE>" + repete ("<PARAM id=\"x\" value=\"1\"/>", 1000) + "</CORVELLE>");
        case 5:
            return blocDe ("<CORVELLE>" + repete ("<a>", 8) + "&#x41;&amp;" + repete ("</a>", 8) + "</CORVELLE>");
        // 1 MiB of the shapes whose reading once grew with the square of the size.
        case 6:
            return blocDe ("<CORVELLE>" + params + repete ("&lt;", 262000) + "</CORVELLE>");
        case 7:
            return blocDe ("<CORVELLE>" + params + repete ("q<![CDATA[r]]>", 74800) + "</CORVELLE>");
        case 8:
            return blocDe ("<CORVELLE>" + params + "<N a=\"" + repete ("&#x42;", 174700) + "\"/></CORVELLE>");
        case 9:
            return blocDe ("<CORVELLE>" + params + repete ("&amp;", 209700) + "</CORVELLE>");
        case 10:
            return blocDe ("<CORVELLE>" + params + repete ("a<!---->", 131000) + "</CORVELLE>");
        default: // loaded, then dropped to the seven values: written back it would pass 1 MiB
            return blocDe ("<CORVELLE>" + params + "<N a=\"" + repete ("\xC3\xA8", 520000) + "\"/></CORVELLE>");
    }
}
} // namespace

static void RestaurerEtat (benchmark::State& etat)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleProcessor p;
    const auto bloc = cas ((int)etat.range (0));
    for (auto _ : etat)
        p.setStateInformation (bloc.getData(), (int)bloc.getSize());
    static const char* const noms[] = {
        "good",       "entity loop",        "40000 levels",           "1 MiB + PI",  "1001 elements",  "9 levels",
        "1 MiB &lt;", "1 MiB CDATA pieces", "1 MiB &#x42; attribute", "1 MiB &amp;", "1 MiB a<!---->", "1 MiB e-grave attribute"};
    etat.SetLabel (noms[etat.range (0)]);
}
BENCHMARK (RestaurerEtat)->DenseRange (0, 11)->Unit (benchmark::kMicrosecond);
