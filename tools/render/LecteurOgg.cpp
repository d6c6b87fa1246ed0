// Ogg Vorbis through libvorbisfile, the library JUCE's own Ogg reader calls, so
// the samples are the same; the length is the last page's position, and a
// stream whose last page is missing or lacks its end mark is reported as cut.
// A chained file (several streams one after another) is refused after a scan of
// its pages of our own: opening it, the library walks its links by recursion,
// and a file of tens of thousands of links exhausts the stack.

#include "Erreur.h"
#include "LecteursInternes.h"
#include "Noms.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace corvelle::outils
{
namespace
{
    // True when the file ends exactly at the end of a page flagged as the last
    // of its stream. Reads at most the largest possible page from the end.
    bool finMarquee (const juce::File& fichier)
    {
        constexpr int PAGE_MAX = 27 + 255 + 255 * 255;
        FluxEntree flux (fichier);
        const auto taille = flux.getTotalLength();
        const int n = (int)std::min<juce::int64> (taille, PAGE_MAX);
        juce::HeapBlock<juce::uint8> fin ((size_t)n);
        if (! flux.ouvert() || ! flux.setPosition (taille - n) || flux.read (fin.get(), n) != n)
            return false;
        for (int p = n - 27; p >= 0; --p)
        {
            if (fin[p] != 'O' || fin[p + 1] != 'g' || fin[p + 2] != 'g' || fin[p + 3] != 'S')
                continue;
            const int segments = fin[p + 26];
            if (p + 27 + segments > n)
                continue;
            int longueur = 27 + segments;
            for (int s = 0; s < segments; ++s)
                longueur += fin[p + 27 + s];
            if (p + longueur == n)
                return (fin[p + 5] & 0x04) != 0;
        }
        return false;
    }

    // Streams multiplexed in one link (a Vorbis stream beside others) beyond which
    // a file is refused.
    constexpr int FLUX_MAX = 16;

    // Refuses a file of more than one link, or of more than FLUX_MAX streams in
    // one. The pages are framed by libogg, as the decoder frames them (pages whose
    // checksum fails are skipped alike); a link starts with its streams' first
    // pages ("beginning of stream") after other pages. The scan stops at the
    // second link, reads through a fixed buffer and never recurses.
    void verifierLiens (const juce::File& fichier)
    {
        FluxEntree flux (fichier);
        if (! flux.ouvert())
            refuserEntree (fichier, "cannot be opened");
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        ogg_page page;
        int liens = 0, fluxDuLien = 0;
        bool debutDeLien = false; // the last page began a stream
        for (;;)
        {
            const int r = ogg_sync_pageout (&sync, &page);
            if (r < 0)
                continue; // bytes that are no page, skipped
            if (r == 0)
            {
                constexpr int LECTURE = 65536;
                char* tampon = ogg_sync_buffer (&sync, LECTURE);
                const int n = tampon != nullptr ? flux.read (tampon, LECTURE) : 0;
                if (n <= 0)
                    break;
                ogg_sync_wrote (&sync, n);
                continue;
            }
            if (ogg_page_bos (&page) == 0)
            {
                debutDeLien = false;
                continue;
            }
            if (! debutDeLien)
            {
                debutDeLien = true;
                fluxDuLien = 0;
                if (++liens > 1)
                    break;
            }
            if (++fluxDuLien > FLUX_MAX)
                break;
        }
        ogg_sync_clear (&sync);
        if (liens > 1)
            refuserEntree (fichier, "holds several chained Ogg streams; only one is supported");
        if (fluxDuLien > FLUX_MAX)
            refuserEntree (fichier, "holds more than " + juce::String (FLUX_MAX) + " multiplexed Ogg streams");
    }

    class LecteurOgg final : public LecteurAudio
    {
    public:
        explicit LecteurOgg (const juce::File& f)
        {
            fichier = f;
            nomFormat = "Ogg";
        }

        // The decoder keeps pointers into itself: it is opened in place, never copied.
        void ouvrir (FILE* f)
        {
            if (ov_open_callbacks (f, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0)
            {
                std::fclose (f);
                refuserEntree (fichier, "is an Ogg file but not a readable Ogg Vorbis stream");
            }
            ouvert = true;
            if (ov_streams (&vf) != 1)
                refuserEntree (fichier, "holds several chained Ogg streams; only one is supported");
            const auto* info = ov_info (&vf, -1);
            nbCanaux = info->channels;
            frequenceHz = (double)info->rate;
            if (const auto total = ov_pcm_total (&vf, -1); total >= 0)
                tramesAnnoncees = total;
            coupe = ! finMarquee (fichier);
        }

        ~LecteurOgg() override
        {
            if (ouvert)
                ov_clear (&vf);
        }

    protected:
        int lireMorceau (juce::AudioBuffer<float>& dest, int decalage, int n) override
        {
            float** pcm = nullptr;
            int section = 0;
            const long k = ov_read_float (&vf, &pcm, n, &section);
            if (k == OV_HOLE || k == OV_EBADLINK || k == OV_EINVAL || (k > 0 && section != 0))
                refuserEntree (fichier, "could not be decoded after " + juce::String (tramesLues + decalage) +
                                            " samples: its Ogg data is damaged");
            if (k <= 0)
                return 0;
            for (int c = 0; c < nbCanaux; ++c)
                dest.copyFrom (c, decalage, pcm[c], (int)k);
            return (int)k;
        }

    private:
        OggVorbis_File vf{};
        bool ouvert = false;
    };
} // namespace

std::unique_ptr<LecteurAudio> ouvrirOgg (const juce::File& fichier)
{
    {
        FluxEntree flux (fichier);
        char magique[4]{};
        if (flux.read (magique, 4) != 4 || juce::String (magique, 4) != "OggS")
            return nullptr;
    }
    verifierLiens (fichier);
    FILE* f = std::fopen (octets (fichier).c_str(), "rb");
    if (f == nullptr)
        refuserEntree (fichier, "cannot be opened");
    auto lecteur = std::make_unique<LecteurOgg> (fichier);
    lecteur->ouvrir (f);
    return lecteur;
}
} // namespace corvelle::outils
