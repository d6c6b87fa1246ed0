#include "editor/Facade.h"

#include "editor/Palette.h"
#include "editor/Vu.h"

#if CORVELLE_AVEC_IMAGE
#include "FacadeImprimee.h"
#endif

#include <cmath>

using juce::AffineTransform;
using juce::Colour;
using juce::ColourGradient;
using juce::Image;
using juce::Point;
using juce::Rectangle;

namespace facade
{
namespace
{
    constexpr float deuxPi = juce::MathConstants<float>::twoPi;
    constexpr float stries = 2.0f; // brushing streaks per faceplate px, whatever the image scale

    // A W × H faceplate at `echelle` image px per faceplate px.
    Image imageVide (int W, int H, float echelle)
    {
        return Image (Image::ARGB, juce::roundToInt (echelle * (float)W), juce::roundToInt (echelle * (float)H), true,
                      juce::SoftwareImageType());
    }

    // A context drawing in faceplate px on an image `echelle` times larger.
    struct Contexte
    {
        Contexte (Image& image, float echelle)
            : g (image)
        {
            g.addTransform (AffineTransform::scale (echelle));
        }
        juce::Graphics g;
    };

    Colour rgbAlpha (juce::uint32 rgb, float alpha)
    {
        const auto octet = (juce::uint32)juce::jlimit (0, 255, juce::roundToInt (255.0f * alpha));
        return Colour ((octet << 24) | (rgb & 0xFFFFFFu));
    }

    float lisse (float f) noexcept
    {
        return f * f * (3.0f - 2.0f * f);
    }

    // Lattice cell and smoothstep weight along one axis of a Bruit.
    struct Coordonnee
    {
        int indice;
        float poids;
    };

    Coordonnee coordonnee (float z, float pas, int points) noexcept
    {
        const float g = z / pas;
        const int i = std::min ((int)std::max (g, 0.0f), points - 2);
        return {i, lisse (std::min (g - (float)i, 1.0f))};
    }

    Rectangle<float> versPlaque (Rectangle<int> zone, Rectangle<int> plaque)
    {
        return (zone - plaque.getPosition()).toFloat();
    }
} // namespace

//==============================================================================
Bruit::Bruit (float largeur, float hauteur, float p, int graine)
    : pas (p)
    , colonnes ((int)(largeur / p) + 3)
    , rangees ((int)(hauteur / p) + 3)
{
    juce::Random alea (graine);
    valeurs.resize ((size_t)(colonnes * rangees));
    for (auto& v : valeurs)
        v = alea.nextFloat();
}

float Bruit::valeur (float x, float y) const noexcept
{
    const auto cx = coordonnee (x, pas, colonnes);
    const auto cy = coordonnee (y, pas, rangees);
    const float* l0 = valeurs.data() + cy.indice * colonnes + cx.indice;
    const float* l1 = l0 + colonnes;
    const float a = l0[0] + (l0[1] - l0[0]) * cx.poids;
    const float b = l1[0] + (l1[1] - l1[0]) * cx.poids;
    return a + (b - a) * cy.poids;
}

Fbm::Fbm (float largeur, float hauteur, int g1, int g2, int g3)
    : grossier (largeur, hauteur, 61.0f, g1)
    , moyen (largeur, hauteur, 20.4f, g2)
    , fin (largeur, hauteur, 6.1f, g3)
{
}

float Fbm::valeur (float x, float y) const noexcept
{
    return 0.5f * grossier.valeur (x, y) + 0.3f * moyen.valeur (x, y) + 0.2f * fin.valeur (x, y);
}

std::array<Point<float>, 4> vis (float W, float H)
{
    return {Point<float>{15.0f, 34.0f}, {15.0f, H - 34.0f}, {W - 15.0f, 34.0f}, {W - 15.0f, H - 34.0f}};
}

//==============================================================================
Image peindreBase (int W, int H, float echelle)
{
    auto image = imageVide (W, H, echelle);
    Contexte c (image, echelle);
    auto& g = c.g;
    const float w = (float)W, h = (float)H;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

#if CORVELLE_AVEC_IMAGE
    // The picture fills the faceplate, centred, its excess cropped.
    const auto photo = juce::ImageCache::getFromMemory (facadeimprimee::donnees_jpg, facadeimprimee::donnees_jpgSize);
    if (photo.isValid())
    {
        const float iw = (float)photo.getWidth(), ih = (float)photo.getHeight();
        const float m = std::max (w / iw, h / ih);
        g.drawImageTransformed (photo, AffineTransform::scale (m).translated ((w - iw * m) / 2.0f, (h - ih * m) / 2.0f));
    }
#endif

    // A faint sheen from the upper middle.
    g.setGradientFill (ColourGradient (Colour (0x1AFFFFFFu), 0.3f * w, 0.0f, Colour (0x00FFFFFFu), 0.65f * w, 0.6f * h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    // Rack ears, each with a dark seam.
    const auto oreille = F::oreille.withAlpha ((juce::uint8)0x8C);
    const Colour couture (0x66000000u);
    g.setColour (oreille);
    g.fillRect (0.0f, 1.0f, 30.0f, h - 2.0f);
    g.setColour (couture);
    if (h - 2.0f > 2.0f)
        g.drawVerticalLine (30, 2.0f, h - 2.0f);
    g.setColour (oreille);
    g.fillRect (w - 30.0f, 1.0f, 30.0f, h - 2.0f);
    g.setColour (couture);
    if (h - 2.0f > 2.0f)
        g.drawVerticalLine ((int)(w - 30.0f), 2.0f, h - 2.0f);
    return image;
}

Image peindreImpression (int W, int H, const Scene& scene)
{
    auto image = imageVide (W, H, scene.echelle);
    Contexte c (image, scene.echelle);
    auto& g = c.g;
    const auto gauche = juce::Justification::centredLeft;

    g.setColour (F::ecrit);
    g.setFont (police (16.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("CORVELLE", Rectangle<float> (56, 16, 200, 22), gauche, true);

    g.setColour (F::ecrit2);
    g.setFont (police (9.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("STEREO BUS COMPRESSOR", Rectangle<float> (168, 18, 260, 20), gauche, true);
    g.drawText ("TORMISE", Rectangle<float> (864, 20, 60, 16), gauche, true);

    g.setColour (corvelle::cerise);
    g.fillRect (Rectangle<float> (56, 44, 386, 2));

    g.setColour (F::ecrit);
    g.setFont (police (9.0f, true).withExtraKerningFactor (0.14f));
    g.drawText ("LEFT", Rectangle<float> (104, 180, 90, 14), juce::Justification::centred, false);
    g.drawText ("RIGHT", Rectangle<float> (304, 180, 90, 14), juce::Justification::centred, false);

    if (scene.graver)
        scene.graver (g);
    return image;
}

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
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat(), u4 = alea.nextFloat();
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
        const Bruit& bruit;
        std::vector<Coordonnee> colonnes;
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

        void ligne (float y) noexcept
        {
            const auto cy = coordonnee (y, bruit.pas, bruit.rangees);
            l0 = bruit.valeurs.data() + cy.indice * bruit.colonnes;
            l1 = l0 + bruit.colonnes;
            sy = cy.poids;
        }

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

        float operator() (int c) const noexcept { return 0.5f * grossier (c) + 0.3f * moyen (c) + 0.2f * fin (c); }
    };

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

void vieillir (Image& fond, const Image& impression, const Usure& usure, float W, float H)
{
    if (W <= 0.0f || H <= 0.0f || ! fond.isValid())
        return;

    const int largeur = fond.getWidth(), hauteur = fond.getHeight();
    Image::BitmapData dFond (fond, Image::BitmapData::readWrite);
    Image::BitmapData dImpression (impression, Image::BitmapData::readOnly);

    const float echelle = (float)largeur / W; // image px per faceplate px
    FbmBalaye encre (usure.encre, largeur, echelle), metal (usure.metal, largeur, echelle),
        crasse (usure.crasse, largeur, echelle);
    BruitBalaye grain (usure.grain, largeur, echelle);

    std::vector<float> xs ((size_t)largeur), bordX ((size_t)largeur);
    for (int c = 0; c < largeur; ++c)
    {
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
        const auto ligneStrie = std::min (usure.stries.size() - 1, (size_t)std::max (0.0f, y * stries));
        const float strie = (usure.stries[ligneStrie] - 0.5f) * 26.0f + 128.0f;

        // What can touch this row at all.
        anneaux.clear();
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
                const float q = (encre (c) - 0.45f) * 2.2f;
                const float w = q < 0.0f ? 1.0f : (q > 1.0f ? 0.45f : 1.0f - 0.55f * q);
                const float k = 1.0f - ((float)pa / 255.0f) * w;
                R = R * k + (float)imprime->getRed() * w;
                G = G * k + (float)imprime->getGreen() * w;
                B = B * k + (float)imprime->getBlue() * w;
            }

            const float x = xs[(size_t)c];
            float masqueUsure = 0.0f, masqueCrasse = 0.0f;

            for (const auto& a : anneaux)
            {
                const float dx = x - a.cx;
                if (std::abs (dx) > 42.0f)
                    continue;
                const float d = std::sqrt (dx * dx + a.dy * a.dy);
                const float v = std::abs (d - 33.0f);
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
                const float b = 1.0f - e / 26.0f;
                masqueCrasse = b * std::sqrt (b) * 0.55f;
            }

            for (const auto& s : visLigne)
            {
                const float dx = x - s.cx;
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
                const float u2 = dx * dx + f.terme;
                if (u2 < 1.0f)
                    masqueUsure = std::max (masqueUsure, (1.0f - std::sqrt (u2)) * 0.7f);
            }

            // Bare brushed metal where the paint is worn through.
            if (masqueUsure > 0.0f)
            {
                float X = juce::jlimit (0.0f, 1.0f, 1.6f * masqueUsure - (1.0f - metal (c)));
                if (X > 0.0f)
                {
                    const float L = strie + (grain (c) - 0.5f) * 10.0f;
                    X *= 0.85f;
                    R = R * (1.0f - X) + 0.98f * L * X;
                    G = G * (1.0f - X) + 0.99f * L * X;
                    B = B * (1.0f - X) + 1.03f * L * X;
                }
            }

            // Grime, thicker where its noise is high.
            if (masqueCrasse > 0.0f)
            {
                const float t = std::min (masqueCrasse * (0.8f * crasse (c) + 0.6f), 0.8f);
                R *= 1.0f - 0.55f * t;
                G *= 1.0f - 0.6f * t;
                B *= 1.0f - 0.7f * t;
            }

            // The age tint of every pixel.
            R *= 0.97f;
            G *= 0.95f;
            B *= 0.90f;

            pixel->setARGB (255, (juce::uint8)juce::jlimit (0.0f, 255.0f, R), (juce::uint8)juce::jlimit (0.0f, 255.0f, G),
                            (juce::uint8)juce::jlimit (0.0f, 255.0f, B));
        }
    }
}

//==============================================================================
namespace
{
    // The maker's mark on the badge: a ring around a T, in a 64-unit box.
    juce::Path marqueFabricant()
    {
        juce::Path p;
        p.addEllipse (10.0f, 10.0f, 44.0f, 44.0f);
        p.startNewSubPath (21.0f, 23.0f);
        p.lineTo (43.0f, 23.0f);
        p.startNewSubPath (32.0f, 23.0f);
        p.lineTo (32.0f, 45.0f);
        return p;
    }

    void badge (juce::Graphics& g)
    {
        g.setColour (Colour (0x1B000000u));
        g.fillRoundedRectangle (839.028f, 18.658f, 19.944f, 19.944f, 4.9095f);
        g.fillRoundedRectangle (839.352f, 18.982f, 19.296f, 19.296f, 4.5855f);
        g.fillRoundedRectangle (839.676f, 19.306f, 18.648f, 18.648f, 4.2615f);

        g.setGradientFill (ColourGradient (Colour (0xFFC6C9CEu), 840.0f, 19.0f, Colour (0xFF3C3F44u), 840.0f, 37.0f, false));
        g.fillRoundedRectangle (840.0f, 19.0f, 18.0f, 18.0f, 3.9375f);
        g.setColour (Colour (0xFF0A0A0Au));
        g.fillRoundedRectangle (840.81f, 19.81f, 16.38f, 16.38f, 3.1275f);
        g.setGradientFill (ColourGradient (Colour (0x1AFFFFFFu), 840.81f, 19.81f, Colour (0x00FFFFFFu), 840.81f, 28.819f, false));
        g.fillRoundedRectangle (840.81f, 19.81f, 16.38f, 16.38f, 3.1275f);

        const auto versBadge = AffineTransform::scale (0.74f, 0.74f, 32.0f, 32.0f).scaled (0.28125f).translated (840.0f, 19.0f);
        auto marque = marqueFabricant();
        marque.applyTransform (versBadge);
        g.setColour (juce::Colours::white);
        g.strokePath (
            marque, juce::PathStrokeType (6.0f * 0.74f * 0.28125f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

void peindreMateriel (Image& fond, const Scene& scene, juce::Random& alea)
{
    Contexte c (fond, scene.echelle);
    auto& g = c.g;
    const float W = (float)scene.plaque.getWidth(), H = (float)scene.plaque.getHeight();

    // The groove across the upper right.
    g.setColour (Colour (0x73000000u));
    g.fillRect (Rectangle<float> (466, 198, 440, 1));
    g.setColour (Colour (0x1AFFFFFFu));
    g.fillRect (Rectangle<float> (466, 199, 440, 1));

    // Screws in their ear slots, with corrosion specks.
    for (const auto S : vis (W, H))
    {
        g.setColour (Colour (0xFF1F1F23u));
        g.fillRoundedRectangle (S.x - 6.0f, S.y - 11.0f, 12.0f, 22.0f, 6.0f);
        g.setGradientFill (ColourGradient (Colour (0xFFF5F5F4u), S - Point<float> (6.5f, 6.5f), Colour (0xFF57534Eu),
                                           S + Point<float> (6.5f, 6.5f), false));
        g.fillEllipse (S.x - 6.5f, S.y - 6.5f, 13.0f, 13.0f);
        g.setColour (Colour (0xCC292524u));
        g.drawLine ({S + Point<float> (-4.55f, -1.625f), S + Point<float> (4.55f, 1.625f)}, 1.82f);
        for (int i = 0; i < 18; ++i)
        {
            const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
            const float a = u1 * deuxPi, rho = (0.2f + 0.8f * u2) * 6.5f;
            g.setColour (rgbAlpha (0x7E421Eu, 0.24f + 0.39f * u3));
            g.fillEllipse (Rectangle<float> (1.6f, 1.6f).withCentre (S + Point<float> (std::cos (a), std::sin (a)) * rho));
        }
    }

    // Eighty scratches, each a slightly wandering 16-segment path.
    for (int i = 0; i < 80; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat(), u4 = alea.nextFloat();
        const bool retourne = alea.nextBool();
        const float u6 = alea.nextFloat();
        Point<float> p{W * u1, H * (u2 < 0.4f ? 0.55f + 0.45f * u3 : u3)};
        float cap = 1.2f * u4 - 0.6f + (retourne ? juce::MathConstants<float>::pi : 0.0f);
        const float pas = (4.0f + 33.0f * u6) / 16.0f;
        juce::Path rayure;
        rayure.startNewSubPath (p);
        for (int k = 0; k < 16; ++k)
        {
            cap += 0.06f * alea.nextFloat() - 0.03f;
            p += Point<float> (std::cos (cap), std::sin (cap)) * pas;
            rayure.lineTo (p);
        }
        const float k1 = alea.nextFloat(), k2 = alea.nextFloat();
        g.setColour (rgbAlpha (k1 < 0.7f ? 0xD7D4CDu : 0x0A0A0Eu, 0.12f + 0.25f * k2));
        g.strokePath (rayure, juce::PathStrokeType (0.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Eight chips: a dark rim around a bare spot.
    for (int i = 0; i < 8; ++i)
    {
        const float u1 = alea.nextFloat(), u2 = alea.nextFloat(), u3 = alea.nextFloat();
        const Point<float> centre{20.0f + (W - 40.0f) * u1, 10.0f + (H - 20.0f) * u2};
        const float s = 0.8f + 1.2f * u3;
        g.setColour (Colour (0xFF161418u));
        g.fillEllipse (Rectangle<float> (2.0f * s + 1.4f, 2.0f * s + 1.4f).withCentre (centre));
        g.setColour (Colour (0xFFAAA8A5u));
        g.fillEllipse (centre.x - s, centre.y - 0.7f * s, 1.8f * s, 1.3f * s);
    }

    // Four smudges beside the knobs.
    for (int i = 0; i < 4; ++i)
    {
        const int n = alea.nextInt (7);
        const float u = alea.nextFloat();
        const auto centre = scene.boutons[(size_t)n] + Point<float> (std::cos (deuxPi * u), std::sin (deuxPi * u)) * 42.0f;
        g.setGradientFill (
            ColourGradient (Colour (0x21BEBEC8u), centre, Colour (0x00BEBEC8u), centre.translated (12.0f, 0.0f), true));
        g.fillEllipse (centre.x - 12.0f, centre.y - 15.0f, 24.0f, 30.0f);
    }

    // Bevel: lit top edge, dark bottom edge.
    g.setColour (Colour (0x2EFFFFFFu));
    g.fillRect (4.0f, 1.0f, W - 8.0f, 1.0f);
    g.setColour (Colour (0x99000000u));
    g.fillRect (4.0f, H - 1.0f, W - 8.0f, 1.0f);

    badge (g);

    fondVu (g, versPlaque (scene.vuGauche, scene.plaque), 11);
    fondVu (g, versPlaque (scene.vuDroit, scene.plaque), 23);
}

Image peindreVitre (const Scene& scene)
{
    auto image = imageVide (scene.plaque.getWidth(), scene.plaque.getHeight(), scene.echelle);
    Contexte c (image, scene.echelle);
    devantVu (c.g, versPlaque (scene.vuGauche, scene.plaque), 11);
    devantVu (c.g, versPlaque (scene.vuDroit, scene.plaque), 23);
    return image;
}

namespace
{
    void preparerCache (CacheEcran& cache, const Image& fond, const Image& devant, float echelle)
    {
        if (cache.source == fond.getPixelData() && cache.echelle == echelle)
            return;
        cache = {};
        const int w = juce::roundToInt ((float)fond.getWidth() * echelle / 2.0f);
        const int h = juce::roundToInt ((float)fond.getHeight() * echelle / 2.0f);
        auto reduire = [w, h] (const Image& source, Image::PixelFormat format)
        {
            Image copie (format, w, h, true, juce::SoftwareImageType());
            juce::Graphics g (copie);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            if (source.isValid())
                g.drawImage (source, Rectangle<float> ((float)w, (float)h));
            return copie;
        };
        cache.fond = reduire (fond, Image::RGB); // opaque: blits as a plain copy
        cache.devant = reduire (devant, Image::ARGB);
        cache.source = fond.getPixelData();
        cache.echelle = echelle;
    }
} // namespace

void dessinerPlaque (juce::Graphics& g, const Image& fond, const Image& devant, Rectangle<int> plaque, Rectangle<int> vuGauche,
                     Rectangle<int> vuDroit, float reduction, CacheEcran* cache)
{
    juce::Graphics::ScopedSaveState etat (g);
    juce::Path coins;
    coins.addRoundedRectangle (plaque.toFloat(), 5.0f);
    g.reduceClipRegion (coins);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    const float physique = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool copies = cache != nullptr && physique > 0.0f && physique < 2.0f && fond.isValid() &&
                        fond.getWidth() == 2 * plaque.getWidth() && fond.getHeight() == 2 * plaque.getHeight() &&
                        fond.getWidth() > 1 && fond.getHeight() > 1;
    if (copies)
        preparerCache (*cache, fond, devant, physique);
    const Image& dessous = copies ? cache->fond : fond;
    const Image& dessus = copies ? cache->devant : devant;

    // A copy maps one of its pixels to one physical pixel (its last row or
    // column may hang over the faceplate's edge by less than a pixel).
    auto poser = [&] (const Image& image)
    {
        if (copies && physique != 1.0f)
            g.drawImageTransformed (
                image, AffineTransform::scale (1.0f / physique).translated ((float)plaque.getX(), (float)plaque.getY()));
        else
            g.drawImage (image, plaque.toFloat());
    };
    if (dessous.isValid())
        poser (dessous);
    aiguilleVu (g, vuGauche.toFloat(), reduction);
    aiguilleVu (g, vuDroit.toFloat(), reduction);
    g.setOpacity (1.0f);
    if (dessus.isValid())
        poser (dessus);
}

Images construire (const Scene& scene)
{
    const int W = scene.plaque.getWidth(), H = scene.plaque.getHeight();
    if (W <= 0 || H <= 0)
        return {};

    Images images;
    images.fond = peindreBase (W, H, scene.echelle);
    juce::Random alea (7); // the scene generator, shared by the noise set-up and the marks
    {
        const auto impression = peindreImpression (W, H, scene);
        const auto usure = preparerUsure ((float)W, (float)H, scene.boutons, alea);
        vieillir (images.fond, impression, usure, (float)W, (float)H);
    }
    peindreMateriel (images.fond, scene, alea);
    images.devant = peindreVitre (scene);
    return images;
}
} // namespace facade
