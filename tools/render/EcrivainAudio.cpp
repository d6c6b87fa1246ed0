#include "EcrivainAudio.h"

#include "Erreur.h"

#include <cstring>

namespace corvelle::outils
{
// Between a WAV writer and a stream that cannot seek: holds the header the
// writer writes first, marks its RIFF and data sizes unknown, then passes the
// samples through. Writes after clore() (the pad byte the writer adds when it
// completes the header) are dropped: the sizes stay unknown.
class FluxContinu final : public juce::OutputStream
{
public:
    explicit FluxContinu (std::unique_ptr<juce::OutputStream> f)
        : cible (std::move (f))
    {
    }

    // The writer has written its whole header: the data chunk's header ends it.
    // False when the header is not the one expected; a failed write is left for
    // the FichierSortie to report.
    bool lacher()
    {
        auto* octets = static_cast<char*> (entete.getData());
        const auto n = entete.getSize();
        if (n < 44 || std::memcmp (octets, "RIFF", 4) != 0 || std::memcmp (octets + n - 8, "data", 4) != 0)
            return false;
        std::memset (octets + 4, 0xff, 4);
        std::memset (octets + n - 4, 0xff, 4);
        enTete = false;
        cible->write (octets, n);
        return true;
    }

    void clore() { clos = true; }

    void flush() override { cible->flush(); }
    bool setPosition (juce::int64 p) override { return p == position; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* donnees, size_t taille) override
    {
        if (clos)
            return true;
        position += (juce::int64)taille;
        if (enTete)
        {
            entete.append (donnees, taille);
            return true;
        }
        return cible->write (donnees, taille);
    }

private:
    std::unique_ptr<juce::OutputStream> cible;
    juce::MemoryBlock entete;
    juce::int64 position = 0;
    bool enTete = true, clos = false;
};

EcrivainAudio::EcrivainAudio (FichierSortie& sortie, FormatSortie format, double frequence, int canaux, int bits)
{
    std::unique_ptr<juce::OutputStream> flux = sortie.flux();
    if (sortie.continu())
    {
        auto f = std::make_unique<FluxContinu> (std::move (flux));
        continu = f.get();
        flux = std::move (f);
    }
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AudioFormat& choisi = format == FormatSortie::flac ? static_cast<juce::AudioFormat&> (flac) : wav;
    // FLAC at its usual compression level (5); it changes the size, never the samples.
    const int qualite = format == FormatSortie::flac ? 5 : 0;
    ecrivain.reset (choisi.createWriterFor (flux.get(), frequence, (unsigned int)canaux, bits, {}, qualite));
    if (ecrivain == nullptr)
        throw Erreur ("no " + choisi.getFormatName().toStdString() + " writer for " + std::to_string (bits) + "-bit " +
                      std::to_string (canaux) + "-channel audio at " + juce::String (frequence).toStdString() + " Hz");
    flux.release(); // now owned by the writer
    if (continu != nullptr && ! continu->lacher())
        throw Erreur ("the WAV header for a stream could not be prepared");
}

EcrivainAudio::~EcrivainAudio() = default;

bool EcrivainAudio::ecrire (const juce::AudioBuffer<float>& audio, int debut, int n)
{
    return ecrivain != nullptr && ecrivain->writeFromAudioSampleBuffer (audio, debut, n);
}

void EcrivainAudio::finir()
{
    if (continu != nullptr)
        continu->clore();
    ecrivain.reset(); // the header is completed when the writer is destroyed
    continu = nullptr;
}

bool ecrireWav (FichierSortie& sortie, const juce::AudioBuffer<float>& audio, double frequence, int bits)
{
    EcrivainAudio ecrivain (sortie, FormatSortie::wav, frequence, audio.getNumChannels(), bits);
    // Moderate pieces: the writer converts each into a scratch buffer of its own.
    constexpr int morceau = 1 << 16;
    for (int debut = 0; debut < audio.getNumSamples(); debut += morceau)
        if (! ecrivain.ecrire (audio, debut, std::min (morceau, audio.getNumSamples() - debut)))
            return false;
    ecrivain.finir();
    return true;
}
} // namespace corvelle::outils
