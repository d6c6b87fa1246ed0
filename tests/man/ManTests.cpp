// Each program's man page against the program itself: the options its --help
// names are exactly those the page's OPTIONS section documents, the page
// compiles with scdoc, and --version prints the project's version. All of it
// without a display, which the Standalone app needs only for its window.

#include "Extraction.h"
#include "support/Lancement.h"

#include <gtest/gtest.h>

#include <iostream>

namespace corvelle::test
{
namespace
{
    struct Programme
    {
        const char* nom;
        const char* binaire;
        const char* page; // scdoc source
    };

    const Programme PROGRAMMES[] = {
        {"corvelle", CORVELLE_PROGRAMME_AUTONOME, CORVELLE_SOURCE_DIR "/processor/autonome/corvelle.1.scd"},
        {"corvelle-render", CORVELLE_PROGRAMME_RENDER, CORVELLE_SOURCE_DIR "/tools/render/corvelle-render.1.scd"},
        {"corvelle-monitor", CORVELLE_PROGRAMME_MONITOR, CORVELLE_SOURCE_DIR "/tools/monitor/corvelle-monitor.1.scd"},
        {"corvelle-snapshot", CORVELLE_PROGRAMME_SNAPSHOT, CORVELLE_SOURCE_DIR "/tools/snapshot/corvelle-snapshot.1.scd"},
    };

    // Every program here runs without a display, as on a build machine.
    Execution lancerSansEcran (const std::string& programme, const std::vector<std::string>& arguments,
                               const std::string& entree = "/dev/null")
    {
        return lancer (programme, arguments, {entree, {"DISPLAY", "WAYLAND_DISPLAY"}});
    }

    void PrintTo (const Programme& p, std::ostream* flux)
    {
        *flux << p.nom;
    }

    std::string liste (const std::set<std::string>& noms)
    {
        std::string texte;
        for (const auto& n : noms)
            texte += (texte.empty() ? "" : " ") + n;
        return texte;
    }

    class PageDuProgramme : public testing::TestWithParam<Programme>
    {
    };

    TEST_P (PageDuProgramme, DocumenteExactementLesOptionsDeSonAide)
    {
        const auto& p = GetParam();
        const auto aide = lancerSansEcran (p.binaire, {"--help"});
        ASSERT_EQ (aide.code, 0) << aide.erreurs;
        const auto dansLAide = optionsDeLAide (aide.sortie);
        const auto dansLaPage = optionsDeLaPage (contenu (p.page));
        // Every program answers both; a help that names neither is not the help.
        EXPECT_TRUE (dansLAide.count ("--help") == 1 && dansLAide.count ("--version") == 1) << aide.sortie;

        for (const auto& o : dansLAide)
            EXPECT_EQ (dansLaPage.count (o), 1u)
                << p.nom << " --help names " << o << ", the OPTIONS section of " << p.page << " does not";
        for (const auto& o : dansLaPage)
            EXPECT_EQ (dansLAide.count (o), 1u) << p.page << " documents " << o << ", " << p.nom << " --help does not";
        std::cout << p.nom << ": " << liste (dansLAide) << "\n";
    }

    TEST_P (PageDuProgramme, SeCompileAvecScdoc)
    {
        const auto scdoc = dansLeChemin ("scdoc");
        if (scdoc.empty())
            GTEST_SKIP() << "scdoc is not installed (scripts/deps.sh --tests installs it)";
        const auto r = lancerSansEcran (scdoc, {}, GetParam().page);
        EXPECT_EQ (r.code, 0) << r.erreurs;
        EXPECT_NE (r.sortie.find (".TH"), std::string::npos) << "no man page out of " << GetParam().page;
    }

    TEST_P (PageDuProgramme, VersionDuProjet)
    {
        const auto& p = GetParam();
        const auto r = lancerSansEcran (p.binaire, {"--version"});
        EXPECT_EQ (r.code, 0) << r.erreurs;
        EXPECT_EQ (r.sortie, std::string (p.nom) + " " + CORVELLE_VERSION + "\n");
        EXPECT_EQ (r.erreurs, "");
    }

    INSTANTIATE_TEST_SUITE_P (Programmes, PageDuProgramme, testing::ValuesIn (PROGRAMMES),
                              [] (const auto& info)
                              {
                                  std::string nom;
                                  for (const char c : std::string (info.param.nom))
                                      nom += c == '-' ? '_' : c;
                                  return nom;
                              });

    // The Standalone app answers the help without a display, and refuses an
    // option it does not know in one line, with status 2, before it looks for one.
    TEST (Autonome, AideEtRefusSansEcran)
    {
        const auto aide = lancerSansEcran (CORVELLE_PROGRAMME_AUTONOME, {"--help"});
        EXPECT_EQ (aide.code, 0);
        EXPECT_EQ (aide.sortie.rfind ("usage: corvelle ", 0), 0u) << aide.sortie;
        EXPECT_EQ (aide.erreurs, "");

        struct Cas
        {
            std::vector<std::string> arguments;
            int code;
            std::string erreurs;
        };
        const Cas cas[] = {
            {{"--fullscreen"}, 2, "corvelle: unknown option '--fullscreen' (see --help)\n"},
            {{"-x", "--help"}, 2, "corvelle: unknown option '-x' (see --help)\n"},
            {{"fichier", "-h"}, 0, ""},
            // Past "--" nothing is an option: the app goes on to look for a display.
            {{"--", "--help"}, 1, "corvelle: no display: set DISPLAY or run under xvfb-run\n"},
            {{}, 1, "corvelle: no display: set DISPLAY or run under xvfb-run\n"},
        };
        for (const auto& c : cas)
        {
            const auto r = lancerSansEcran (CORVELLE_PROGRAMME_AUTONOME, c.arguments);
            EXPECT_EQ (r.code, c.code) << testing::PrintToString (c.arguments);
            EXPECT_EQ (r.erreurs, c.erreurs) << testing::PrintToString (c.arguments);
        }
    }

    // The extraction itself, on the forms the helps and the pages use.
    TEST (Extraction, OptionsDUneAide)
    {
        struct Cas
        {
            const char* texte;
            std::set<std::string> options;
        };
        const Cas cas[] = {
            {"usage: corvelle-render IN OUT [--preset NAME] [--set ID=VALUE]...", {"--preset", "--set"}},
            {"  -j N, --jobs N     batch", {"-j", "--jobs"}},
            {"[--help | --version]", {"--help", "--version"}},
            {"(--json still prints)", {"--json"}},
            {"a side-chain input at -18.5 dB, OUT '-' is stdout", {}},
        };
        for (const auto& c : cas)
            EXPECT_EQ (optionsDeLAide (c.texte), c.options) << c.texte;
    }

    TEST (Extraction, OptionsDUnePage)
    {
        const std::string page = "x(1)\n\n# SYNOPSIS\n\n*x* [*--pas-ici*]\n\n# OPTIONS\n\n"
                                 "*--port* _N_\n\tListen on _N_, see *--json*.\n\n"
                                 "*-j* _N_, *--jobs* _N_\n\tBatch.\n\n"
                                 "Value options take *--block=256* too.\n\n"
                                 "# EXAMPLES\n\n*--pas-la*\n";
        EXPECT_EQ (optionsDeLaPage (page), (std::set<std::string>{"--port", "-j", "--jobs"}));
        EXPECT_TRUE (optionsDeLaPage ("x(1)\n\n# NAME\n\n*--nulle*\n").empty());
    }
} // namespace
} // namespace corvelle::test
