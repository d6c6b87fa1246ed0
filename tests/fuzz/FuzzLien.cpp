// Fuzzes what the link reads from the analyser: a byte stream cut into frames
// (header checks), each payload parsed as JSON within the link's bounds and a
// "regler" request applied through the member's callbacks, on the real
// parameter tree, as the connection's delivery does. No crash, no leak, no
// unbounded recursion, every value stays in its range, and a message that is
// not a "regler" for a known parameter changes nothing.

#include "link/Trame.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Banc
{
    juce::ScopedJuceInitialiser_GUI juce;
    CorvelleProcessor p;
    juce::MemoryBlock depart;

    Banc() { p.getStateInformation (depart); }

    std::vector<float> valeurs() const
    {
        std::vector<float> v;
        for (auto* a : p.valeurs)
            v.push_back (a->load());
        return v;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Banc banc;
    banc.p.setStateInformation (banc.depart.getData(), (int)banc.depart.getSize());

    size_t pos = 0;
    while (pos + tormise::reseau::TAILLE_ENTETE <= size)
    {
        tormise::reseau::Entete e;
        std::memcpy (e.data(), data + pos, e.size());
        std::uint32_t taille = 0;
        if (tormise::reseau::lireEntete (e, taille) != tormise::reseau::LectureEntete::valide)
            break; // the connection ends here
        if (taille > tormise::reseau::TAILLE_MAX)
            std::abort();
        pos += e.size();
        if (pos + taille > size)
            break;
        const juce::MemoryBlock charge (data + pos, taille);
        pos += taille;

        const auto message = tormise::reseau::lireJson (charge);
        const bool regler =
            message["type"].toString() == "regler" && banc.p.parametres.getParameter (message["parametre"].toString()) != nullptr;
        const auto avant = banc.valeurs();
        if (message["type"].toString() == "regler")
        {
            const auto id = message["parametre"].toString();
            const bool brut = message.hasProperty ("brut");
            const auto v = (double)message[brut ? "brut" : "valeur"];
            (brut ? banc.p.membre.regleBrut : banc.p.membre.regleValeur) (id, std::isnan (v) ? 0.0f : (float)v);
        }
        if (! regler && banc.valeurs() != avant)
            std::abort();
        for (auto* param : banc.p.getParameters())
            if (! (param->getValue() >= 0.0f && param->getValue() <= 1.0f))
                std::abort();
    }
    return 0;
}
