// WAV (RIFF, WAVE_FORMAT_EXTENSIBLE, RF64), AIFF and FLAC through libsndfile.

#include "EnTete.h"
#include "LecteursInternes.h"
#include "Noms.h"

#include <sndfile.h>

#include <limits>
#include <vector>

namespace corvelle::outils
{
namespace
{
    constexpr int TRAMES_TAMPON = 4096;

    class LecteurSndfile final : public LecteurAudio
    {
    public:
        LecteurSndfile (const juce::File& f, SNDFILE* s, const SF_INFO& i)
            : sf (s)
            , info (i)
        {
            fichier = f;
            nbCanaux = info.channels;
            frequenceHz = info.samplerate;
            const int principal = info.format & SF_FORMAT_TYPEMASK;
            nomFormat = principal == SF_FORMAT_FLAC ? "FLAC" : (principal == SF_FORMAT_AIFF ? "AIFF" : "WAV");
            flac = principal == SF_FORMAT_FLAC;
            switch (info.format & SF_FORMAT_SUBMASK)
            {
                case SF_FORMAT_PCM_S8:
                case SF_FORMAT_PCM_U8:
                case SF_FORMAT_PCM_16:
                case SF_FORMAT_PCM_24:
                case SF_FORMAT_PCM_32:
                    entiers = true;
                    break;
                default:
                    entiers = false;
            }
            if (info.frames >= 0 && info.frames != SF_COUNT_MAX)
                tramesAnnoncees = tramesPrevues = info.frames;
            if (nbCanaux >= 1 && nbCanaux <= 2)
            {
                tamponEntiers.resize (entiers ? (size_t)(TRAMES_TAMPON * nbCanaux) : 0);
                tamponFlottants.resize (entiers ? 0 : (size_t)(TRAMES_TAMPON * nbCanaux));
            }
        }

        ~LecteurSndfile() override { sf_close (sf); }

        // What the header promises, when it is larger than what the decoder
        // found room for: bytes of PCM or float data, or AIFF frames.
        void retenirAnnonce (const Annonce& annonce)
        {
            auto trames = annonce.trames;
            if (annonce.octets)
                if (const int octetsParTrame = octetsParEchantillon() * nbCanaux; octetsParTrame > 0)
                    trames = *annonce.octets / octetsParTrame;
            if (trames)
                tramesAnnoncees = std::max (tramesAnnoncees.value_or (0), *trames);
        }

    protected:
        int lireMorceau (juce::AudioBuffer<float>& dest, int decalage, int n) override
        {
            const int m = std::min (n, TRAMES_TAMPON);
            const auto k = entiers ? sf_readf_int (sf, tamponEntiers.data(), m) : sf_readf_float (sf, tamponFlottants.data(), m);
            if (k <= 0)
            {
                if (sf_error (sf) != SF_ERR_NO_ERROR)
                {
                    // A FLAC stream cut short ends in a lost sync: the audio before it is
                    // what the file holds. Any other failure leaves us unsure of the rest.
                    if (! flac)
                        refuserEntree (fichier, "could not be decoded after " + juce::String (tramesLues + decalage) +
                                                    " samples: " + sf_strerror (sf));
                    raisonFin = sf_strerror (sf);
                }
                return 0;
            }
            // As JUCE's readers: left-justified 32-bit integers times 1 / 0x7fffffff.
            constexpr auto echelle = 1.0f / static_cast<float> (0x7fffffff);
            for (int c = 0; c < nbCanaux; ++c)
            {
                float* d = dest.getWritePointer (c, decalage);
                if (entiers)
                    for (int i = 0; i < (int)k; ++i)
                        d[i] = (float)tamponEntiers[(size_t)(i * nbCanaux + c)] * echelle;
                else
                    for (int i = 0; i < (int)k; ++i)
                        d[i] = tamponFlottants[(size_t)(i * nbCanaux + c)];
            }
            return (int)k;
        }

    private:
        // 0 for an encoding whose frames do not all take the same room.
        int octetsParEchantillon() const
        {
            switch (info.format & SF_FORMAT_SUBMASK)
            {
                case SF_FORMAT_PCM_S8:
                case SF_FORMAT_PCM_U8:
                    return 1;
                case SF_FORMAT_PCM_16:
                    return 2;
                case SF_FORMAT_PCM_24:
                    return 3;
                case SF_FORMAT_PCM_32:
                case SF_FORMAT_FLOAT:
                    return 4;
                case SF_FORMAT_DOUBLE:
                    return 8;
                default:
                    return 0;
            }
        }

        SNDFILE* sf;
        SF_INFO info;
        bool entiers = false, flac = false;
        std::vector<int> tamponEntiers;
        std::vector<float> tamponFlottants;
    };
} // namespace

std::unique_ptr<LecteurAudio> ouvrirSndfile (const juce::File& fichier)
{
    const auto annonce = lireAnnonce (fichier);

    SF_INFO info{};
    SNDFILE* sf = sf_open (octets (fichier).c_str(), SFM_READ, &info);
    if (sf == nullptr)
    {
        if (sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
            return nullptr;
        refuserEntree (fichier, juce::String ("cannot be decoded: ") + sf_strerror (nullptr));
    }
    const int principal = info.format & SF_FORMAT_TYPEMASK;
    if (principal != SF_FORMAT_WAV && principal != SF_FORMAT_WAVEX && principal != SF_FORMAT_RF64 &&
        principal != SF_FORMAT_AIFF && principal != SF_FORMAT_FLAC)
    {
        sf_close (sf);
        return nullptr;
    }
    auto lecteur = std::make_unique<LecteurSndfile> (fichier, sf, info);
    if (annonce.defaut)
        refuserEntree (fichier, "cannot be decoded faithfully: " + *annonce.defaut);
    lecteur->retenirAnnonce (annonce);
    return lecteur;
}
} // namespace corvelle::outils
