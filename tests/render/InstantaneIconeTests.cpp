// corvelle-snapshot --icon, run as tools/image/icones.sh runs it: the PNG is the
// shipped icon of that size; a size or an argument list it does not take is
// refused with the usage and writes nothing; a path it cannot write is reported.

#include "Outils.h"
#include "support/Golden.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvelle::test;
const std::string INSTANTANE = "tools/snapshot/corvelle-snapshot";
} // namespace

TEST (InstantaneIcone, CommeLIconeLivree)
{
    DossierTemporaire dossier;
    const auto png = dossier / "icone.png";
    const auto r = executer (INSTANTANE, {"--icon", "48", chemin (png)});
    ASSERT_EQ (r.code, 0) << r.erreurs;
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 48);
    EXPECT_EQ (image.getHeight(), 48);
    EXPECT_TRUE (
        conformeAuFichier (image, juce::File (CORVELLE_SOURCE_DIR).getChildFile ("editor/assets/icones/corvelle-48.png"), 0.1));
    EXPECT_NE (r.sortie.find ("(48 x 48)"), std::string::npos) << r.sortie;

    // The bounds of the sizes taken, and an existing file replaced.
    for (const char* taille : {"16", "1024"})
    {
        const auto bornee = executer (INSTANTANE, {"--icon", taille, chemin (png)});
        EXPECT_EQ (bornee.code, 0) << taille << bornee.erreurs;
        EXPECT_EQ (juce::ImageFileFormat::loadFrom (png).getWidth(), juce::String (taille).getIntValue()) << taille;
    }
}

TEST (InstantaneIcone, RefusSansRienEcrire)
{
    DossierTemporaire dossier;
    const auto png = dossier / "icone.png";
    for (const char* taille : {"15", "1025", "0", "-32", "abc", "48px", "4.8", "", "00048000"})
    {
        const auto r = executer (INSTANTANE, {"--icon", taille, chemin (png)});
        EXPECT_EQ (r.code, 64) << taille;
        EXPECT_NE (r.erreurs.find ("--icon SIZE"), std::string::npos) << taille << r.erreurs;
    }
    EXPECT_EQ (executer (INSTANTANE, {"--icon", "48"}).code, 64);
    EXPECT_EQ (executer (INSTANTANE, {"--icon", "48", chemin (png), "--theme", "dark"}).code, 64);
    EXPECT_FALSE (png.exists());

    // A folder that does not exist: a message naming the path, code 1, nothing written.
    const auto ailleurs = dossier / "absent";
    const auto r = executer (INSTANTANE, {"--icon", "32", chemin (ailleurs.getChildFile ("icone.png"))});
    EXPECT_EQ (r.code, 1);
    EXPECT_NE (r.erreurs.find ("absent/icone.png"), std::string::npos) << r.erreurs;
    EXPECT_EQ (dossier.contenu(), std::vector<std::string>{});

    const auto aide = executer (INSTANTANE, {"--help"});
    EXPECT_EQ (aide.code, 0);
    EXPECT_NE (aide.sortie.find ("--icon SIZE OUT.png"), std::string::npos) << aide.sortie;
}
