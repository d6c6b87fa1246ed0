// corvelle-render --auto: the run listens to the file as a playing host feeds
// it, and the whole file is then rendered with the settings it chose.

#include "Outils.h"
#include "auto/Analyse.h"
#include "support/Support.h"

namespace corvelle::test
{
namespace
{
    // Silence, then noise whose level swells and falls.
    juce::AudioBuffer<float> signalAuto (int canaux, double fe, double silenceS, double sonS)
    {
        // Truncated to whole samples: 1.5 s at 48000 Hz gives 72000 samples of silence before the
        // noise.
        const int debut = (int)(silenceS * fe);
        const int n = debut + (int)(sonS * fe);
        auto b = bruit (canaux, n, 0.5f, 5);
        b.clear (0, debut);
        if (canaux > 1)
            b.clear (1, 0, debut);
        for (int i = debut; i < n; ++i)
        {
            // Swings between 0.3 and 1.0, so the level keeps changing without dropping to silence.
            // The phase counts from the start of the sound, not of the file, with a swell about
            // every 1.05 s.
            const float env = 0.3f + 0.7f * (float)std::abs (std::sin (3.0 * (i - debut) / fe));
            for (int c = 0; c < canaux; ++c)
                b.setSample (c, i, b.getSample (c, i) * env);
        }
        return b;
    }

    // What the controller records: the first six seconds of blocks that sound.
    juce::AudioBuffer<float> captureAttendue (const juce::AudioBuffer<float>& entree, double fe, int bloc)
    {
        // At 48000 Hz this is 288000 samples, or 576 blocks of 500.
        const int capacite = (int)std::ceil (6.0 * fe);
        juce::AudioBuffer<float> c (entree.getNumChannels(), capacite);
        int ecrits = 0;
        for (int debut = 0; debut < entree.getNumSamples() && ecrits < capacite; debut += bloc)
        {
            const int n = std::min (bloc, entree.getNumSamples() - debut);
            float crete = 0.0f;
            for (int k = 0; k < entree.getNumChannels(); ++k)
                crete = std::max (crete, entree.getMagnitude (k, debut, n));
            // The block is kept or dropped whole, on its loudest channel, so the result depends on
            // the block size. A peak of exactly 0.001 is kept.
            if (crete < 0.001f)
                continue;
            // The last block kept is cut to the room left, so the capture never exceeds its
            // capacity.
            const int m = std::min (n, capacite - ecrits);
            for (int k = 0; k < entree.getNumChannels(); ++k)
                c.copyFrom (k, ecrits, entree, k, debut, m);
            ecrits += m;
        }
        // Shrinks to what was written while keeping the samples, so that unused room is not
        // analysed as if it were sound.
        c.setSize (c.getNumChannels(), ecrits, true);
        return c;
    }

    // The reference render: a fresh processor receives the settings first, then the whole input
    // block by block from its first sample.
    juce::AudioBuffer<float> traiter (const juce::AudioBuffer<float>& entree, double fe, int bloc,
                                      const std::vector<std::pair<juce::String, float>>& consignes)
    {
        auto p = processeurPret (entree.getNumChannels(), fe, bloc);
        for (const auto& [id, valeur] : consignes)
            regler (*p, id, valeur);
        juce::AudioBuffer<float> sortie;
        sortie.makeCopyOf (entree);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < entree.getNumSamples(); debut += bloc)
        {
            float* canaux[2]{};
            for (int c = 0; c < entree.getNumChannels(); ++c)
                canaux[c] = sortie.getWritePointer (c, debut);
            // A view onto sortie's own memory, so processBlock writes its result straight into the
            // returned buffer. The last view is shorter when the length is not a multiple of the
            // block.
            juce::AudioBuffer<float> vue (canaux, entree.getNumChannels(), std::min (bloc, entree.getNumSamples() - debut));
            p->processBlock (vue, midi);
        }
        return sortie;
    }

} // namespace

TEST (RenduAuto, drumTrackSettingsComeFromTheRunAndRenderTheWholeFile)
{
    constexpr double fe = 48000.0;
    // Must equal the value passed to --block, because both the expected capture and the reference
    // render are cut into blocks of this size.
    constexpr int bloc = 500;
    DossierTemporaire d;
    // Seven seconds of sound, more than the six the capture holds, so the run can fill it before
    // the file ends.
    const auto entree = signalAuto (2, fe, 1.5, 7.0);
    ecrireWav (d / "in.wav", entree, fe);

    const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--set", "mix=50", "--auto", "--track",
                                      "OH Drums", "--block", "500", "--json"});
    ASSERT_EQ (r.code, 0) << r.erreurs;

    // Runs the same analysis on the capture rebuilt here, with the same track name, so the
    // expected message and settings are computed rather than written down.
    const auto attendu = tormise::autoreglage::calculerAuto (captureAttendue (entree, fe, bloc), fe, "OH Drums");
    ASSERT_TRUE (attendu.erreur.isEmpty());
    const auto json = juce::JSON::parse (juce::String::fromUTF8 (r.sortie.c_str()));
    EXPECT_EQ (json["auto"]["message"].toString(), attendu.texte);
    EXPECT_TRUE (attendu.texte.startsWith ("Colle de batterie : "));
    auto* consignes = json["auto"]["consignes"].getDynamicObject();
    ASSERT_NE (consignes, nullptr);
    EXPECT_EQ (consignes->getProperties().size(), 7);
    for (const auto& [id, valeur] : attendu.consignes)
        EXPECT_EQ ((float)(double)consignes->getProperty (id), valeur) << id;
    EXPECT_EQ (json["settings"]["mix"].toString(), "100 %"); // Auto set it back from --set's 50

    // The reference starts from a fresh processor, so equality also shows that the listening run
    // left no trace in the written file, whose opening silence is included.
    EXPECT_TRUE (memesEchantillons (lireWav (d / "out.wav").audio, traiter (entree, fe, bloc, attendu.consignes)));
}

TEST (RenduAuto, shortFileFailsLikeTheLimitWithoutWaitingAndKeepsTheSettings)
{
    constexpr double fe = 44100.0;
    DossierTemporaire d;
    // Only 1.5 s of sound, so the file runs out well before a six-second capture could fill.
    const auto entree = signalAuto (1, fe, 0.5, 1.5);
    ecrireWav (d / "in.wav", entree, fe);

    const auto debut = juce::Time::getMillisecondCounterHiRes();
    const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--set", "threshold=-20", "--auto"});
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 20000.0); // the 25 s limit was not waited for
    // Auto finding nothing is not an error of the command: it exits with 0, prints the message and
    // still renders.
    ASSERT_EQ (r.code, 0) << r.erreurs;
    const auto sortie = juce::String::fromUTF8 (r.sortie.c_str());
    EXPECT_TRUE (sortie.contains (juce::String::fromUTF8 (
        "Auto             Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur "
        "Auto.\n")))
        << r.sortie;
    // The threshold given with --set survives the failed Auto. No --block is passed, so the
    // reference uses 512 samples.
    EXPECT_TRUE (memesEchantillons (lireWav (d / "out.wav").audio, traiter (entree, fe, 512, {{"threshold", -20.0f}})));
}
TEST (RenduAuto, listeningLimitCountsInAudioTime)
{
    // 26 s of silence before the sound: a host playing this would have given up
    // at 25 s, before the sound came.
    constexpr double fe = 22050.0;
    DossierTemporaire d;
    // The 7 s of sound would fill the capture if listening went on past the limit. An offline run
    // can get through 26 s of audio in far less real time, so a limit measured on the clock might
    // not trip here.
    ecrireWav (d / "in.wav", signalAuto (1, fe, 26.0, 7.0), fe);
    const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--auto", "--json"});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    const auto json = juce::JSON::parse (juce::String::fromUTF8 (r.sortie.c_str()));
    EXPECT_TRUE (json["auto"]["message"].toString().startsWith (juce::String::fromUTF8 ("Auto : je n'ai rien entendu")))
        << r.sortie;
    // The object is still present in the JSON, only empty, so a reader need not handle a missing
    // key.
    EXPECT_EQ (json["auto"]["consignes"].getDynamicObject()->getProperties().size(), 0);
}
} // namespace corvelle::test
