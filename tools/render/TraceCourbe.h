#pragma once

// The data of the --gr-plot picture at its pixel resolution, gathered while the
// file streams through: for each column, the input's peak over its samples and
// the largest reduction among the blocks that cover it. Its size does not
// depend on the file's length.

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace corvelle::rendu
{
class TraceCourbe
{
public:
    struct Colonne
    {
        float crete = 0.0f, reductionDb = 0.0f;
    };

    // `colonnes` pixels across the length the file announces. Without a length,
    // the columns start narrow and double in width as the audio goes on.
    TraceCourbe (int colonnes, std::optional<juce::int64> longueurPrevue);

    // Input frames [debut, debut + n), in frames [0, n) of `audio`.
    void entree (const juce::AudioBuffer<float>& audio, int n, juce::int64 debut);
    // One processed block and the reduction read after it.
    void bloc (juce::int64 debut, int longueur, float reductionDb);

    // The columns over the `total` frames really rendered.
    std::vector<Colonne> colonnes (juce::int64 total) const;

private:
    juce::int64 debutColonne (int x) const { return longueur * x / largeur; }
    juce::int64 finColonne (int x) const { return std::max (debutColonne (x) + 1, longueur * (x + 1) / largeur); }
    // Calls f(x, from, to) for each column x that meets [a, b), with the part of [a, b) inside it.
    template <typename F> void parcourir (juce::int64 a, juce::int64 b, F&& f);
    void couvrir (juce::int64 fin);

    int largeur;
    juce::int64 longueur; // the frames the grid covers now
    bool extensible;      // no announced length: the grid doubles when the audio passes its end
    std::vector<Colonne> grille;
};
} // namespace corvelle::rendu
