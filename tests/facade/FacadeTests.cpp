// The faceplate build: its random generators, its determinism, the ageing pass
// on pixels whose answer is known, and the glass layer.

#include "Scene.h"
#include "editor/Vu.h"
#include "support/Support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvelle::test;

namespace
{
// Checks the faceplate build from its random numbers up to the finished pixels. The fixture builds
// one pair of images before its first test and drops it after its last, so the tests must only
// read it. The ageing tests also make plates of their own, run facade::vieillir over them with a
// usure drawn from seed 7, and use loinDeTout to find points whose colour can be worked out by
// hand. Geometry is in faceplate px, while the images hold two pixels per faceplate px each way.
struct Facade : ::testing::Test
{
    static void SetUpTestSuite()
    {
        assurerJuce();
        images = facade::construire (sceneLivree());
    }
    static void TearDownTestSuite() { images = {}; }
    static inline facade::Images images;
};

// The 48-bit LCG the faceplate's draws are specified with, written out.
struct Lcg
{
    std::uint64_t etat;
    std::uint32_t suivant()
    {
        // The product may wrap at 64 bits without harm, since the mask keeps only the low 48. Seed
        // 3 gives 3 * 25214903917 + 11 = 75644711762, and dropping its low 16 bits makes the first
        // draw 1154246.
        etat = (etat * 0x5DEECE66Dull + 11) & ((1ull << 48) - 1);
        return (std::uint32_t) (etat >> 16);
    }
};
} // namespace

TEST (Generateur, FrameworkRandomIsTheSpecifiedLcg)
{
    for (const int graine : {3, 7, 11, 12, 13, 23, 33})
    {
        juce::Random juceAlea (graine);
        Lcg lcg{(std::uint64_t)graine};
        for (int i = 0; i < 200; ++i)
        {
            // The three kinds of draw alternate on one stream. Each must take exactly one step of
            // both generators, or every later comparison would be out of step.
            switch (i % 3)
            {
                case 0:
                {
                    float attendu = (float)lcg.suivant() / 4294967296.0f;
                    // Draws from 4294967168 up round to 2^32 as a float and would give 1.0; they
                    // are held just under it, so the range stays half-open.
                    if (attendu >= 1.0f)
                        attendu = 1.0f - std::ldexp (1.0f, -23);
                    ASSERT_EQ (juceAlea.nextFloat(), attendu) << "seed " << graine << " draw " << i;
                    break;
                }
                case 1:
                    // The high half of the product scales the draw to 0..6 without a modulo:
                    // 0x80000000 * 7 >> 32 gives 3.
                    ASSERT_EQ (juceAlea.nextInt (7), (int)(((std::uint64_t)lcg.suivant() * 7) >> 32));
                    break;
                default:
                    ASSERT_EQ (juceAlea.nextBool(), (lcg.suivant() & 0x40000000u) != 0);
            }
        }
    }
}

TEST (Bruit, LatticeIsRowMajorAndHeldAtTheFarEdges)
{
    const facade::Bruit b (948, 349, 61, 3);
    // 18 columns at a step of 61 reach 17 * 61 = 1037, past the width of 948, and 8 rows reach
    // 427, past 349, so the lattice encloses the whole plate.
    ASSERT_EQ (b.colonnes, 18);
    ASSERT_EQ (b.rangees, 8);
    // Point (5, 2) must read index 2 * 18 + 5 = 41; the unequal pairs would expose swapped axes.
    for (const auto& [i, j] : std::initializer_list<std::pair<int, int>>{{0, 0}, {5, 2}, {16, 6}, {3, 5}})
        EXPECT_FLOAT_EQ (b.valeur ((float)i * 61.0f, (float)j * 61.0f), b.valeurs[(size_t)(j * 18 + i)]);
    // Half-way between two lattice points the smoothstep weight is one half.
    EXPECT_FLOAT_EQ (b.valeur (61.0f * 2.5f, 0.0f), 0.5f * (b.valeurs[2] + b.valeurs[3]));
    // Beyond the far edges the last lattice point is held.
    EXPECT_NEAR (b.valeur (1e6f, 1e6f), b.valeurs.back(), 1e-6f);
}

TEST_F (Facade, TwoBuildsGiveIdenticalPixels)
{
    ASSERT_EQ (images.fond.getWidth(), 1896);
    ASSERT_EQ (images.fond.getHeight(), 698);
    ASSERT_EQ (images.devant.getBounds(), images.fond.getBounds());
    const auto encore = facade::construire (sceneLivree());
    EXPECT_EQ (empreinte (encore.fond), empreinte (images.fond));
    EXPECT_EQ (empreinte (encore.devant), empreinte (images.devant));
}

TEST_F (Facade, FaceplateIsOpaque)
{
    const juce::Image::BitmapData d (images.fond, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            ASSERT_EQ (pixelBrut (d, x, y).getAlpha(), 255) << x << "," << y;
}

TEST_F (Facade, GlassIsTransparentAwayFromTheMeters)
{
    const auto scene = sceneLivree();
    // The meters in image px, grown to the reach of the lamps' spill below them.
    juce::RectangleList<int> meters;
    for (const auto zone : {scene.vuGauche, scene.vuDroit})
    {
        // Scene zones are in window coordinates; taking off the plate's corner (16, 56) moves the
        // left meter from (70, 132) to (54, 76).
        const auto r = (zone - scene.plaque.getPosition()).toFloat();
        const GeometrieVu geo (r);
        auto etendue = r;
        for (const float px : {0.095f, 0.905f})
        {
            const juce::Point<float> lampe{geo.face.getX() + px * geo.face.getWidth(),
                                           geo.face.getY() + 0.916f * geo.face.getHeight()};
            // The square reaches 0.36 of the face height around each lamp, so with the lamp at
            // 0.916 the zone goes down to 1.276, below the face.
            etendue = etendue.getUnion (
                juce::Rectangle<float> (0.72f * geo.face.getHeight(), 0.72f * geo.face.getHeight()).withCentre (lampe));
        }
        // Rounding outward plus one pixel keeps partly covered edge pixels inside the zone.
        meters.add ((etendue * 2.0f).getSmallestIntegerContainer().expanded (1));
    }

    const juce::Image::BitmapData d (images.devant, juce::Image::BitmapData::readOnly);
    // Without this count a blank layer would pass the test.
    int visibles = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
        {
            const auto a = pixelBrut (d, x, y).getAlpha();
            if (! meters.containsPoint ({x, y}))
                ASSERT_EQ (a, 0) << x << "," << y;
            else if (a > 0)
                ++visibles;
        }
    EXPECT_GT (visibles, 10000); // the glass itself is there
}

namespace
{
// Whether every wear and grime mask is zero at (x, y) (faceplate px).
bool loinDeTout (float x, float y, float W, float H, const facade::Usure& u)
{
    // The limits in this function must cover the masks vieillir paints: if a mask grows, its limit
    // has to grow too, or marked pixels would be tested as plain ones.
    if (std::min ({x, W - x, y, H - y}) < 27.0f)
        return false;
    for (const auto s : facade::vis (W, H))
        if (s.getDistanceFrom ({x, y}) < 23.0f)
            return false;
    // A ring mark has a radius of 33 with 9 px either side, so only distances between 24 and 42
    // are refused; the middle of the ring is accepted.
    for (const auto& a : u.anneaux)
        if (std::abs (a.centre.getDistanceFrom ({x, y}) - 33.0f) < 9.0f)
            return false;
    for (const auto& f : u.frottements)
        if (std::hypot ((x - f.centre.x) / f.rayonX, (y - f.centre.y) / f.rayonY) < 1.05f)
            return false;
    return true;
}

juce::Image copie (const juce::Image& i)
{
    // A juce::Image is a handle on shared pixels; a plain copy would be aged along with the
    // original.
    return i.createCopy();
}

juce::Image uni (int W, int H, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 2 * W, 2 * H, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST_F (Facade, UnmarkedPixelsAreThePictureTimesTheAgeTint)
{
    const auto scene = sceneLivree();
    const int W = 948, H = 349;
    juce::Random alea (7);
    const auto avant = facade::peindreBase (W, H);
    const auto impression = facade::peindreImpression (W, H, scene);
    // The same usure must go to vieillir and to loinDeTout, or the points taken as plain would not
    // be those the ageing left plain.
    const auto usure = facade::preparerUsure ((float)W, (float)H, scene.boutons, alea);
    auto apres = copie (avant);
    facade::vieillir (apres, impression, usure, (float)W, (float)H);

    const juce::Image::BitmapData dAvant (avant, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dApres (apres, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dImpression (impression, juce::Image::BitmapData::readOnly);
    int verifies = 0;
    for (int r = 1; r < 2 * H; r += 7)
        for (int c = 1; c < 2 * W; c += 7)
        {
            const float x = ((float)c + 0.5f) / 2.0f, y = ((float)r + 0.5f) / 2.0f;
            if (pixelBrut (dImpression, c, r).getAlpha() != 0 || ! loinDeTout (x, y, (float)W, (float)H, usure))
                continue;
            const auto p = pixelBrut (dAvant, c, r), q = pixelBrut (dApres, c, r);
            // A channel of 200 becomes 194 in red, 190 in green and 180 in blue; one level either
            // way allows for rounding.
            ASSERT_NEAR (q.getRed(), std::floor (p.getRed() * 0.97f), 1) << c << "," << r;
            ASSERT_NEAR (q.getGreen(), std::floor (p.getGreen() * 0.95f), 1) << c << "," << r;
            ASSERT_NEAR (q.getBlue(), std::floor (p.getBlue() * 0.90f), 1) << c << "," << r;
            ASSERT_EQ (q.getAlpha(), 255);
            ++verifies;
        }
    // The grid has 271 * 100 = 27100 points; this floor keeps the test from passing because nearly
    // all were skipped.
    EXPECT_GT (verifies, 5000);

    // And the finished faceplate agrees wherever the later marks left it alone,
    // e.g. in the open sky between the meters' labels and the groove.
    const juce::Image::BitmapData dFini (images.fond, juce::Image::BitmapData::readOnly);
    const int c = 2 * 455, r = 2 * 250;
    ASSERT_TRUE (loinDeTout ((c + 0.5f) / 2, (r + 0.5f) / 2, (float)W, (float)H, usure));
    EXPECT_EQ (pixelBrut (dFini, c, r).getUnpremultiplied().getInARGBMaskOrder(),
               pixelBrut (dApres, c, r).getUnpremultiplied().getInARGBMaskOrder());
}

TEST_F (Facade, EveryEdgePixelShowsMetal)
{
    // Over a pure magenta plate any green is bare metal (or neutral grime over it).
    const int W = 948, H = 349;
    juce::Random alea (7);
    const auto usure = facade::preparerUsure ((float)W, (float)H, BOUTONS_LIVRES, alea);
    auto plaque = uni (W, H, juce::Colour (0xFFFF00FFu));
    const auto vide = uni (W, H, juce::Colours::transparentBlack);
    facade::vieillir (plaque, vide, usure, (float)W, (float)H);

    const juce::Image::BitmapData d (plaque, juce::Image::BitmapData::readOnly);
    // Green starts at 0 and the tint only multiplies, so the tint cannot raise it.
    auto metal = [&] (int x, int y) { return pixelBrut (d, x, y).getGreen(); };
    for (int x = 0; x < 2 * W; ++x)
    {
        ASSERT_GE (metal (x, 0), 15) << x;
        ASSERT_GE (metal (x, 2 * H - 1), 15) << x;
    }
    for (int y = 0; y < 2 * H; ++y)
    {
        ASSERT_GE (metal (0, y), 15) << y;
        ASSERT_GE (metal (2 * W - 1, y), 15) << y;
    }
    // Away from every mask the magenta only takes the tint.
    EXPECT_EQ (pixelBrut (d, 2 * 455, 2 * 250).getUnpremultiplied().getInARGBMaskOrder(), 0xFFF700E5u);
}

TEST_F (Facade, PrintIsLaidAtFortyFiveToOneHundredPercent)
{
    // White print at full alpha over black, far from the masks: between 45 % and
    // 100 % of the print shows, following the ink noise.
    const int W = 948, H = 349;
    juce::Random alea (7);
    const auto usure = facade::preparerUsure ((float)W, (float)H, BOUTONS_LIVRES, alea);
    auto plaque = uni (W, H, juce::Colours::black);
    const auto encre = uni (W, H, juce::Colours::white);
    facade::vieillir (plaque, encre, usure, (float)W, (float)H);

    const juce::Image::BitmapData d (plaque, juce::Image::BitmapData::readOnly);
    int plusSombre = 255, plusClair = 0;
    for (int r = 1; r < 2 * H; r += 5)
        for (int c = 1; c < 2 * W; c += 5)
        {
            if (! loinDeTout ((c + 0.5f) / 2, (r + 0.5f) / 2, (float)W, (float)H, usure))
                continue;
            // With white over black the red level is the share of print laid times about 247: 60 %
            // laid reads about 148.
            const int rouge = pixelBrut (d, c, r).getRed();
            ASSERT_GE (rouge, (int)(0.45f * 255 * 0.97f) - 1);
            ASSERT_LE (rouge, (int)(255 * 0.97f));
            plusSombre = std::min (plusSombre, rouge);
            plusClair = std::max (plusClair, rouge);
        }
    EXPECT_EQ (plusClair, 247);  // fully laid where the ink noise is low
    EXPECT_LT (plusSombre, 180); // and clearly worn where it is high
}

TEST (FacadeVide, NoAreaGivesEmptyImages)
{
    auto s = sceneLivree (false);
    // The height is kept, so a zero width alone must be enough to give no images.
    s.plaque = {16, 56, 0, 349};
    const auto images = facade::construire (s);
    EXPECT_FALSE (images.fond.isValid());
    EXPECT_FALSE (images.devant.isValid());
}
