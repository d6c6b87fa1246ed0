#pragma once

// Reading an input file piece by piece, through decoders that report the frames
// they really delivered: libsndfile for WAV, AIFF and FLAC, libvorbisfile for
// Ogg Vorbis. Integer samples become floats exactly as JUCE's readers make them,
// so that a render does not depend on which decoder read the file.

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

namespace corvelle::outils
{
// Above this the renderer refuses a file (no host runs at such rates).
inline constexpr double FREQUENCE_MAX = 768000.0;

class LecteurAudio
{
public:
    virtual ~LecteurAudio() = default;

    int canaux() const noexcept { return nbCanaux; }
    double frequence() const noexcept { return frequenceHz; }
    const juce::String& format() const noexcept { return nomFormat; }
    // The length the file announces, if it announces one.
    std::optional<juce::int64> annoncee() const noexcept { return tramesAnnoncees; }
    // The frames the decoder expects to deliver, if it knows: the announced
    // length, or less when the file plainly cannot hold it.
    std::optional<juce::int64> prevues() const noexcept { return tramesPrevues ? tramesPrevues : tramesAnnoncees; }
    // Frames delivered so far.
    juce::int64 lues() const noexcept { return tramesLues; }

    // Reads up to n frames into channels 0..canaux()-1 of `dest` from sample 0;
    // fewer only at the end of the audio. Throws Erreur when the decoder fails
    // other than by reaching the end of what the file holds. A sample that is
    // not a finite number (NaN or an infinity, which a float file can hold)
    // arrives as 0 and is counted: one such sample would otherwise hold the
    // compressor at full reduction for its release time and leave the
    // loudness of the whole file undefined.
    int lire (juce::AudioBuffer<float>& dest, int n);

    // Samples delivered as 0 because the file held no finite number there.
    juce::int64 nonFinis() const noexcept { return echantillonsNonFinis; }

    // After the last frame: why the audio is shorter than announced, if it is;
    // how many samples were not finite numbers, if any.
    juce::StringArray avertissements() const;

protected:
    std::optional<juce::String> avertissementFin() const;

    // One call to the decoder: at most n frames into dest at `decalage`; 0 at the end.
    virtual int lireMorceau (juce::AudioBuffer<float>& dest, int decalage, int n) = 0;

    juce::File fichier;
    int nbCanaux = 0;
    double frequenceHz = 0.0;
    juce::String nomFormat;
    std::optional<juce::int64> tramesAnnoncees, tramesPrevues;
    juce::int64 tramesLues = 0;
    juce::int64 echantillonsNonFinis = 0;
    bool entiersSeulement = false; // integer samples only: nothing to look for that is not finite
    juce::String raisonFin;        // what the decoder said when it stopped early, if anything
    bool coupe = false;            // the format itself shows the file was cut (Ogg without its last page)
};

// Opens and checks the file: it exists, is audio in a format we read, has one
// or two channels and a usable sample rate. Throws Erreur (one line) otherwise.
std::unique_ptr<LecteurAudio> ouvrirAudio (const juce::File& fichier);
} // namespace corvelle::outils
