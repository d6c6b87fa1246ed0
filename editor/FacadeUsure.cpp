// The ageing: its noise and marks drawn once, then worn print, paint worn
// through to brushed metal, grime and the tint of age, pixel by pixel.

#include "editor/Facade.h"
#include "editor/FacadeInterne.h"

#include <cmath>

using juce::Image;

namespace facade
{
using interne::Coordonnee;
using interne::coordonnee;
using interne::deuxPi;
using interne::stries;

// Same `alea` state, same marks: the draws run in a fixed order, one per button, then four per
// rub, so adding a button shifts every rub after it. The streaks use their own generator, seeded
// with 12, and leave that sequence alone.
Usure preparerUsure (float W, float H, const Boutons& boutons, juce::Random& alea)
{
    Usure u{Fbm (W, H, 3, 4, 5), Fbm (W, H, 21, 22, 23), Fbm (W, H, 31, 32, 33), Bruit (W, H, 1.4f, 13), {}, {}, {}};

    juce::Random lignes (12);
    u.stries.resize ((size_t)std::max (0, (int)(stries * H)));
    for (auto& s : u.stries)
        s = lignes.nextFloat();

    for (const auto& b : boutons)
        u.anneaux.push_back ({b, alea.nextFloat() * deuxPi});

    for (int i = 0; i < 9; ++i)
    {
        // Drawn into named values one after another, so that each number keeps its role in the
        // sequence.
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat(), u4 = alea.nextFloat();
        // Centres fall at x from 44 to 924 whatever W is, and at least 14 px from the top and
        // bottom; the radii run from 10 to 45 across and 4 to 14 down.
        u.frottements.push_back ({{44.0f + 880.0f * u1, 14.0f + (H - 28.0f) * u2}, 10.0f + 35.0f * u3, 4.0f + 10.0f * u4});
    }
    return u;
}

//==============================================================================
namespace
{
    // A Bruit read along the pixel centres of the image: the column cells and
    // weights are computed once, the row's once per row.
    struct BruitBalaye
    {
        // Held by reference: the noise must outlive the sweep.
        const Bruit& bruit;
        std::vector<Coordonnee> colonnes;
        // Null until `ligne` has run; reading a column before that would dereference them.
        const float* l0 = nullptr;
        const float* l1 = nullptr;
        float sy = 0.0f;

        BruitBalaye (const Bruit& b, int largeurImage, float echelle)
            : bruit (b)
        {
            colonnes.resize ((size_t)largeurImage);
            for (int c = 0; c < largeurImage; ++c)
                colonnes[(size_t)c] = coordonnee (((float)c + 0.5f) / echelle, b.pas, b.colonnes);
        }

        // Must be called before the columns of a row are read. It relies on `cy.indice` stopping
        // one row short of the grid's end, since l1 is the row after l0.
        void ligne (float y) noexcept
        {
            const auto cy = coordonnee (y, bruit.pas, bruit.rangees);
            l0 = bruit.valeurs.data() + cy.indice * bruit.colonnes;
            l1 = l0 + bruit.colonnes;
            sy = cy.poids;
        }

        // Bilinear: both grid rows are blended across, then the two results down. With 0.2 and 0.6
        // above, 0.4 and 0.8 below, a column weight of 0.5 and sy = 0.25: a = 0.4, b = 0.6, result
        // 0.45.
        float operator() (int c) const noexcept
        {
            const auto cx = colonnes[(size_t)c];
            const float* p0 = l0 + cx.indice;
            const float* p1 = l1 + cx.indice;
            const float a = p0[0] + (p0[1] - p0[0]) * cx.poids;
            const float b = p1[0] + (p1[1] - p1[0]) * cx.poids;
            return a + (b - a) * sy;
        }
    };

    struct FbmBalaye
    {
        BruitBalaye grossier, moyen, fin;

        FbmBalaye (const Fbm& f, int largeurImage, float echelle)
            : grossier (f.grossier, largeurImage, echelle)
            , moyen (f.moyen, largeurImage, echelle)
            , fin (f.fin, largeurImage, echelle)
        {
        }

        void ligne (float y) noexcept
        {
            grossier.ligne (y);
            moyen.ligne (y);
            fin.ligne (y);
        }

        // The weights sum to 1, so the mix stays within the range of its three layers: 0.8, 0.5
        // and 0.2 give 0.59.
        float operator() (int c) const noexcept { return 0.5f * grossier (c) + 0.3f * moyen (c) + 0.2f * fin (c); }
    };

    // What a knob's wear ring keeps constant along one row, so that the pixel loop needs no
    // trigonometry.
    struct AnneauLigne
    {
        float cx, dy, cosPhase, sinPhase;
    };

    struct FrottementLigne
    {
        float cx, invRx, terme; // terme = ((y − cy) / rayonY)²
    };

    struct VisLigne
    {
        float cx, dy2;
    };
} // namespace

// Works in place on `fond` and leaves it opaque. Both images are read as premultiplied ARGB, and
// `impression` must be at least as large as `fond`, whose size bounds the loops. Each pixel goes
// through print, bare metal, grime and tint in that order, so grime also darkens exposed metal.
void vieillir (Image& fond, const Image& impression, const Usure& usure, float W, float H)
{
    if (W <= 0.0f || H <= 0.0f || ! fond.isValid())
        return;

    const int largeur = fond.getWidth(), hauteur = fond.getHeight();
    Image::BitmapData dFond (fond, Image::BitmapData::readWrite);
    Image::BitmapData dImpression (impression, Image::BitmapData::readOnly);

    // Taken from the width alone and used for y too: the image must have the faceplate's
    // proportions.
    const float echelle = (float)largeur / W; // image px per faceplate px
    FbmBalaye encre (usure.encre, largeur, echelle), metal (usure.metal, largeur, echelle),
        crasse (usure.crasse, largeur, echelle);
    BruitBalaye grain (usure.grain, largeur, echelle);

    std::vector<float> xs ((size_t)largeur), bordX ((size_t)largeur);
    for (int c = 0; c < largeur; ++c)
    {
        // Pixel centres: at a scale of 2, columns 0 and 1 read x = 0.25 and 0.75.
        const float x = ((float)c + 0.5f) / echelle;
        xs[(size_t)c] = x;
        bordX[(size_t)c] = std::min (x, W - x);
    }

    const auto lesVis = vis (W, H);
    std::vector<AnneauLigne> anneaux;
    std::vector<FrottementLigne> frottements;
    std::vector<VisLigne> visLigne;

    for (int r = 0; r < hauteur; ++r)
    {
        const float y = ((float)r + 0.5f) / echelle;
        encre.ligne (y);
        metal.ligne (y);
        crasse.ligne (y);
        grain.ligne (y);
        const float bordY = std::min (y, H - y);
        // The streak count was truncated, so the last rows can point one past the end: 10.6 makes
        // 10 streaks, and index 10 is brought back to 9.
        const auto ligneStrie = std::min (usure.stries.size() - 1, (size_t)std::max (0.0f, y * stries));
        const float strie = (usure.stries[ligneStrie] - 0.5f) * 26.0f + 128.0f;

        // What can touch this row at all.
        anneaux.clear();
        // The ring reaches 33 + 8 = 41 px from its centre; 42 leaves a pixel of margin.
        for (const auto& a : usure.anneaux)
            if (std::abs (y - a.centre.y) <= 42.0f)
                anneaux.push_back ({a.centre.x, y - a.centre.y, std::cos (a.phase), std::sin (a.phase)});
        frottements.clear();
        for (const auto& f : usure.frottements)
        {
            const float v = (y - f.centre.y) / f.rayonY;
            if (v * v < 1.0f)
                frottements.push_back ({f.centre.x, 1.0f / f.rayonX, v * v});
        }
        visLigne.clear();
        for (const auto& s : lesVis)
            if (std::abs (y - s.y) < 22.0f)
                visLigne.push_back ({s.x, (y - s.y) * (y - s.y)});

        auto* pixel = reinterpret_cast<juce::PixelARGB*> (dFond.getLinePointer (r));
        const auto* imprime = reinterpret_cast<const juce::PixelARGB*> (dImpression.getLinePointer (r));

        for (int c = 0; c < largeur; ++c, ++pixel, ++imprime)
        {
            float R = pixel->getRed(), G = pixel->getGreen(), B = pixel->getBlue();

            // Worn print: laid fully where the ink noise is low, down to 45 % where it is high.
            const auto pa = imprime->getAlpha();
            if (pa > 0)
            {
                // Noise up to 0.45 keeps the print whole; from about 0.905 it stays at 45 %. At
                // 0.7, q = 0.55 and w is about 0.70.
                const float q = (encre (c) - 0.45f) * 2.2f;
                const float w = q < 0.0f ? 1.0f : (q > 1.0f ? 0.45f : 1.0f - 0.55f * q);
                // The print's colours already carry their alpha, so they are scaled by w only.
                // Opaque print of 200 over 100 with w = 0.45 gives 55 + 90 = 145.
                const float k = 1.0f - ((float)pa / 255.0f) * w;
                R = R * k + (float)imprime->getRed() * w;
                G = G * k + (float)imprime->getGreen() * w;
                B = B * k + (float)imprime->getBlue() * w;
            }

            const float x = xs[(size_t)c];
            // Marks combine by maximum, so overlapping ones never add up to more than the
            // strongest.
            float masqueUsure = 0.0f, masqueCrasse = 0.0f;

            for (const auto& a : anneaux)
            {
                const float dx = x - a.cx;
                if (std::abs (dx) > 42.0f)
                    continue;
                const float d = std::sqrt (dx * dx + a.dy * a.dy);
                const float v = std::abs (d - 33.0f);
                // Within this band d exceeds 25, so the division by d below cannot meet zero. Wear
                // peaks at 0.62 on the phase side and falls to 0.062 opposite.
                if (v < 8.0f)
                {
                    const float cosinus = (dx * a.cosPhase + a.dy * a.sinPhase) / d; // cos (angle − phase)
                    masqueUsure = std::max (masqueUsure, (0.55f + 0.45f * cosinus) * (1.0f - v / 8.0f) * 0.62f);
                }
            }

            const float e = std::min (bordX[(size_t)c], bordY);
            if (e < 14.0f)
                masqueUsure = std::max (masqueUsure, (1.0f - e / 14.0f) * 0.9f);
            if (e < 26.0f)
            {
                // Grime follows the power 1.5 of the closeness to the edge: 13 px in, b = 0.5 and
                // the mask is about 0.19.
                const float b = 1.0f - e / 26.0f;
                masqueCrasse = b * std::sqrt (b) * 0.55f;
            }

            for (const auto& s : visLigne)
            {
                const float dx = x - s.cx;
                // Compared squared, so that the root is taken only for pixels near a screw.
                const float p2 = dx * dx + s.dy2;
                if (p2 < 22.0f * 22.0f)
                {
                    const float p = std::sqrt (p2);
                    masqueUsure = std::max (masqueUsure, (1.0f - p / 22.0f) * 0.8f);
                    if (p < 16.0f)
                        masqueCrasse = std::max (masqueCrasse, (1.0f - p / 16.0f) * 0.6f);
                }
            }

            for (const auto& f : frottements)
            {
                const float dx = (x - f.cx) * f.invRx;
                // Squared distance in units of the ellipse's radii: 0 at the centre, 1 on the rim,
                // where the wear fades out.
                const float u2 = dx * dx + f.terme;
                if (u2 < 1.0f)
                    masqueUsure = std::max (masqueUsure, (1.0f - std::sqrt (u2)) * 0.7f);
            }

            // Bare brushed metal where the paint is worn through.
            if (masqueUsure > 0.0f)
            {
                // The metal noise sets how much wear it takes to break the paint, which makes the
                // edges ragged. With noise 0.6, a mask of 0.5 gives X = 0.4, while 0.2 gives
                // nothing.
                float X = juce::jlimit (0.0f, 1.0f, 1.6f * masqueUsure - (1.0f - metal (c)));
                if (X > 0.0f)
                {
                    const float L = strie + (grain (c) - 0.5f) * 10.0f;
                    // At least 15 % of the paint colour remains, even at full wear.
                    X *= 0.85f;
                    R = R * (1.0f - X) + 0.98f * L * X;
                    G = G * (1.0f - X) + 0.99f * L * X;
                    B = B * (1.0f - X) + 1.03f * L * X;
                }
            }

            // Grime, thicker where its noise is high.
            if (masqueCrasse > 0.0f)
            {
                // The 0.8 cap limits the darkening to factors of 0.56, 0.52 and 0.44; blue loses
                // the most, so grime turns brownish.
                const float t = std::min (masqueCrasse * (0.8f * crasse (c) + 0.6f), 0.8f);
                R *= 1.0f - 0.55f * t;
                G *= 1.0f - 0.6f * t;
                B *= 1.0f - 0.7f * t;
            }

            // The age tint of every pixel.
            R *= 0.97f;
            G *= 0.95f;
            B *= 0.90f;

            // Clamped before the cast, as converting an out-of-range float to an 8-bit integer is
            // undefined. The cast truncates: untouched white ends as 247, 242, 229.
            pixel->setARGB (255, (juce::uint8)juce::jlimit (0.0f, 255.0f, R), (juce::uint8)juce::jlimit (0.0f, 255.0f, G),
                            (juce::uint8)juce::jlimit (0.0f, 255.0f, B));
        }
    }
}
} // namespace facade
