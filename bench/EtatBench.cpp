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
        default:
            return blocDe ("<CORVELLE>" + repete ("<a>", 8) + "&#x41;&amp;" + repete ("</a>", 8) + "</CORVELLE>");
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
    static const char* const noms[] = {"good", "entity loop", "40000 levels", "1 MiB + PI", "1001 elements", "9 levels"};
    etat.SetLabel (noms[etat.range (0)]);
}
BENCHMARK (RestaurerEtat)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
