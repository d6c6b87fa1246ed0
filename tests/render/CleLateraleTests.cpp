// corvelle-render --sidechain: the detector listens to a second file while the
// gain applies to the input, as the engine does when given that key.

#include "Outils.h"
#include "support/Support.h"

#include "Moteur.h"

namespace corvelle::test
{
namespace
{
    constexpr double FE = 48000.0;

    // A quiet input (a 110 Hz tone the threshold leaves alone).
    juce::AudioBuffer<float> entreeCalme (int canaux, int n)
    {
        return sinus (canaux, n, FE, 110.0, 0.05f);
    }

    // A loud key: bursts of noise every quarter second.
    juce::AudioBuffer<float> cleForte (int canaux, int n)
    {
        auto k = bruit (canaux, n, 0.9f, 3);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                k.setSample (c, i, k.getSample (c, i) * std::exp (-(float)(i % 12000) / 2000.0f));
        return k;
    }

    // The engine fed the input in blocks, with the key beside it (silence after its end).
    juce::AudioBuffer<float> parLeMoteur (const juce::AudioBuffer<float>& entree, const juce::AudioBuffer<float>& cle, int bloc,
                                          const Reglages& r)
    {
        juce::AudioBuffer<float> sortie;
        sortie.makeCopyOf (entree);
        const int n = entree.getNumSamples();
        juce::AudioBuffer<float> k (cle.getNumChannels(), n);
        k.clear();
        for (int c = 0; c < cle.getNumChannels(); ++c)
            k.copyFrom (c, 0, cle, c, 0, std::min (n, cle.getNumSamples()));
        Moteur m;
        m.preparer (FE, bloc, entree.getNumChannels());
        for (int debut = 0; debut < n; debut += bloc)
        {
            const int l = std::min (bloc, n - debut);
            float* ch[2] = {sortie.getWritePointer (0, debut),
                            entree.getNumChannels() == 2 ? sortie.getWritePointer (1, debut) : nullptr};
            const float* kc[2] = {k.getReadPointer (0, debut), cle.getNumChannels() == 2 ? k.getReadPointer (1, debut) : nullptr};
            m.traiter (ch, entree.getNumChannels(), l, r, Cle{kc, cle.getNumChannels()});
        }
        return sortie;
    }
} // namespace

// The rendered file is the engine's output with the key, bit for bit: keys of
// one or two channels beside inputs of one or two, shorter than the input
// (silence after it: the input comes out untouched once the release is over)
// or longer (cut), odd block sizes, the side-chain filter on and off.
TEST (CleLaterale, RenduEgalAuMoteurAvecLaCle)
{
    struct Cas
    {
        const char* nom;
        int canaux, canauxCle;
        double longueurCle; // against the input's
        int bloc;
        const char* filtre; // scHpf index
    };
    const Cas cas[] = {
        {"mono key, stereo input, shorter", 2, 1, 0.4, 512, "0"},
        {"stereo key, mono input, longer, filter", 1, 2, 1.5, 333, "2"},
        {"stereo key, stereo input, odd blocks", 2, 2, 1.0, 61, "0"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DossierTemporaire d;
        const int n = (int)(3.0 * FE);
        const auto entree = entreeCalme (c.canaux, n);
        const auto cle = cleForte (c.canauxCle, (int)(c.longueurCle * n));
        ecrireWav (d / "in.wav", entree, FE);
        ecrireWav (d / "cle.wav", cle, FE);
        const auto e = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--sidechain", chemin (d / "cle.wav"),
                                          "--set", "threshold=-30", "--set", std::string ("scHpf=") + c.filtre, "--set",
                                          "release=0", "--block", std::to_string (c.bloc), "--quiet"});
        ASSERT_EQ (e.code, 0) << e.erreurs;
        Reglages r;
        r.thresholdDb = -30.0f;
        r.releaseS = 0.1f;
        r.scHpfHz = std::string (c.filtre) == "2" ? 90.0f : 0.0f;
        const auto attendue = parLeMoteur (entree, cle, c.bloc, r);
        const auto sortie = lireWav (d / "out.wav").audio;
        EXPECT_TRUE (memesEchantillons (sortie, attendue));
        // The key ducked the input by several dB where it was loud.
        EXPECT_LT (sortie.getMagnitude (0, (int)(0.1 * FE), 2000), 0.5f * entree.getMagnitude (0, (int)(0.1 * FE), 2000));
        if (c.longueurCle < 1.0)
        {
            const int fin = n - (int)(0.2 * FE); // the key's silence after its end: no more compression
            EXPECT_EQ (sortie.getMagnitude (0, fin, n - fin), entree.getMagnitude (0, fin, n - fin));
        }
    }
}

// A key the renderer cannot use is refused with a line that names it, and no
// output is written.
TEST (CleLaterale, CleRefusee)
{
    struct Cas
    {
        const char* nom;
        int canaux;
        double frequence;
        const char* attendu;
    };
    const Cas cas[] = {
        {"another rate", 1, 44100.0, "is at 44100 Hz and the input at 48000 Hz"},
        {"three channels", 3, FE, "has 3 channels"},
        {"missing", 0, FE, "does not exist"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DossierTemporaire d;
        ecrireWav (d / "in.wav", entreeCalme (2, 4800), FE);
        if (c.canaux > 0)
            ecrireWav (d / "cle.wav", cleForte (c.canaux, 4800), c.frequence);
        const auto e =
            executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--sidechain", chemin (d / "cle.wav"), "--quiet"});
        EXPECT_EQ (e.code, 1);
        EXPECT_NE (e.erreurs.find ("side-chain '" + chemin (d / "cle.wav") + "' " + c.attendu), std::string::npos) << e.erreurs;
        EXPECT_FALSE ((d / "out.wav").exists());
    }
}

// --json names the key; a batch applies it to every input, each output as its
// own render; --auto runs with it.
TEST (CleLaterale, JsonLotEtAuto)
{
    DossierTemporaire d;
    const int n = (int)(3.0 * FE);
    ecrireWav (d / "a.wav", entreeCalme (2, n), FE);
    ecrireWav (d / "b.wav", entreeCalme (1, n), FE);
    ecrireWav (d / "cle.wav", cleForte (1, n), FE);
    (d / "lot").createDirectory();

    const auto seul = executer (RENDER, {chemin (d / "a.wav"), chemin (d / "a-seul.wav"), "--sidechain", chemin (d / "cle.wav"),
                                         "--set", "threshold=-30", "--json", "--quiet"});
    ASSERT_EQ (seul.code, 0) << seul.erreurs;
    const auto json = juce::JSON::parse (juce::String (seul.sortie));
    EXPECT_EQ (json["sidechain"].toString().toStdString(), chemin (d / "cle.wav"));
    EXPECT_GT ((double)json["gainReduction"]["maxDb"], 10.0);

    const auto lot = executer (RENDER, {chemin (d / "a.wav"), chemin (d / "b.wav"), "--out-dir", chemin (d / "lot"),
                                        "--sidechain", chemin (d / "cle.wav"), "--set", "threshold=-30", "--quiet"});
    ASSERT_EQ (lot.code, 0) << lot.erreurs;
    EXPECT_TRUE (memesEchantillons (lireWav (d / "lot/a.wav").audio, lireWav (d / "a-seul.wav").audio));
    EXPECT_FALSE (memesEchantillons (lireWav (d / "lot/b.wav").audio, entreeCalme (1, n)));

    const auto avecAuto = executer (RENDER, {chemin (d / "a.wav"), chemin (d / "a-auto.wav"), "--sidechain",
                                             chemin (d / "cle.wav"), "--auto", "--json", "--quiet"});
    ASSERT_EQ (avecAuto.code, 0) << avecAuto.erreurs;
    EXPECT_EQ (juce::JSON::parse (juce::String (avecAuto.sortie))["sidechain"].toString().toStdString(), chemin (d / "cle.wav"));
}
} // namespace corvelle::test
