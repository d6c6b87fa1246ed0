// WAV (RIFF, WAVE_FORMAT_EXTENSIBLE, RF64), AIFF and FLAC through libsndfile.

#include "EnTete.h"
#include "LecteursInternes.h"
#include "Noms.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvelle::outils
{
namespace
{
    constexpr int TRAMES_TAMPON = 4096;

    // A regular file as libsndfile reads it: through a buffer of 256 kB. On
    // its own, libsndfile makes one system call per 8 kB (14 000 for ten
    // minutes of 16-bit stereo). Only regular files come here.
    class FichierTamponne
    {
    public:
        explicit FichierTamponne (int f)
            : fd (f)
            , tampon (256 * 1024)
        {
        }
        ~FichierTamponne() { ::close (fd); }
        FichierTamponne (const FichierTamponne&) = delete;
        FichierTamponne& operator= (const FichierTamponne&) = delete;

        static SF_VIRTUAL_IO fonctions()
        {
            SF_VIRTUAL_IO io{};
            io.get_filelen = [] (void* u) { return static_cast<FichierTamponne*> (u)->longueur(); };
            io.seek = [] (sf_count_t decalage, int origine, void* u)
            { return static_cast<FichierTamponne*> (u)->chercher (decalage, origine); };
            io.read = [] (void* dest, sf_count_t n, void* u) { return static_cast<FichierTamponne*> (u)->lire (dest, n); };
            io.write = [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; };
            io.tell = [] (void* u) { return static_cast<FichierTamponne*> (u)->position; };
            return io;
        }

    private:
        sf_count_t longueur() const
        {
            struct stat etat
            {
            };
            return ::fstat (fd, &etat) == 0 ? (sf_count_t)etat.st_size : -1;
        }

        sf_count_t chercher (sf_count_t decalage, int origine)
        {
            sf_count_t base = 0;
            if (origine == SEEK_CUR)
                base = position;
            else if (origine == SEEK_END)
                base = longueur();
            else if (origine != SEEK_SET)
                return -1;
            // Offsets come from the file's header: no position before the start, none past what an offset holds.
            if (base < 0 || (decalage < 0 && base + decalage < 0) ||
                (decalage > 0 && base > std::numeric_limits<sf_count_t>::max() - decalage))
                return -1;
            position = base + decalage;
            return position;
        }

        sf_count_t lire (void* dest, sf_count_t n)
        {
            auto* d = static_cast<char*> (dest);
            sf_count_t fait = 0;
            while (fait < n)
            {
                if (position >= debut && position < debut + rempli)
                {
                    const auto k = std::min (n - fait, debut + rempli - position);
                    std::memcpy (d + fait, tampon.data() + (position - debut), (size_t)k);
                    fait += k;
                    position += k;
                    continue;
                }
                // A read as large as the buffer goes straight to its destination.
                const bool direct = n - fait >= (sf_count_t)tampon.size();
                const auto k = direct ? ::pread (fd, d + fait, (size_t)(n - fait), (off_t)position)
                                      : ::pread (fd, tampon.data(), tampon.size(), (off_t)position);
                if (k < 0 && errno == EINTR)
                    continue;
                if (k <= 0)
                    break; // the end of the file, or an error: libsndfile sees a short read
                if (direct)
                {
                    fait += k;
                    position += k;
                }
                else
                {
                    debut = position;
                    rempli = k;
                }
            }
            return fait;
        }

        int fd;
        std::vector<char> tampon;
        sf_count_t debut = 0, rempli = 0; // the file's bytes [debut, debut + rempli) are in the buffer
        sf_count_t position = 0;
    };

    class LecteurSndfile final : public LecteurAudio
    {
    public:
        LecteurSndfile (const juce::File& f, SNDFILE* s, const SF_INFO& i, std::unique_ptr<FichierTamponne> src)
            : source (std::move (src))
            , sf (s)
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
            entiersSeulement = entiers;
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

        std::unique_ptr<FichierTamponne> source; // what sf reads; outlives sf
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

    // ouvrirAudio let only a regular file through; opened without waiting, in
    // case something else stands at that name now.
    const int fd = ::open (octets (fichier).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        refuserEntree (fichier, "cannot be opened: " + juce::String (std::strerror (errno)));
    auto source = std::make_unique<FichierTamponne> (fd); // closes fd
    struct stat etat
    {
    };
    if (::fstat (fd, &etat) != 0 || ! S_ISREG (etat.st_mode))
        refuserEntree (fichier, PAS_UN_FICHIER);
    SF_INFO info{};
    auto io = FichierTamponne::fonctions();
    SNDFILE* sf = sf_open_virtual (&io, SFM_READ, &info, source.get());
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
    auto lecteur = std::make_unique<LecteurSndfile> (fichier, sf, info, std::move (source));
    if (annonce.defaut)
        refuserEntree (fichier, "cannot be decoded faithfully: " + *annonce.defaut);
    lecteur->retenirAnnonce (annonce);
    return lecteur;
}
} // namespace corvelle::outils
