// The light/dark theme: the palette, the tooltip colours, and the faceplate left alone.

#include "Essai.h"

using corvelle::test::Fenetre;

namespace
{
juce::Colour couleurBulle (EssaiEditeur& e, int id)
{
    return e.styleBulles().findColour (id);
}
} // namespace

TEST (Theme, bascule)
{
    Fenetre f;
    auto& e = f.essai;
    const auto fond = e.imageFond();
    const auto devant = e.imageDevant();
    juce::LookAndFeel_V4 sombreDuCadre (juce::LookAndFeel_V4::getDarkColourScheme());

    f.editeur->appliquerTheme (false);
    EXPECT_EQ (paletteActuelle, &CLAIR);
    EXPECT_EQ (couleurBulle (e, juce::TooltipWindow::backgroundColourId), juce::Colour (0xFFFFFFFFu));
    EXPECT_EQ (couleurBulle (e, juce::TooltipWindow::textColourId), juce::Colour (0xFF17151Fu));
    EXPECT_EQ (couleurBulle (e, juce::TooltipWindow::outlineColourId), juce::Colour (0xFFC6C3D3u));
    EXPECT_EQ (&e.bulles().getLookAndFeel(), &e.styleBulles());

    f.editeur->appliquerTheme (true);
    EXPECT_EQ (paletteActuelle, &SOMBRE);
    for (auto id :
         {juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId, juce::TooltipWindow::outlineColourId})
        EXPECT_EQ (couleurBulle (e, id), sombreDuCadre.findColour (id)) << id;

    // The faceplate is theme-independent: never rebuilt by a switch.
    EXPECT_TRUE (e.imageFond() == fond);
    EXPECT_TRUE (e.imageDevant() == devant);
}

TEST (Theme, laNotificationEtLeSondageAppliquentUnChangementUneFois)
{
    Fenetre f;
    auto& e = f.essai;
    const bool systeme = tormise::theme::apparenceSombre();

    // The notification: a state that differs from the last one seen is applied.
    e.suivi().sombre = ! systeme;
    f.editeur->appliquerTheme (! systeme);
    e.suivi().darkModeSettingChanged();
    EXPECT_EQ (e.suivi().sombre, systeme);
    EXPECT_EQ (paletteActuelle, systeme ? &SOMBRE : &CLAIR);

    // Already seen: nothing is called again.
    int appels = 0;
    auto rappel = e.suivi().rappel;
    e.suivi().rappel = [&] (bool b)
    {
        ++appels;
        rappel (b);
    };
    e.suivi().darkModeSettingChanged();
    EXPECT_EQ (appels, 0);

    // The poll runs on every 30th tick only.
    e.suivi().sombre = ! systeme;
    f.editeur->appliquerTheme (! systeme);
    e.tics() = 0;
    double t = e.dernierTic();
    for (int i = 0; i < 29; ++i)
        e.tic (t += 33.0);
    EXPECT_EQ (appels, 0);
    EXPECT_EQ (e.tics(), 29);
    e.tic (t += 33.0);
    EXPECT_EQ (appels, 1);
    EXPECT_EQ (e.tics(), 0);
    EXPECT_EQ (paletteActuelle, systeme ? &SOMBRE : &CLAIR);
}
