// The window's frame: size, the shipped layout and when the faceplate is rebuilt.

#include "Essai.h"

using corvelle::test::Fenetre;
using R = juce::Rectangle<int>;

TEST (Disposition, fenetreLivree)
{
    Fenetre f;
    const auto& e = f.essai;
    EXPECT_EQ (f.editeur->getBounds(), R (0, 0, 980, 503));
    // Resizable only through the zoom, at the picture's aspect ratio.
    EXPECT_TRUE (f.editeur->isResizable());
    ASSERT_NE (f.editeur->getConstrainer(), nullptr);
    EXPECT_DOUBLE_EQ (f.editeur->getConstrainer()->getFixedAspectRatio(), 980.0 / 503.0);

    EXPECT_EQ (e.zoneTitre(), R (16, 12, 948, 36));
    EXPECT_EQ (e.zonePlaque(), R (16, 56, 948, 349));
    EXPECT_EQ (e.zoneVuGauche(), R (70, 132, 190, 97));
    EXPECT_EQ (e.zoneVuDroit(), R (270, 132, 190, 97));
    EXPECT_EQ (e.zoneVus(), R (70, 132, 390, 97));
    EXPECT_EQ (e.zoneStatut(), R (22, 413, 936, 20));

    const std::map<juce::String, juce::Point<int>> coins{
        {"threshold", {101, 284}}, {"makeUp", {301, 284}}, {"ratio", {490, 116}}, {"attack", {638, 116}},
        {"release", {786, 116}},   {"mix", {490, 284}},    {"scHpf", {638, 284}}};
    for (auto [id, b] : e.boutons())
    {
        EXPECT_EQ (b->getBounds(), R (coins.at (id).x, coins.at (id).y, 128, 118)) << id;
        EXPECT_EQ (b->curseur.getBounds(), R (28, 20, 71, 71)) << id;
    }

    EXPECT_EQ (e.imageFond().getWidth(), 1896);
    EXPECT_EQ (e.imageFond().getHeight(), 698);
}

TEST (Disposition, avantLesBoutonsSeulLeCadre)
{
    Fenetre f;
    auto& e = f.essai;
    auto bouton = std::move (e.threshold()); // as if the knobs were not built yet
    e.contenu().setSize (700, 400);          // the picture laid out at another size
    e.disposer();
    EXPECT_EQ (e.zoneTitre(), R (16, 12, 668, 36));
    EXPECT_EQ (e.zonePlaque(), R (16, 56, 668, 246)); // 668 / 2.7142856 = 246.1
    EXPECT_EQ (e.zoneStatut(), R (22, 310, 656, 20));
    EXPECT_EQ (e.zoneVuGauche(), R (70, 132, 190, 97)); // untouched
    EXPECT_EQ (e.imageFond().getWidth(), 1896);         // not rebuilt
    e.threshold() = std::move (bouton);
}

TEST (Disposition, lePlateauNeSeRefaitQueSiSaLargeurChange)
{
    Fenetre f;
    const auto avant = f.essai.imageFond();

    // The picture laid out at other sizes.
    f.essai.contenu().setSize (980, 560);
    f.essai.disposer();
    EXPECT_TRUE (f.essai.imageFond() == avant); // same pixel data
    EXPECT_EQ (f.essai.zoneStatut(), R (22, 413, 936, 20));

    f.essai.contenu().setSize (1000, 503);
    f.essai.disposer();
    EXPECT_FALSE (f.essai.imageFond() == avant);
    EXPECT_EQ (f.essai.imageFond().getWidth(), 2 * 968);
    EXPECT_EQ (f.essai.imageDevant().getWidth(), 2 * 968);
}

TEST (Disposition, milieuxArrondisAuPair)
{
    // 131.5 -> 132 and 132.5 -> 132: a half goes to the even neighbour.
    EXPECT_EQ (corvelle::auPlusPres (131.5), 132);
    EXPECT_EQ (corvelle::auPlusPres (132.5), 132);
    EXPECT_EQ (corvelle::auPlusPres (-0.5), 0);
    EXPECT_EQ (corvelle::auPlusPres (349.26), 349);
}
