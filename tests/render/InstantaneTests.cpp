// corvelle-snapshot, run as a user runs it: the states the window shows that the
// in-process golden images do not cover (an Auto summary in the status line, the
// analyser linked, Auto failing), each matched against its golden picture.

#include "Outils.h"
#include "support/Golden.h"

#include <gtest/gtest.h>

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
