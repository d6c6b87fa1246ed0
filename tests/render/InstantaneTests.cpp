// corvelle-snapshot, run as a user runs it: the states the window shows that the
// in-process golden images do not cover (an Auto summary in the status line, the
// analyser linked, Auto failing, a preset in slot B, a user's preset), each
// matched against its golden picture.

#include "Outils.h"
#include "support/Golden.h"
#include "support/Support.h"

#include "processor/Perso.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace corvelle::test;
const std::string INSTANTANE = "tools/snapshot/corvelle-snapshot";
} // namespace

TEST (Instantane, EtatsDeLaFenetreCommeLesModeles)
{
    const struct
    {
        const char* nom;
        std::vector<std::string> options;
    } cas[] = {
        {"instantane_sombre_resume_relie",
         {"--theme", "dark", "--reduction", "2.1", "--linked", "--message",
          "Colle de bus : Threshold \xe2\x88\x92"
          "18,3 dB, 2:1 \xe2\x86\x92 2,0 dB de r\xc3\xa9"
          "duction, Make-Up +2 dB"}},
        {"instantane_clair_echec",
         {"--theme", "light", "--auto-state", "echec", "--message",
          "je n'ai presque rien entendu : lance la lecture d'un passage o\xc3\xb9 \xc3\xa7"
          "a joue, puis clique sur Auto"}},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DossierTemporaire dossier;
        const auto png = dossier / "fenetre.png";
        auto arguments = c.options;
        arguments.insert (arguments.begin(), chemin (png));
        const auto r = executer (INSTANTANE, arguments);
        ASSERT_EQ (r.code, 0) << r.erreurs;
        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 980);
        EXPECT_EQ (image.getHeight(), 503);
        EXPECT_TRUE (conformeAuGolden (image, "editor", c.nom, 0.05));
    }
}

namespace
{
juce::Image instantane (const std::vector<std::string>& options, int* code = nullptr)
{
    DossierTemporaire dossier;
    const auto png = dossier / "fenetre.png";
    auto arguments = options;
    arguments.insert (arguments.begin(), chemin (png));
    const auto r = executer (INSTANTANE, arguments);
    if (code != nullptr)
        *code = r.code;
    return r.code == 0 ? juce::ImageFileFormat::loadFrom (png) : juce::Image();
}

juce::Image ramenerA100 (const juce::Image& source)
{
    juce::Image image (juce::Image::ARGB, 980, 503, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, juce::Rectangle<float> (980.0f, 503.0f));
    return image;
}
} // namespace

TEST (Instantane, Zoom)
{
    // Sizes: 980 and 503 times the zoom, halves rounded up, times the scale.
    const struct
    {
        std::vector<std::string> options;
        int w, h;
    } tailles[] = {{{"--zoom", "75"}, 735, 377},    {{"--zoom", "125"}, 1225, 629},
                   {{"--zoom", "150"}, 1470, 755},  {{"--zoom", "175"}, 1715, 880},
                   {{"--zoom", "200"}, 1960, 1006}, {{"--zoom", "150", "--scale", "2"}, 2940, 1510}};
    for (const auto& t : tailles)
    {
        const auto image = instantane (t.options);
        ASSERT_TRUE (image.isValid()) << t.options[1];
        EXPECT_EQ (image.getWidth(), t.w) << t.options[1];
        EXPECT_EQ (image.getHeight(), t.h) << t.options[1];
    }

    // 100 % is today's picture, pixel for pixel.
    const auto cent = instantane ({"--theme", "dark", "--reduction", "6"});
    EXPECT_EQ (ecartMoyen (instantane ({"--theme", "dark", "--reduction", "6", "--zoom", "100"}), cent), 0.0);

    // 150 % and 200 % in both themes: the window's golden pictures, and scaled
    // back to 980 x 503 the 100 % one.
    for (const char* theme : {"dark", "light"})
    {
        const auto base = instantane ({"--theme", theme, "--reduction", "6"});
        for (const char* zoom : {"150", "200"})
        {
            const auto image = instantane ({"--theme", theme, "--reduction", "6", "--zoom", zoom});
            ASSERT_TRUE (image.isValid());
            const auto nom = juce::String ("fenetre_") + (juce::String (theme) == "dark" ? "sombre" : "claire") + "_zoom" + zoom;
            EXPECT_TRUE (conformeAuGolden (image, "editor", nom, 0.05));
            const double ecart = ecartMoyen (ramenerA100 (image), base);
            EXPECT_GE (ecart, 0.0) << nom;
            EXPECT_LT (ecart, 1.5) << nom;
        }
    }

    // Anything else is refused with the usage.
    for (const char* faux : {"74", "201", "abc", "150%", "1e2", "-100", ""})
    {
        int code = 0;
        instantane ({"--zoom", faux}, &code);
        EXPECT_EQ (code, 64) << faux;
    }
}

TEST (Instantane, PresetEtCaseB)
{
    // A home folder of the test's own holding one user preset.
    struct Maison
    {
        DossierTemporaire d;
        std::string avant = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        Maison() { setenv ("HOME", chemin (d.dossier).c_str(), 1); }
        ~Maison() { setenv ("HOME", avant.c_str(), 1); }
    } maison;
    {
        auto p = processeurPret();
        regler (*p, "threshold", -28.0f);
        regler (*p, "makeUp", 9.0f);
        juce::MemoryBlock etat;
        p->getStateInformation (etat);
        juce::String erreur;
        ASSERT_TRUE (corvelle::perso::enregistrer (corvelle::perso::dossier(), "Mon bus", etat, erreur).has_value()) << erreur;
    }

    // A factory preset in slot B, dark; the user's preset, light; each its golden picture.
    const struct
    {
        const char* nom;
        std::vector<std::string> options;
    } cas[] = {
        {"instantane_sombre_b_preset", {"--theme", "dark", "--ab", "b", "--preset", "batterie-parallele"}},
        {"instantane_clair_preset_perso", {"--theme", "light", "--preset", "Mon bus"}},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto image = instantane (c.options);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (conformeAuGolden (image, "editor", c.nom, 0.05));
    }
    // The preset's name is drawn: the same slot with another preset differs in the header.
    const auto autre = instantane ({"--theme", "dark", "--ab", "b", "--preset", "parole"});
    const auto b = instantane ({"--theme", "dark", "--ab", "b", "--preset", "batterie-parallele"});
    EXPECT_GT (ecartMoyen (autre.getClippedImage ({0, 0, 980, 56}), b.getClippedImage ({0, 0, 980, 56})), 0.1);
    // Slot A and slot B of the same preset differ only in the header's keys.
    const auto a = instantane ({"--theme", "dark", "--ab", "a", "--preset", "batterie-parallele"});
    EXPECT_GT (ecartMoyen (a.getClippedImage ({0, 0, 980, 56}), b.getClippedImage ({0, 0, 980, 56})), 0.1);
    EXPECT_EQ (ecartMoyen (a.getClippedImage ({0, 56, 980, 447}), b.getClippedImage ({0, 56, 980, 447})), 0.0);

    // A preset that is nowhere: a refusal naming it, and no picture.
    DossierTemporaire d;
    const auto png = d / "fenetre.png";
    const auto r = executer (INSTANTANE, {chemin (png), "--preset", "nulle-part"});
    EXPECT_EQ (r.code, 1);
    EXPECT_NE (r.erreurs.find ("nulle-part"), std::string::npos) << r.erreurs;
    EXPECT_FALSE (png.exists());
    // Anything but a or b is refused with the usage; --help shows both options.
    EXPECT_EQ (executer (INSTANTANE, {chemin (png), "--ab", "c"}).code, 64);
    EXPECT_EQ (executer (INSTANTANE, {chemin (png), "--preset"}).code, 64);
    // An option where the file belongs is refused, and no file takes its name.
    const auto inverse = executer (INSTANTANE, {"--zoom", "150", chemin (png)});
    EXPECT_EQ (inverse.code, 64);
    EXPECT_NE (inverse.erreurs.find ("comes first"), std::string::npos) << inverse.erreurs;
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("--zoom").exists());
    EXPECT_FALSE (png.exists());
    const auto aide = executer (INSTANTANE, {"--help"});
    EXPECT_EQ (aide.code, 0);
    EXPECT_NE (aide.sortie.find ("--preset NAME"), std::string::npos);
    EXPECT_NE (aide.sortie.find ("--ab b"), std::string::npos);
}
