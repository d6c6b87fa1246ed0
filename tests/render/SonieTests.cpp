// The loudness figures of the summary against calibrated tones whose values
// are known: a 1 kHz sine at -23 dBFS on both channels reads -23 LUFS, the same
// sine alone in a mono file 3 dB less (one channel, not two), and 20 s at -20
// then 20 s at -30 dBFS a loudness range of 10 LU. The meter itself is held to
// libebur128 in SonometreTests.cpp.

#include "Outils.h"
#include "support/Support.h"

#include <cmath>

namespace corvelle::test
{
namespace
{
    juce::AudioBuffer<float> ton (int canaux, double secondes, double dbfs, double fe)
    {
        return sinus (canaux, (int)(secondes * fe), fe, 1000.0, (float)std::pow (10.0, dbfs / 20.0));
    }

    juce::var mesurer (const DossierTemporaire& d, std::vector<std::string> options = {})
    {
        std::vector<std::string> a{chemin (d / "in.wav"), chemin (d / "out.wav"), "--json"};
        a.insert (a.end(), options.begin(), options.end());
        const auto r = executer (RENDER, a);
        EXPECT_EQ (r.code, 0) << r.erreurs;
        return juce::JSON::parse (juce::String (r.sortie))["loudness"];
    }
} // namespace

TEST (Sonie, tonsEtalonnes)
{
    constexpr double fe = 48000.0;
    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> audio;
        double integre, plage, plageTolerance, creteVraie;
    };
    auto paliers = ton (2, 40.0, -20.0, fe);
    paliers.copyFrom (0, (int)(20.0 * fe), ton (1, 20.0, -30.0, fe), 0, 0, (int)(20.0 * fe));
    paliers.copyFrom (1, (int)(20.0 * fe), ton (1, 20.0, -30.0, fe), 0, 0, (int)(20.0 * fe));
    std::vector<Cas> cas;
    cas.push_back ({"stéréo -23 dBFS", ton (2, 20.0, -23.0, fe), -23.0, 0.0, 0.1, -23.0});
    cas.push_back ({"mono -23 dBFS", ton (1, 20.0, -23.0, fe), -23.0 - 10.0 * std::log10 (2.0), 0.0, 0.1, -23.0});
    // Both halves pass the relative gate: the mean of their energies, -22.6 LUFS.
    cas.push_back ({"paliers -20 puis -30 dBFS", paliers, 10.0 * std::log10 ((0.01 + 0.001) / 2.0), 10.0, 1.0, -20.0});

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DossierTemporaire d;
        ecrireWav (d / "in.wav", c.audio, fe);
        // Mix at 0 % passes the input through untouched: the output reads the same.
        const auto l = mesurer (d, {"--set", "mix=0"});
        EXPECT_NEAR ((double)l["input"]["integrated"], c.integre, 0.1);
        EXPECT_NEAR ((double)l["input"]["range"], c.plage, c.plageTolerance);
        EXPECT_NEAR ((double)l["input"]["truePeak"], c.creteVraie, 0.1);
        for (const char* cle : {"integrated", "range", "truePeak"})
            EXPECT_EQ ((double)l["output"][cle], (double)l["input"][cle]) << cle;
    }
}

TEST (Sonie, laSortieCompresseeEstMesureeAPart)
{
    constexpr double fe = 48000.0;
    DossierTemporaire d;
    ecrireWav (d / "in.wav", ton (2, 10.0, -6.0, fe), fe);
    // 10:1 from -30 dB: the output is far quieter than the input, and silence is null.
    const auto l = mesurer (d, {"--set", "threshold=-30", "--set", "ratio=10:1"});
    EXPECT_LT ((double)l["output"]["integrated"], (double)l["input"]["integrated"] - 10.0);

    juce::AudioBuffer<float> muet (2, 48000);
    muet.clear();
    ecrireWav (d / "in.wav", muet, fe);
    const auto silence = mesurer (d);
    EXPECT_TRUE (silence["input"]["integrated"].isVoid());
    EXPECT_TRUE (silence["output"]["truePeak"].isVoid());
}
} // namespace corvelle::test

namespace corvelle::test
{
TEST (Sonie, sousHuitKilohertzRienNEstMesureEtLeRenduSeFait)
{
    // The renderer takes any rate from 1 Hz; the weighting filter means nothing below 8 kHz.
    for (const double fe : {1.0, 4000.0})
    {
        SCOPED_TRACE (fe);
        DossierTemporaire d;
        ecrireWav (d / "in.wav", bruit (2, 3000, 0.5f, 1), fe);
        const auto l = mesurer (d);
        for (const char* cote : {"input", "output"})
            for (const char* cle : {"integrated", "range", "truePeak"})
                EXPECT_TRUE (l[cote][cle].isVoid()) << cote << " " << cle;
    }
}
} // namespace corvelle::test
