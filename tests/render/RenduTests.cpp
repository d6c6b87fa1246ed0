// End-to-end renders: the tool's output against CorvelleProcessor run in this
// process on the same input, with the same settings and block size.

#include "Outils.h"
#include "support/Support.h"
#include "Courbe.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvelle::test
{
namespace
{
    // Bursts of a 220 Hz tone over noise, loud enough to be compressed, with
    // quiet stretches between them for the release.
    juce::AudioBuffer<float> signalEssai (int canaux, int n, double frequence)
    {
        auto s = bruit (canaux, n, 0.05f, 11);
        const auto ton = sinus (canaux, n, frequence, 220.0, 0.8f);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
            {
                // Segments last a quarter of a second, 12000 samples at 48 kHz: samples 0 to 11999
                // give 0 and are loud, 12000 to 23999 give 1 and keep only the noise, and 24000
                // starts a loud one again.
                const bool fort = (i / (int)(0.25 * frequence)) % 2 == 0;
                // The second channel carries the tone at 0.7 of the first, so swapped or
                // duplicated channels would show in a comparison.
                s.addSample (c, i, fort ? ton.getSample (c, i) * (c == 0 ? 1.0f : 0.7f) : 0.0f);
            }
        return s;
    }

    // What the renderer is held to: the processed samples, the reduction figures and the state
    // saved after the last block.
    struct Reference
    {
        juce::AudioBuffer<float> sortie;
        double reductionMaxDb = 0.0, reductionMoyenneDb = 0.0;
        juce::MemoryBlock etat;
    };

    // What a host running the processor with these settings and this block size gets.
    Reference traiterEnProcessus (const juce::AudioBuffer<float>& entree, double frequence, int bloc,
                                  const std::vector<std::pair<const char*, float>>& reglages)
    {
        auto p = processeurPret (entree.getNumChannels(), frequence, bloc);
        for (const auto& [id, valeur] : reglages)
            regler (*p, id, valeur);

        Reference r;
        // Processing happens in place on this copy; the input stays intact for the comparisons the
        // tests make afterwards.
        r.sortie.makeCopyOf (entree);
        juce::MidiBuffer midi;
        double somme = 0.0;
        for (int debut = 0; debut < entree.getNumSamples(); debut += bloc)
        {
            const int n = std::min (bloc, entree.getNumSamples() - debut);
            // vue owns no samples: it points into r.sortie at the start of the block, so
            // processBlock writes straight into the result. The array has room for two channels,
            // which is the limit for the input.
            float* canaux[2]{};
            for (int c = 0; c < entree.getNumChannels(); ++c)
                canaux[c] = r.sortie.getWritePointer (c, debut);
            juce::AudioBuffer<float> vue (canaux, entree.getNumChannels(), n);
            p->processBlock (vue, midi);
            // The reduction is read once per block, just after it is processed, so both figures
            // depend on the block size: the renderer must be run with the same one for them to
            // agree. The maximum starts at 0 and cannot go below it.
            const double db = p->moteur.reductionDb.load();
            r.reductionMaxDb = std::max (r.reductionMaxDb, db);
            // Each reading is weighted by its number of samples, so a short last block counts for
            // its length: 77 samples weigh 77, not 300, in the sum divided by the total length.
            somme += db * n;
        }
        r.reductionMoyenneDb = somme / entree.getNumSamples();
        p->getStateInformation (r.etat);
        return r;
    }

    double creteDb (const juce::AudioBuffer<float>& b)
    {
        float crete = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            crete = std::max (crete, b.getMagnitude (c, 0, b.getNumSamples()));
        // A silent buffer gives minus infinity here, so the inputs must hold some signal.
        return 20.0 * std::log10 ((double)crete);
    }

    // Samples that differ by more than `tolerance`; 0 for a bit-exact match.
    int ecarts (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
    {
        // The loops follow the dimensions of a, and b must be at least as large; the tests check
        // the sample counts where the two could differ. A difference equal to the tolerance is not
        // counted.
        int n = 0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                n += std::abs (a.getSample (c, i) - b.getSample (c, i)) > tolerance ? 1 : 0;
        return n;
    }

} // namespace

TEST (Rendu, stereoAvecReglagesEgaleLeProcesseurEtRapporteSesChiffres)
{
    constexpr double fe = 48000.0;
    constexpr int bloc = 300; // 2.5 s is not a whole number of blocks: the last one is shorter
    DossierTemporaire d;
    // 2.5 s at 48 kHz plus 77 makes 120077 samples: 400 full blocks of 300, then one of 77.
    const auto entree = signalEssai (2, (int)(2.5 * fe) + 77, fe);
    ecrireWav (d / "in.wav", entree, fe);

    const auto r = executer (RENDER, {chemin (d / "in.wav"),
                                      chemin (d / "out.wav"),
                                      "--set",
                                      "threshold=-20",
                                      "--set",
                                      "ratio=10:1",
                                      "--set",
                                      "attack=0.3 ms",
                                      "--set",
                                      "release=1",
                                      "--set",
                                      "makeUp=3.5",
                                      "--set",
                                      "scHpf=90 Hz",
                                      "--block",
                                      "300",
                                      "--json",
                                      "--save-state",
                                      chemin (d / "un.state"),
                                      "--gr-plot",
                                      chemin (d / "gr.png")});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    EXPECT_EQ (r.erreurs, "");

    // For a choice the processor takes an index where the command line also takes the text: "10:1"
    // is index 2, "0.3 ms" index 1 and "90 Hz" index 2. A bare number on the command line is
    // already an index, so release=1 means the second choice, shown as 0.3 s further down, and not
    // one second.
    const auto ref = traiterEnProcessus (
        entree, fe, bloc,
        {{"threshold", -20.0f}, {"ratio", 2.0f}, {"attack", 1.0f}, {"release", 1.0f}, {"makeUp", 3.5f}, {"scHpf", 2.0f}});
    const auto sortie = lireWav (d / "out.wav");
    EXPECT_EQ (sortie.frequence, fe);
    EXPECT_EQ (sortie.bits, 32);
    EXPECT_TRUE (sortie.flottant);
    ASSERT_EQ (sortie.audio.getNumChannels(), 2);
    ASSERT_EQ (sortie.audio.getNumSamples(), entree.getNumSamples());
    // No tolerance: both sides run the same processor over the same blocks, and a 32-bit float
    // file stores the samples without rounding.
    EXPECT_EQ (ecarts (sortie.audio, ref.sortie), 0);
    EXPECT_GT (ref.reductionMaxDb, 6.0); // the settings do compress this signal

    // The whole standard output is parsed, so one stray line of text next to the JSON would fail
    // here.
    const auto json = juce::JSON::parse (juce::String (r.sortie));
    ASSERT_TRUE (json.isObject()) << r.sortie;
    EXPECT_EQ ((double)json["sampleRate"], fe);
    EXPECT_EQ ((int)json["channels"], 2);
    EXPECT_EQ ((int)json["samples"], entree.getNumSamples());
    EXPECT_EQ ((int)json["blockSize"], bloc);
    EXPECT_NEAR ((double)json["durationS"], entree.getNumSamples() / fe, 1e-9);
    EXPECT_NEAR ((double)json["inputLevel"]["peakDbfs"], creteDb (entree), 1e-6);
    EXPECT_NEAR ((double)json["outputLevel"]["peakDbfs"], creteDb (ref.sortie), 1e-6);
    EXPECT_LT ((double)json["outputLevel"]["rmsDbfs"], (double)json["outputLevel"]["peakDbfs"]);
    // These figures pass through decimal text in the JSON, hence a small tolerance where the
    // samples had none.
    EXPECT_NEAR ((double)json["gainReduction"]["maxDb"], ref.reductionMaxDb, 1e-6);
    EXPECT_NEAR ((double)json["gainReduction"]["meanDb"], ref.reductionMoyenneDb, 1e-6);
    EXPECT_EQ (json["plot"].toString(), (d / "gr.png").getFullPathName());
    const auto reglages = json["settings"];
    EXPECT_EQ (reglages["threshold"].toString(), "-20.0 dB");
    EXPECT_EQ (reglages["ratio"].toString(), "10:1");
    EXPECT_EQ (reglages["attack"].toString(), "0.3 ms");
    EXPECT_EQ (reglages["release"].toString(), "0.3 s");
    EXPECT_EQ (reglages["makeUp"].toString(), "+3.5 dB");
    EXPECT_EQ (reglages["mix"].toString(), "100 %");
    EXPECT_EQ (reglages["scHpf"].toString(), "90 Hz");

    // The saved block is the processor's own, and restoring it gives the same render.
    EXPECT_EQ (octets (d / "un.state"), ref.etat);
    // No --set is given this time, so the settings can come only from the state file. The block
    // size is passed again to cut the signal at the same places, without which a bit-exact match
    // could not be expected.
    const auto r2 = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "deux.wav"), "--block", "300", "--state",
                                       chemin (d / "un.state"), "--save-state", chemin (d / "deux.state"), "--quiet"});
    ASSERT_EQ (r2.code, 0) << r2.erreurs;
    EXPECT_EQ (r2.sortie, "");
    EXPECT_EQ (octets (d / "deux.state"), octets (d / "un.state"));
    EXPECT_EQ (ecarts (lireWav (d / "deux.wav").audio, sortie.audio), 0);

    // The plot is checked only as a readable image of the declared size; its content is not
    // compared.
    const auto image = juce::ImageFileFormat::loadFrom (d / "gr.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), rendu::LARGEUR_COURBE);
    EXPECT_EQ (image.getHeight(), rendu::HAUTEUR_COURBE);

    // Nothing but the requested files: no temporary file survives a success either.
    EXPECT_EQ (d.contenu(), (std::vector<std::string>{"deux.state", "deux.wav", "gr.png", "in.wav", "out.wav", "un.state"}));
}

TEST (Rendu, monoEntierAvecValeursHorsPlageBorneesCommeUnHote)
{
    constexpr double fe = 44100.0;
    DossierTemporaire d;
    const auto entree = signalEssai (1, 30000, fe);
    ecrireWav (d / "in.wav", entree, fe, 24);
    // Writing in 24 bits rounds the samples, so the reference must start from the file read back
    // and not from entree, or the rounding would pass for a rendering difference.
    const auto lue = lireWav (d / "in.wav").audio; // the 24-bit samples the tool reads

    // U+2212 minus and a decimal comma as the editor writes them; -35.5 dB is
    // below the range, 150 % above it, and ratio index 7 beyond the last choice.
    const auto r = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--set",
                                      "threshold=\xe2\x88\x92"
                                      "35,5 dB",
                                      "--set", "mix=150%", "--set", "ratio=7", "--set", "release=auto", "--set", "attack=3ms",
                                      "--block", "64", "--bits", "16"});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    // What the options above must come to: -35.5 dB is raised to -30, 150 % lowered to 100 and
    // ratio index 7 brought back to 2, the last one. "auto" is release index 4, and "3ms", written
    // without a space, is attack index 3.
    const auto ref = traiterEnProcessus (
        lue, fe, 64, {{"threshold", -30.0f}, {"mix", 100.0f}, {"ratio", 2.0f}, {"release", 4.0f}, {"attack", 3.0f}});
    const auto sortie = lireWav (d / "out.wav");
    EXPECT_EQ (sortie.frequence, fe);
    EXPECT_EQ (sortie.bits, 16);
    ASSERT_EQ (sortie.audio.getNumChannels(), 1);
    ASSERT_EQ (sortie.audio.getNumSamples(), lue.getNumSamples());
    // One step of a 16-bit sample is 1/32768 of full scale. The second check compares against the
    // input with a far larger margin, 0.01, so that a plain copy of the input could not pass.
    EXPECT_EQ (ecarts (sortie.audio, ref.sortie, 1.0f / 32768.0f), 0); // 16-bit rounding only
    EXPECT_GT (ecarts (sortie.audio, lue, 0.01f), 0);                  // and it was compressed

    // The text summary names the settings as a host shows them.
    for (const char* attendu : {"Threshold     -30.0 dB", "Ratio         10:1", "Attack        3 ms", "Release       Auto",
                                "Mix           100 %", "Gain reduction   max "})
        EXPECT_NE (r.sortie.find (attendu), std::string::npos) << attendu << " missing from:\n" << r.sortie;
}

TEST (Rendu, litFlacEtOgg)
{
    constexpr double fe = 44100.0;
    DossierTemporaire d;
    const auto entree = signalEssai (2, 20000, fe);
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // The first pair spells out its type so that the list can be deduced; the second is then
    // converted to it. The pointers refer to the two locals above, which outlive the loop.
    for (auto [format, nom] : {std::pair<juce::AudioFormat*, const char*>{&flac, "in.flac"}, {&ogg, "in.ogg"}})
    {
        SCOPED_TRACE (nom);
        ecrireAudio (*format, d / nom, entree, fe, 16);
        // Vorbis is lossy, so the decoded file, not entree, is what the renderer receives and what
        // the reference has to process. The length is taken from it too.
        const auto lue = lireWav (d / nom).audio;
        ASSERT_GT (lue.getNumSamples(), 0);
        const auto r = executer (RENDER, {chemin (d / nom), chemin (d / "out.wav"), "--quiet"});
        ASSERT_EQ (r.code, 0) << r.erreurs;
        EXPECT_EQ (r.sortie, "");
        const auto sortie = lireWav (d / "out.wav").audio;
        ASSERT_EQ (sortie.getNumSamples(), lue.getNumSamples());
        // Neither --block nor --set is passed, so this also pins the defaults: blocks of 512
        // samples and the settings of a freshly prepared processor.
        EXPECT_EQ (ecarts (sortie, traiterEnProcessus (lue, fe, 512, {}).sortie), 0);
    }
}

TEST (Demo, boucleDeterministeQueLeCompresseurDeBusTravaille)
{
    DossierTemporaire d;
    // The two runs also cover both ways of writing the option, "--seconds 4" and "--seconds=4".
    // Comparing whole files holds the header as well as the samples to being the same on each run.
    ASSERT_EQ (executer (DEMO, {chemin (d / "a.wav"), "--seconds", "4"}).code, 0);
    ASSERT_EQ (executer (DEMO, {chemin (d / "b.wav"), "--seconds=4"}).code, 0);
    EXPECT_EQ (octets (d / "a.wav"), octets (d / "b.wav"));

    const auto demo = lireWav (d / "a.wav");
    EXPECT_EQ (demo.frequence, 48000.0);
    ASSERT_EQ (demo.audio.getNumChannels(), 2);
    EXPECT_EQ (demo.audio.getNumSamples(), 4 * 48000);
    EXPECT_NEAR (creteDb (demo.audio), -1.0, 0.01);
    int differents = 0;
    // A sample counts as different beyond 0.001, and more than a tenth must be: over 19200 of the
    // 192000 in 4 s.
    for (int i = 0; i < demo.audio.getNumSamples(); ++i)
        differents += std::abs (demo.audio.getSample (0, i) - demo.audio.getSample (1, i)) > 1e-3f ? 1 : 0;
    EXPECT_GT (differents, demo.audio.getNumSamples() / 10) << "the loop should be stereo, not two equal channels";

    // Bus settings: moderate threshold, 4:1, 10 ms attack, Auto release.
    const auto r = executer (RENDER, {chemin (d / "a.wav"), chemin (d / "bus.wav"), "--set", "threshold=-20", "--set",
                                      "ratio=4:1", "--set", "attack=10 ms", "--set", "release=Auto", "--json"});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    const auto json = juce::JSON::parse (juce::String (r.sortie));
    // The maximum alone could come from a single peak; the mean requires the compressor to be at
    // work through the loop.
    EXPECT_GT ((double)json["gainReduction"]["maxDb"], 4.0);
    EXPECT_GT ((double)json["gainReduction"]["meanDb"], 1.0);
}
} // namespace corvelle::test

namespace corvelle::test
{
TEST (Rendu, unRenduNeRejointPasLeLienDesAnalyseurs)
{
    // Listeners on the six ports the link scans, the first one given to the
    // renderer by TORMISE_PORT_ESSAI: no render, single or in a batch, connects.
    std::vector<int> ecoutes;
    // First of six consecutive ports. The draw gives 10000 to 19594 in steps of 6, so the last
    // port is at most 19599 and stays under 20000.
    int premier = 0;
    for (int essai = 0; essai < 50 && ecoutes.size() < 6; ++essai)
    {
        // The six ports must follow each other, so one that is taken spoils the whole set: the
        // listeners already open are closed and another base is drawn, up to 50 times.
        for (const int fd : ecoutes)
            ::close (fd);
        ecoutes.clear();
        // Below the range the link's own tests scan (20000 to 32000), so that none of their instances meets these.
        premier = 10000 + juce::Random().nextInt (1600) * 6;
        for (int k = 0; k < 6; ++k)
        {
            // SOCK_NONBLOCK lets the accept loop at the end stop on an empty queue instead of
            // waiting for ever. SOCK_CLOEXEC keeps the renderers started below from inheriting the
            // listeners.
            const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons ((std::uint16_t) (premier + k));
            a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            if (::bind (fd, (sockaddr*)&a, sizeof (a)) != 0 || ::listen (fd, 16) != 0)
            {
                ::close (fd);
                break;
            }
            ecoutes.push_back (fd);
        }
    }
    // Without all six listeners a connection could go unseen and the test would pass for nothing,
    // so it stops here.
    ASSERT_EQ (ecoutes.size(), 6u);

    DossierTemporaire d;
    ecrireWav (d / "in.wav", signalEssai (2, 48000 * 5, 48000.0), 48000.0);
    (d / "lot").createDirectory();
    ::setenv ("TORMISE_PORT_ESSAI", std::to_string (premier).c_str(), 1);
    // The variable has to be set before either launch, as a child process receives its environment
    // when it starts. The two runs cover the separate paths: one output file with a track name,
    // and a batch into a folder.
    const auto seul = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--track", "Drums", "--quiet"});
    const auto lot = executer (RENDER, {chemin (d / "in.wav"), "--out-dir", chemin (d / "lot"), "--quiet"});
    ::unsetenv ("TORMISE_PORT_ESSAI");
    // EXPECT and not ASSERT: a failed render must still reach the loop that counts the connections
    // and closes the sockets.
    EXPECT_EQ (seul.code, 0) << seul.erreurs;
    EXPECT_EQ (lot.code, 0) << lot.erreurs;

    // Every connection made would wait in a listener's queue.
    int connexions = 0;
    for (const int fd : ecoutes)
    {
        // The system completes a connection to a listening socket before accept is called, so one
        // made by a renderer that has since exited is still found here. Each is counted and closed
        // until accept returns a negative value.
        for (int client; (client = ::accept (fd, nullptr, nullptr)) >= 0; ++connexions)
            ::close (client);
        ::close (fd);
    }
    EXPECT_EQ (connexions, 0);
}
} // namespace corvelle::test
