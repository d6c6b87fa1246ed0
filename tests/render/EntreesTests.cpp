// corvelle-render tells the truth about its input: a file whose audio ends
// before its header says is rendered as far as it goes, with a warning that
// names both lengths; a file it cannot decode faithfully is refused.

#include "Fabrique.h"
#include "Outils.h"
#include "support/Support.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace corvelle::test
{
namespace
{

    // What the processor makes of the first n frames, with default settings and 512-sample blocks.
    juce::AudioBuffer<float> traiterDebut (const juce::AudioBuffer<float>& entree, int n, double fe)
    {
        auto p = processeurPret (entree.getNumChannels(), fe, 512);
        juce::AudioBuffer<float> sortie (entree.getNumChannels(), n);
        for (int c = 0; c < entree.getNumChannels(); ++c)
            sortie.copyFrom (c, 0, entree, c, 0, n);
        juce::MidiBuffer midi;
        for (int debut = 0; debut < n; debut += 512)
        {
            float* canaux[2]{};
            for (int c = 0; c < entree.getNumChannels(); ++c)
                canaux[c] = sortie.getWritePointer (c, debut);
            juce::AudioBuffer<float> vue (canaux, entree.getNumChannels(), std::min (512, n - debut));
            p->processBlock (vue, midi);
        }
        return sortie;
    }

    // A tone over noise: something for the compressor to work on.
    juce::AudioBuffer<float> musique (int canaux, int n, double fe)
    {
        auto b = bruit (canaux, n, 0.1f, 3);
        const auto s = sinus (canaux, n, fe, 220.0, 0.5f);
        for (int c = 0; c < canaux; ++c)
            b.addFrom (c, 0, s, c, 0, n);
        return b;
    }

    std::vector<std::int16_t> sinus16 (int trames, int canaux)
    {
        std::vector<std::int16_t> s;
        for (int i = 0; i < trames; ++i)
            for (int c = 0; c < canaux; ++c)
                s.push_back ((std::int16_t)std::lround (16000.0 * std::sin (0.03 * i + c)));
        return s;
    }

    struct CasCoupe
    {
        const char* nom;
        const char* fichier;
        std::function<void (const DossierTemporaire&)> fabriquer;
        int annoncees; // what the header says (-1: the warning says "is cut" instead)
        int presentes; // frames that exist (-1: as many as the decoder finds, fewer than `annoncees`)
    };
} // namespace

TEST (Entrees, audioPlusCourtQueSonEnTeteRenduJusquauBoutAvecUnAvertissement)
{
    constexpr double fe = 44100.0;
    const auto complet = musique (2, 60000, fe);
    const std::vector<CasCoupe> cas{
        {"WAV tronqué", "tronque.wav",
         [&] (auto& d)
         {
             ecrireWav (d / "plein.wav", complet, fe, 16);
             tronquer (d / "plein.wav", d / "tronque.wav", (d / "plein.wav").getSize() - 40000 * 4);
         },
         60000, 20000},
        {"tailles RIFF et data de 4 Go", "geant.wav",
         [] (auto& d)
         {
             ecrireOctets (d / "geant.wav",
                           riff ({{"fmt ", fmt (2, 44100, 16)}, {"data", pcm16 (sinus16 (25, 2)), 0xfffffff0u}}, 0xfffffff8u));
         },
         0x3ffffffc, 25},
        {"AIFF tronqué", "tronque.aiff",
         [] (auto& d)
         {
             std::string octets;
             for (auto e : sinus16 (400, 2))
                 octets += std::string{(char)((std::uint16_t)e >> 8), (char)(e & 0xff)};
             ecrireOctets (d / "tronque.aiff", aiff (2, 1000, 16, 44100.0, octets));
         },
         1000, 400},
        {"FLAC coupé au milieu", "coupe.flac",
         [&] (auto& d)
         {
             juce::FlacAudioFormat flac;
             ecrireAudio (flac, d / "plein.flac", complet, fe, 16);
             tronquer (d / "plein.flac", d / "coupe.flac", (d / "plein.flac").getSize() / 2);
         },
         60000, -1},
        {"Ogg coupé au milieu", "coupe.ogg",
         [&] (auto& d)
         {
             juce::OggVorbisAudioFormat ogg;
             ecrireAudio (ogg, d / "plein.ogg", musique (2, 400000, fe), fe, 16);
             tronquer (d / "plein.ogg", d / "coupe.ogg", (d / "plein.ogg").getSize() / 2);
         },
         -1, -1},
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DossierTemporaire d;
        c.fabriquer (d);
        const auto r = executer (RENDER, {chemin (d / c.fichier), chemin (d / "out.wav"), "--json"});
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto sortie = lireWav (d / "out.wav").audio;
        const int rendues = sortie.getNumSamples();
        if (c.presentes >= 0)
            EXPECT_EQ (rendues, c.presentes);
        else
            EXPECT_TRUE (rendues > 0 && (c.annoncees < 0 || rendues < c.annoncees)) << rendues;

        // One warning line on stderr naming the file and both lengths, the same text in the JSON.
        const auto nom = "'" + chemin (d / c.fichier) + "'";
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_EQ (r.erreurs.rfind ("corvelle-render: warning: input " + nom, 0), 0u) << r.erreurs;
        if (c.annoncees >= 0)
        {
            EXPECT_NE (r.erreurs.find ("ends after " + std::to_string (rendues) + " samples"), std::string::npos) << r.erreurs;
            EXPECT_NE (r.erreurs.find ("announces " + std::to_string (c.annoncees) + " samples"), std::string::npos) << r.erreurs;
        }
        else
            EXPECT_NE (r.erreurs.find ("is cut"), std::string::npos) << r.erreurs;
        const auto json = juce::JSON::parse (juce::String::fromUTF8 (r.sortie.c_str()));
        ASSERT_EQ (json["warnings"].size(), 1) << r.sortie;
        EXPECT_EQ (json["warnings"][0].toString().toStdString(), r.erreurs.substr (26, r.erreurs.size() - 27));
        EXPECT_EQ ((int)json["samples"], rendues);

        // The frames that exist are rendered as a host would render them, nothing added.
        if (juce::String (c.fichier).endsWith (".wav") || juce::String (c.fichier).endsWith (".aiff"))
            continue; // no reference decoder for a header that lies; the lengths say it all
        const auto entier = lireWav (d / (juce::String (c.fichier).endsWith (".flac") ? "plein.flac" : "plein.ogg")).audio;
        EXPECT_TRUE (memesEchantillons (sortie, traiterDebut (entier, rendues, fe)));
    }
}

TEST (Entrees, fichierQuiNeSeDecodePasFidelementEstRefuse)
{
    const std::vector<std::pair<const char*, std::string>> cas{
        {"données avant le format", riff ({{"data", pcm16 (sinus16 (1000, 2))}, {"fmt ", fmt (2, 48000, 16)}})},
        {"LIST qui dépasse la fin avant les données",
         riff ({{"fmt ", fmt (2, 48000, 16)}, {"LIST", "INFOISFT", 0x7ffffff0u}, {"data", pcm16 (sinus16 (1000, 2))}})},
        {"taille de données nulle suivie d'audio",
         riff ({{"fmt ", fmt (2, 48000, 16)}, {"data", pcm16 (sinus16 (1000, 2)), 0u}})},
        {"entiers de 64 bits", riff ({{"fmt ", fmt (2, 48000, 64)}, {"data", std::string (16000, '\x40')}})},
        {"AIFF de 64 bits", aiff (2, 500, 64, 48000.0, std::string (8000, '\x40'))},
        {"358 MHz", riff ({{"fmt ", fmt (2, 358000000, 16)}, {"data", pcm16 (sinus16 (1000, 2))}})},
    };
    const std::vector<const char*> messages{
        "cannot be decoded", "cannot be decoded", "cannot be decoded faithfully",
        "cannot be decoded", "cannot be decoded", "has a sample rate of 358000000 Hz; the highest supported is 768000 Hz"};
    DossierTemporaire d;
    for (size_t i = 0; i < cas.size(); ++i)
    {
        SCOPED_TRACE (cas[i].first);
        const auto nom = juce::String ("cas") + juce::String ((int)i) + (i == 4 ? ".aiff" : ".wav");
        ecrireOctets (d / nom.toRawUTF8(), cas[i].second);
        const auto r = executer (RENDER, {chemin (d / nom.toRawUTF8()), chemin (d / "out.wav")});
        EXPECT_EQ (r.code, 1);
        EXPECT_TRUE (r.sortie.empty()) << r.sortie;
        EXPECT_EQ (r.erreurs.find ('\n'), r.erreurs.size() - 1) << r.erreurs;
        EXPECT_NE (r.erreurs.find (messages[i]), std::string::npos) << r.erreurs;
        EXPECT_FALSE ((d / "out.wav").exists());
    }
}

TEST (Entrees, formatsPeuCourantsLusCorrectementEtMetadonneesIgnorees)
{
    // 12 bits in 16-bit containers (the low bits zero), and a WAV with 400 000 cue
    // points and a LIST chunk after its audio that runs past the end of the file.
    constexpr int trames = 3000;
    std::vector<std::int16_t> douze;
    for (auto e : sinus16 (trames, 2))
        douze.push_back ((std::int16_t) (e & ~0xf));
    std::string cue;
    const std::uint32_t nbCues = 400000;
    for (int o = 0; o < 4; ++o)
        cue.push_back ((char)((nbCues >> (8 * o)) & 0xff));
    cue += std::string (nbCues * 24, '\x01');

    DossierTemporaire d;
    ecrireOctets (d / "douze.wav", riff ({{"fmt ", fmt (2, 48000, 12, 4)}, {"data", pcm16 (douze)}}));
    ecrireOctets (d / "seize.wav", riff ({{"fmt ", fmt (2, 48000, 16)}, {"data", pcm16 (douze)}}));
    ecrireOctets (
        d / "cues.wav",
        riff ({{"fmt ", fmt (2, 48000, 16)}, {"cue ", cue}, {"data", pcm16 (douze)}, {"LIST", "INFOISFT", 0x7ffffff0u}}));
    ASSERT_EQ (executer (RENDER, {chemin (d / "seize.wav"), chemin (d / "ref.wav"), "--quiet"}).code, 0);
    const auto reference = lireWav (d / "ref.wav").audio;
    ASSERT_EQ (reference.getNumSamples(), trames);
    for (const char* nom : {"douze.wav", "cues.wav"})
    {
        SCOPED_TRACE (nom);
        const auto r = executer (RENDER, {chemin (d / nom), chemin (d / "out.wav"), "--quiet"});
        ASSERT_EQ (r.code, 0) << r.erreurs;
        EXPECT_EQ (r.erreurs, "");
        EXPECT_TRUE (memesEchantillons (lireWav (d / "out.wav").audio, reference));
    }
}
} // namespace corvelle::test

namespace corvelle::test
{
TEST (Entrees, unOggEnchaineEstRefuseSansQueSesLiensSoientParcourus)
{
    // 30 000 small links (about 130 MB): the decoding library, opening such a
    // file, walks its links by recursion until the stack runs out.
    DossierTemporaire d;
    {
        juce::OggVorbisAudioFormat ogg;
        ecrireAudio (ogg, d / "lien.ogg", bruit (1, 64, 0.3f, 5), 8000.0, 16);
    }
    const auto bloc = octets (d / "lien.ogg");
    const std::string lien (static_cast<const char*> (bloc.getData()), bloc.getSize());
    ecrireOggEnchaine (d / "un.ogg", lien, 1);
    ecrireOggEnchaine (d / "deux.ogg", lien, 2);
    ecrireOggEnchaine (d / "longue.ogg", lien, 30000);

    // One link with its serial numbers rewritten is a good file.
    const auto un = executer (RENDER, {chemin (d / "un.ogg"), chemin (d / "out.wav"), "--quiet"});
    ASSERT_EQ (un.code, 0) << un.erreurs;
    ASSERT_TRUE ((d / "out.wav").deleteFile());

    // The least of two runs of each, so that a busy machine does not decide.
    Execution deux, longue;
    deux.secondesCpu = longue.secondesCpu = 1e9;
    for (int essai = 0; essai < 2; ++essai)
        for (const auto& [nom, resultat] :
             std::initializer_list<std::pair<const char*, Execution*>>{{"deux.ogg", &deux}, {"longue.ogg", &longue}})
        {
            SCOPED_TRACE (nom);
            const auto r = executer (RENDER, {chemin (d / nom), chemin (d / "out.wav")});
            EXPECT_EQ (r.code, 1);
            EXPECT_EQ (r.erreurs, "corvelle-render: input '" + chemin (d / nom) +
                                      "' holds several chained Ogg streams; only one is supported\n");
            EXPECT_FALSE ((d / "out.wav").exists());
            if (r.secondesCpu < resultat->secondesCpu)
                *resultat = r;
        }
    // The refusal costs what it costs for two links: the scan stops at the second.
    EXPECT_LE (longue.memoireMaxKio, deux.memoireMaxKio + 16 * 1024);
    EXPECT_LE (longue.secondesCpu, 3.0 * deux.secondesCpu);

    // 17 streams begun side by side in one link: beyond the 16 a file may multiplex.
    const auto pages = pagesOgg (lien);
    std::string multiple;
    for (std::uint32_t k = 1; k <= 16; ++k)
        multiple += pageOgg (pages[0], 0x2000u + k);
    multiple += lien;
    ecrireOctets (d / "multiple.ogg", multiple);
    const auto r = executer (RENDER, {chemin (d / "multiple.ogg"), chemin (d / "out.wav")});
    EXPECT_EQ (r.code, 1);
    EXPECT_EQ (r.erreurs,
               "corvelle-render: input '" + chemin (d / "multiple.ogg") + "' holds more than 16 multiplexed Ogg streams\n");
}
} // namespace corvelle::test

namespace corvelle::test
{
namespace
{
    // A 32-bit float WAV of the samples as they are, non-finite ones included.
    std::string wavFlottant (const juce::AudioBuffer<float>& audio, double fe)
    {
        std::string donnees;
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < audio.getNumChannels(); ++c)
                donnees.append (reinterpret_cast<const char*> (audio.getReadPointer (c) + i), sizeof (float));
        return riff ({{"fmt ", fmt (audio.getNumChannels(), (std::uint32_t)fe, 32, 0, 3)}, {"data", donnees}});
    }
} // namespace

// A float file can hold NaN and infinities. Each arrives as silence and is
// counted in a warning, so that one bad sample neither holds the compressor at
// full reduction for its release time nor leaves the loudness undefined: the
// render is the one of the same file with those samples at 0, in the input and
// in the side-chain key alike.
TEST (Entrees, echantillonsNonFinisRendusCommeDuSilenceAvecUnAvertissement)
{
    constexpr double fe = 48000.0;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto propre = musique (2, 30000, fe);
    auto abime = propre;
    auto zeros = propre;
    const std::vector<std::tuple<int, int, float>> mauvais{
        {0, 1000, std::nanf ("")}, {1, 2000, inf}, {0, 2000, -inf}, {1, 29999, -std::nanf ("")}};
    for (auto [c, i, v] : mauvais)
    {
        abime.setSample (c, i, v);
        zeros.setSample (c, i, 0.0f);
    }

    struct Cas
    {
        const char* nom;
        bool enCle; // the damaged file is the side-chain key instead of the input
    };
    for (const auto& cas : {Cas{"entrée", false}, Cas{"clé", true}})
    {
        SCOPED_TRACE (cas.nom);
        DossierTemporaire d;
        ecrireOctets (d / "abime.wav", wavFlottant (abime, fe));
        ecrireOctets (d / "zeros.wav", wavFlottant (zeros, fe));
        ecrireOctets (d / "propre.wav", wavFlottant (propre, fe));
        const auto rendre = [&] (const char* fichier, const char* sortie)
        {
            std::vector<std::string> args{chemin (d / (cas.enCle ? "propre.wav" : fichier)), chemin (d / sortie), "--json",
                                          "--set", "threshold=-24"};
            if (cas.enCle)
                args.insert (args.end(), {"--sidechain", chemin (d / fichier)});
            return executer (RENDER, args);
        };
        const auto r = rendre ("abime.wav", "abime-out.wav");
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto reference = rendre ("zeros.wav", "zeros-out.wav");
        ASSERT_EQ (reference.code, 0) << reference.erreurs;
        EXPECT_EQ (reference.erreurs, "");

        EXPECT_TRUE (memesEchantillons (lireWav (d / "abime-out.wav").audio, lireWav (d / "zeros-out.wav").audio));
        const auto attendu = "corvelle-render: warning: input '" + chemin (d / "abime.wav") +
                             "' holds 4 samples that are not finite numbers (NaN or infinite), rendered as silence\n";
        EXPECT_EQ (r.erreurs, attendu);
        const auto json = juce::JSON::parse (juce::String::fromUTF8 (r.sortie.c_str()));
        ASSERT_EQ (json["warnings"].size(), 1) << r.sortie;
        EXPECT_EQ (json["warnings"][0].toString().toStdString() + "\n", attendu.substr (26));
        // Every figure of the summary is the clean file's: defined, and the same.
        const auto jsonReference = juce::JSON::parse (juce::String::fromUTF8 (reference.sortie.c_str()));
        for (const char* cote : {"input", "output"})
        {
            const auto sonie = json["loudness"][cote]["integrated"];
            EXPECT_FALSE (sonie.isVoid()) << cote;
            EXPECT_EQ ((double)sonie, (double)jsonReference["loudness"][cote]["integrated"]) << cote;
        }
        EXPECT_EQ ((double)json["gainReduction"]["maxDb"], (double)jsonReference["gainReduction"]["maxDb"]);
    }
}
} // namespace corvelle::test
