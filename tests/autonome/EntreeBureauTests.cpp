// The Standalone's desktop entry: valid for desktop-file-validate, and naming
// the command and the icon the package installs.

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace
{
const juce::File ENTREE = juce::File (CORVELLE_SOURCE_DIR).getChildFile ("processor/autonome/corvelle.desktop");

// desktop-file-validate from the PATH, or nothing.
juce::File validateur()
{
    for (const auto& dossier : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (dossier.startsWithChar ('/'))
            if (const auto f = juce::File (dossier).getChildFile ("desktop-file-validate"); f.existsAsFile())
                return f;
    return {};
}

struct Validation
{
    int code = -1;
    juce::String sortie;
};

Validation valider (const juce::File& outil, const juce::File& entree)
{
    juce::ChildProcess p;
    Validation v;
    if (! p.start (juce::StringArray{outil.getFullPathName(), entree.getFullPathName()}))
        return v;
    v.sortie = p.readAllProcessOutput();
    if (p.waitForProcessToFinish (30000))
        v.code = (int)p.getExitCode();
    return v;
}

// The value of `cle` in the [Desktop Entry] group, or nothing.
juce::String valeur (const juce::StringArray& lignes, const juce::String& cle)
{
    for (const auto& l : lignes)
        if (l.startsWith (cle + "="))
            return l.fromFirstOccurrenceOf ("=", false, false);
    return {};
}
} // namespace

TEST (EntreeBureau, ValideSelonDesktopFileValidate)
{
    const auto outil = validateur();
    if (outil == juce::File())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/deps.sh --tests installs desktop-file-utils)";
    ASSERT_TRUE (ENTREE.existsAsFile());

    // No error, no warning, no hint: the tool prints nothing for a clean entry.
    const auto v = valider (outil, ENTREE);
    EXPECT_EQ (v.code, 0) << v.sortie;
    EXPECT_EQ (v.sortie.trim(), "") << v.sortie;

    // The same entry with an unknown category is refused: the tool's verdict is read.
    const auto copie = juce::File::createTempFile (".desktop");
    ASSERT_TRUE (copie.replaceWithText (ENTREE.loadFileAsString().replace ("Categories=", "Categories=PasUneCategorie;")));
    const auto refus = valider (outil, copie);
    copie.deleteFile();
    EXPECT_NE (refus.code, 0) << refus.sortie;
    EXPECT_TRUE (refus.sortie.contains ("PasUneCategorie")) << refus.sortie;
}

TEST (EntreeBureau, CommandeEtIconeDuPaquet)
{
    juce::StringArray lignes;
    lignes.addLines (ENTREE.loadFileAsString());
    ASSERT_EQ (lignes[0], "[Desktop Entry]");
    EXPECT_EQ (valeur (lignes, "Type"), "Application");
    EXPECT_EQ (valeur (lignes, "Name"), "Corvelle");
    EXPECT_EQ (valeur (lignes, "Exec"), "corvelle"); // /usr/bin/corvelle
    EXPECT_EQ (valeur (lignes, "Terminal"), "false");
    EXPECT_EQ (valeur (lignes, "StartupWMClass"), "Corvelle"); // the class the framework gives the window: the app's name
    EXPECT_TRUE (valeur (lignes, "Categories").startsWith ("AudioVideo;Audio;"));
    // The icon's theme name is the stem of the hicolor PNGs shipped beside the editor.
    const auto icone = valeur (lignes, "Icon");
    EXPECT_EQ (icone, "corvelle");
    for (int t : {16, 48, 512})
        EXPECT_TRUE (juce::File (CORVELLE_SOURCE_DIR)
                         .getChildFile ("editor/assets/icones/" + icone + "-" + juce::String (t) + ".png")
                         .existsAsFile())
            << t;
}
