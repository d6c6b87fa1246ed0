// The status line: its text and how it shares the line with an Auto message.

#include "editor/Palette.h"
#include "editor/Statut.h"
#include "support/Support.h"

#include <gtest/gtest.h>

using corvelle::test::assurerJuce;

namespace
{
// Checks the status line in three stages: the words texteStatut builds, the widths partagerStatut
// gives to status, separator and message, and the columns dessinerStatut really inks. Expected
// texts are written as UTF-8 bytes and go through utf8, since they hold characters outside ASCII.
// The drawing test computes its split from the same text that colonnesEncrees draws, so the two
// must be kept equal. Columns are then searched over half-open ranges that meet without
// overlapping.
juce::String utf8 (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}
} // namespace

TEST (Statut, Texts)
{
    // The literals are cut after some escapes because a hex escape takes in every hex digit that
    // follows: in one piece, \xa9 would swallow the d of "duction". The rows around 0.05 hold the
    // rounding limit: 0.04 reads as 0 dB with no minus sign, 0.05 as 0,1 with one.
    const struct
    {
        float reduction;
        bool relie;
        const char* attendu;
    } cas[] = {
        {0.0f, false,
         "R\xc3\xa9"
         "duction 0 dB \xc2\xb7 aucune latence"},
        {0.04f, false,
         "R\xc3\xa9"
         "duction 0 dB \xc2\xb7 aucune latence"},
        {0.05f, false,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "0,1 dB \xc2\xb7 aucune latence"},
        {3.24f, false,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "3,2 dB \xc2\xb7 aucune latence"},
        {3.26f, false,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "3,3 dB \xc2\xb7 aucune latence"},
        {12.0f, false,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "12,0 dB \xc2\xb7 aucune latence"},
        {3.24f, true,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "3,2 dB \xc2\xb7 aucune latence \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Pelorane"},
        {0.0f, true,
         "R\xc3\xa9"
         "duction 0 dB \xc2\xb7 aucune latence \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Pelorane"},
    };
    for (const auto& c : cas)
        EXPECT_EQ (texteStatut (c.reduction, c.relie), utf8 (c.attendu)) << c.reduction << " " << c.relie;
}

// While the side-chain input drives the detector the line says so, before the link.
TEST (Statut, CleExterne)
{
    // The last row passes cle as false and must give the same words as the two-argument call in
    // the test above.
    const struct
    {
        float reduction;
        bool relie, cle;
        const char* attendu;
    } cas[] = {
        {3.24f, false, true,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "3,2 dB \xc2\xb7 aucune latence \xc2\xb7 cl\xc3\xa9 externe"},
        {0.0f, true, true,
         "R\xc3\xa9"
         "duction 0 dB \xc2\xb7 aucune latence \xc2\xb7 cl\xc3\xa9 externe \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Pelorane"},
        {3.24f, true, false,
         "R\xc3\xa9"
         "duction \xe2\x88\x92"
         "3,2 dB \xc2\xb7 aucune latence \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Pelorane"},
    };
    for (const auto& c : cas)
        EXPECT_EQ (texteStatut (c.reduction, c.relie, c.cle), utf8 (c.attendu)) << c.reduction << " " << c.relie << " " << c.cle;
}

TEST (Statut, WidthSplitWithAMessage)
{
    assurerJuce();
    const auto court = texteStatut (3.2f, false);
    const int naturelle = (int)std::ceil (police (11.0f, false).getStringWidthFloat (court)) + 4;
    // The status is capped at 936 / 3 = 312; a longer text would be held to that, and the wide
    // case below would no longer test the natural width.
    ASSERT_LT (naturelle, 936 / 3);

    // Wide line: the status keeps its own width + 4, the separator 16, the message the rest.
    auto p = partagerStatut (936, court);
    EXPECT_EQ (p.statut, naturelle);
    EXPECT_EQ (p.separateur, 16);
    EXPECT_EQ (p.message, 936 - naturelle - 16);

    // Narrow line: the status is held to a third.
    p = partagerStatut (150, court);
    // 150 / 3 = 50, then 150 - 50 - 16 leaves 84 for the message.
    EXPECT_EQ (p.statut, 50);
    EXPECT_EQ (p.separateur, 16);
    EXPECT_EQ (p.message, 84);

    // Tiny line: the separator takes what is left, the message nothing.
    p = partagerStatut (10, court);
    // Integer division gives 3, and the 7 px left are fewer than the separator's usual 16.
    EXPECT_EQ (p.statut, 3);
    EXPECT_EQ (p.separateur, 7);
    EXPECT_EQ (p.message, 0);
}

namespace
{
// Columns of a 936 × 20 status line drawn on black that received any ink.
std::vector<bool> colonnesEncrees (const juce::String& message)
{
    // The image starts fully transparent, so an alpha above 0 means ink whatever its colour.
    juce::Image image (juce::Image::ARGB, 936, 20, true);
    {
        // The inner block ends the Graphics before the pixels are read.
        juce::Graphics g (image);
        dessinerStatut (g, image.getBounds(), texteStatut (3.2f, true), message, SOMBRE);
    }
    std::vector<bool> encre (936, false);
    for (int x = 0; x < 936; ++x)
        for (int y = 0; y < 20; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                encre[(size_t)x] = true;
    return encre;
}

bool encreEntre (const std::vector<bool>& encre, int de, int a)
{
    // The range is clamped to the line, and an empty or reversed one simply has no ink.
    for (int x = std::max (de, 0); x < std::min (a, (int)encre.size()); ++x)
        if (encre[(size_t)x])
            return true;
    return false;
}
} // namespace

TEST (Statut, DrawnWhereTheSplitSays)
{
    assurerJuce();
    const auto statut = texteStatut (3.2f, true);
    const auto p = partagerStatut (936, statut);

    const auto seul = colonnesEncrees ({});
    EXPECT_TRUE (encreEntre (seul, 0, p.statut));
    // Without a message the separator must vanish too, so nothing lies past the status.
    EXPECT_FALSE (encreEntre (seul, p.statut, 936));

    const auto partage = colonnesEncrees ("Auto : batterie, seuil \xe2\x88\x92"
                                          "18 dB.");
    EXPECT_TRUE (encreEntre (partage, 0, p.statut));
    EXPECT_TRUE (encreEntre (partage, p.statut, p.statut + p.separateur));   // the separator
    EXPECT_TRUE (encreEntre (partage, p.statut + p.separateur, 936));        // the message
    EXPECT_FALSE (encreEntre (partage, p.statut + p.separateur + 300, 936)); // a short message stays short
}
