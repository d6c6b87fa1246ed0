// The engine's samples are the same bits on every processor and every build: in
// each instruction set compiled in (on x86-64: AVX-512, AVX2, SSE4 and the
// baseline; NEON on 64-bit ARM). A digest of the output of a fixed signal through a table of
// settings, with the envelopes' doubles after each block, is kept here; a change
// of arithmetic changes it (a 64-bit ARM build that lets the compiler contract
// a·b + c into fused multiply-adds fails it, though its float samples hardly
// move). The settings are held still: a glide takes the C library's logarithm,
// which is not the same bits on every system.

#include "Moteur.h"

#include "QuatreVoies.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <cstring>
#include <vector>

using corvelle::Moteur;
using corvelle::Reglages;

namespace
{
// A reproducible signal from integers only: noise at a level that changes every
// few hundred samples, with silences.
struct Bruit
{
    uint64_t etat = 0x9e3779b97f4a7c15ULL;
    uint64_t suivant() noexcept
    {
        etat ^= etat << 13;
        etat ^= etat >> 7;
        etat ^= etat << 17;
        return etat;
    }
    float echantillon (float niveau) noexcept { return niveau * (float)(int32_t)(suivant() >> 32) * (1.0f / 2147483648.0f); }
};

template <class T> uint64_t fnv (uint64_t h, const T* p, int n) noexcept
{
    const auto* octets = reinterpret_cast<const unsigned char*> (p);
    for (size_t i = 0; i < sizeof (T) * (size_t)n; ++i)
        h = (h ^ octets[i]) * 0x100000001b3ULL;
    return h;
}

// Two seconds at 48 kHz in blocks of 1 to 512 samples; the digest of both
// channels' output, the meter reading and the envelopes after each block.
uint64_t empreinte (const Reglages& r, int canaux)
{
    constexpr float NIVEAUX[] = {0.5f, 0.02f, 0.0f, 1.0f, 0.1f, 0.003f, 0.8f, 0.25f};
    Moteur m;
    m.preparer (48000.0, 512, canaux);
    Bruit bruit;
    std::vector<float> g (512), d (512);
    float* ptr[2] = {g.data(), d.data()};
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int total = 0, bloc = 0; total < 96000; ++bloc)
    {
        const int n = 1 + (int)(bruit.suivant() % 512);
        const float niveau = NIVEAUX[(bloc / 3) % 8];
        for (int i = 0; i < n; ++i)
        {
            g[(size_t)i] = bruit.echantillon (niveau);
            d[(size_t)i] = bruit.echantillon (niveau * 0.7f);
        }
        m.traiter (ptr, canaux, n, r);
        h = fnv (h, g.data(), n);
        if (canaux == 2)
            h = fnv (h, d.data(), n);
        const float lecture = m.reductionDb.load();
        h = fnv (h, &lecture, 1);
        // The envelopes in double: a difference in their last bits (a fused
        // multiply-add, say) seldom reaches the float samples, but shows here.
        const double enveloppes[3] = {m.enveloppePic(), m.enveloppeAuto(), m.enveloppeSortie()};
        h = fnv (h, enveloppes, 3);
        total += n;
    }
    return h;
}

struct Cas
{
    const char* nom;
    Reglages r;
    int canaux;
    uint64_t attendue;
};
} // namespace

TEST (Moteur, MemesEchantillonsPartout)
{
    // threshold, ratio, attack ms, release s (0 = AUTO), make-up, mix %, side-chain filter Hz
    const Cas cas[] = {
        {"bus", {-20.0f, 4.0f, 10.0f, 0.3f, 0.0f, 100.0f, 0.0f}, 2, 0x1ee88fdfbdde2ef3ULL},
        {"auto", {-24.0f, 10.0f, 0.3f, 0.0f, 6.0f, 100.0f, 0.0f}, 2, 0x4bb2946f56bcb23fULL},
        {"auto, filter, mix", {-12.0f, 2.0f, 3.0f, 0.0f, 3.0f, 60.0f, 90.0f}, 2, 0xf8323c3fb90808aeULL},
        {"mono, filter", {-30.0f, 4.0f, 30.0f, 1.2f, 10.0f, 100.0f, 150.0f}, 1, 0x3a90f6b7ae0a8cdaULL},
    };
    // Every instruction set compiled in that this processor runs.
    int64_t jeux[8];
    const int nombre = corvelle::interne::quatreVoies::jeux (jeux, 8);
    ASSERT_GT (nombre, 0);
    for (int j = 0; j < nombre; ++j)
    {
        ASSERT_TRUE (corvelle::interne::quatreVoies::imposerJeu (jeux[j]));
        for (const Cas& c : cas)
            EXPECT_EQ (c.attendue, empreinte (c.r, c.canaux))
                << c.nom << ", " << hwy::TargetName (jeux[j]) << ": 0x" << std::hex << empreinte (c.r, c.canaux);
    }
    corvelle::interne::quatreVoies::imposerJeu (0);
}
