// The value noise the ageing reads.

#include "editor/Facade.h"
#include "editor/FacadeInterne.h"

namespace facade
{
using interne::coordonnee;

// Three points beyond the whole cells leave a right and a lower neighbour for positions up to the
// far edge: 100 px at 61 px cells gives 4 points, and x = 100 reads points 1 and 2.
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
    // coordonnee caps the index at two below the point count, so the next column and the row below
    // exist.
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
    // The weights sum to 1, so the result keeps the range of a single Bruit.
    return 0.5f * grossier.valeur (x, y) + 0.3f * moyen.valeur (x, y) + 0.2f * fin.valeur (x, y);
}
} // namespace facade
