// The render's speed, and the threads that give it: the speed in "x real time"
// ends the text summary and is the JSON's "speed"; measuring the input and the
// output on threads of their own writes the very same file and the very same
// figures as doing everything on one thread; and memory does not grow with the
// file's length.

#include "Outils.h"
#include "support/Support.h"

#include <algorithm>

namespace corvelle::test
{
TEST (Vitesse, theSpeedEndsTheSummaryAndTheJson)
{
    constexpr double fe = 48000.0;
    DossierTemporaire d;
    ecrireWav (d / "in.wav", bruit (2, (int)(5 * fe), 0.5f, 3), fe, 16);

    const auto texte = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav")});
    ASSERT_EQ (texte.code, 0) << texte.erreurs;
    // The last line: "Speed", twelve spaces, a number with one decimal, "× real time".
    const std::string debut = "\nSpeed            ", fin = "\xc3\x97 real time\n";
    const auto& sortie = texte.sortie;
    const auto ici = sortie.rfind (debut);
    ASSERT_TRUE (ici != std::string::npos && sortie.size() >= ici + debut.size() + fin.size() &&
                 sortie.compare (sortie.size() - fin.size(), fin.size(), fin) == 0)
        << sortie;
    const auto nombre = sortie.substr (ici + debut.size(), sortie.size() - fin.size() - ici - debut.size());
    const bool forme = nombre.size() >= 3 && nombre[nombre.size() - 2] == '.' &&
                       std::all_of (nombre.begin(), nombre.end(), [] (char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
                       std::count (nombre.begin(), nombre.end(), '.') == 1;
    ASSERT_TRUE (forme) << sortie;
    // Five seconds of audio take far less than five seconds.
    EXPECT_GT (std::stod (nombre), 1.0);

    const auto json = executer (RENDER, {chemin (d / "in.wav"), chemin (d / "out.wav"), "--json"});
    ASSERT_EQ (json.code, 0) << json.erreurs;
    const auto v = juce::JSON::parse (juce::String (json.sortie));
    ASSERT_TRUE (v["speed"].isDouble()) << json.sortie;
    EXPECT_GT ((double)v["speed"], 1.0);
}

TEST (Vitesse, threadsChangeNothingAndMemoryStaysFlat)
{
    constexpr double fe = 48000.0;
    DossierTemporaire d;
    // 40 s: many more pieces than the threads' buffers, so that their ring wraps.
    ecrireWav (d / "long.wav", bruit (2, (int)(40 * fe), 0.7f, 4), fe, 24);
    ecrireWav (d / "court.wav", bruit (2, (int)(4 * fe), 0.7f, 4), fe, 24);
    const std::vector<std::string> reglages{"--set", "threshold=-24", "--set", "ratio=10:1", "--json"};

    auto rendre = [&] (const char* entree, const char* sortie, bool unSeulFil)
    {
        std::vector<std::string> a{chemin (d / entree), chemin (d / sortie)};
        a.insert (a.end(), reglages.begin(), reglages.end());
        if (unSeulFil)
            a.push_back ("--single-thread");
        auto r = executer (RENDER, a);
        EXPECT_EQ (r.code, 0) << r.erreurs;
        return r;
    };
    const auto avec = rendre ("long.wav", "avec.wav", false);
    const auto sans = rendre ("long.wav", "sans.wav", true);
    juce::MemoryBlock a, b;
    ASSERT_TRUE ((d / "avec.wav").loadFileAsData (a));
    ASSERT_TRUE ((d / "sans.wav").loadFileAsData (b));
    EXPECT_TRUE (a == b) << "the threaded render wrote other bytes";
    // Every figure alike but the speed (and the output's name).
    auto sansVitesse = [] (const std::string& json)
    {
        auto v = juce::JSON::parse (juce::String (json));
        v.getDynamicObject()->removeProperty ("speed");
        v.getDynamicObject()->removeProperty ("output");
        return juce::JSON::toString (v, true);
    };
    EXPECT_EQ (sansVitesse (avec.sortie), sansVitesse (sans.sortie));

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    // Ten times the audio (15 MB of samples more in 32-bit float), not a MiB more memory.
    const auto court = rendre ("court.wav", "court-out.wav", false);
    EXPECT_LE (avec.memoireMaxKio, court.memoireMaxKio + 1024) << avec.memoireMaxKio << " KiB against " << court.memoireMaxKio;
#endif
}
} // namespace corvelle::test
