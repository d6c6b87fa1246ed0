/*
 * Reduces a stream to a fixed row of columns by keeping maxima. Input peaks and block reductions
 * arrive through separate calls that share one grid; both go through parcourir, which extends the
 * grid if it may, then visits the columns touched. At the end, colonnes() refits the grid to the
 * length really rendered.
 */
#include "TraceCourbe.h"

namespace corvelle::rendu
{
TraceCourbe::TraceCourbe (int colonnes, std::optional<juce::int64> longueurPrevue)
    : largeur (std::max (1, colonnes))
    , longueur (longueurPrevue && *longueurPrevue > 0 ? *longueurPrevue : (juce::int64)largeur * 1024)
    , extensible (! longueurPrevue || *longueurPrevue <= 0)
    , grille ((size_t)largeur)
{
}

template <typename F> void TraceCourbe::parcourir (juce::int64 a, juce::int64 b, F&& f)
{
    // Comes first because it may double longueur, on which the clamp and the column bounds below
    // depend.
    couvrir (b);
    b = std::min (b, longueur); // past an announced length: nothing more is drawn
    // The division only estimates the column, so the search starts one early and walks forward.
    // With 3 columns over 10 frames, starting at 0, 3 and 6, frame 6 gives 6 * 3 / 10 = 1 yet
    // belongs to column 2.
    int x = (int)std::clamp<juce::int64> (a * largeur / longueur - 1, 0, largeur - 1);
    while (x < largeur && finColonne (x) <= a)
        ++x;
    for (; x < largeur && debutColonne (x) < b; ++x)
    {
        const auto de = std::max (a, debutColonne (x)), a_ = std::min (b, finColonne (x));
        if (de < a_)
            f (x, de, a_);
    }
}

void TraceCourbe::couvrir (juce::int64 fin)
{
    // Columns of exactly longueur / largeur frames: two neighbours make one of the doubled grid.
    while (extensible && fin > longueur)
    {
        for (int x = 0; x < largeur / 2; ++x)
            grille[(size_t)x] = {std::max (grille[(size_t)(2 * x)].crete, grille[(size_t)(2 * x + 1)].crete),
                                 std::max (grille[(size_t)(2 * x)].reductionDb, grille[(size_t)(2 * x + 1)].reductionDb)};
        // With four columns, peaks {1, 3, 2, 5} have become {3, 5}; the freed half now stands for
        // later frames and must not keep old maxima.
        std::fill (grille.begin() + largeur / 2, grille.end(), Colonne{});
        longueur *= 2;
    }
}

void TraceCourbe::entree (const juce::AudioBuffer<float>& audio, int n, juce::int64 debut)
{
    parcourir (debut, debut + n,
               [&] (int x, juce::int64 de, juce::int64 a)
               {
                   auto& col = grille[(size_t)x];
                   for (int c = 0; c < audio.getNumChannels(); ++c)
                       col.crete = std::max (col.crete, audio.getMagnitude (c, (int)(de - debut), (int)(a - de)));
               });
}

void TraceCourbe::bloc (juce::int64 debut, int n, float reductionDb)
{
    parcourir (debut, debut + n,
               [&] (int x, juce::int64, juce::int64)
               { grille[(size_t)x].reductionDb = std::max (grille[(size_t)x].reductionDb, reductionDb); });
}

std::vector<TraceCourbe::Colonne> TraceCourbe::colonnes (juce::int64 total) const
{
    if (total == longueur || total <= 0)
        return grille;
    // The file ended elsewhere than announced: each column of the picture takes
    // the grid's columns that meet its stretch of time.
    std::vector<Colonne> resultat ((size_t)largeur);
    for (int x = 0; x < largeur; ++x)
    {
        const auto de = total * x / largeur;
        const auto a = std::max (de + 1, total * (x + 1) / largeur);
        // With 4 columns over 4096 frames and a total of 2048, picture columns 0 and 1 both read
        // grid column 0. For a stretch wholly past the grid, the clamp leaves the last column as
        // candidate and the overlap test rejects it, so the picture stays empty there.
        const auto premiere = (int)std::clamp<juce::int64> (de * largeur / longueur, 0, largeur - 1);
        const auto derniere = (int)std::clamp<juce::int64> ((a * largeur + longueur - 1) / longueur, premiere + 1, largeur);
        for (int y = premiere; y < derniere; ++y)
            if (debutColonne (y) < a && finColonne (y) > de)
            {
                resultat[(size_t)x].crete = std::max (resultat[(size_t)x].crete, grille[(size_t)y].crete);
                resultat[(size_t)x].reductionDb = std::max (resultat[(size_t)x].reductionDb, grille[(size_t)y].reductionDb);
            }
    }
    return resultat;
}
} // namespace corvelle::rendu
