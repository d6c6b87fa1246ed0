// The lane operations over Google Highway, for the instruction set being
// compiled: Highway's static target, set by the compiler flags of the unit
// that includes this (QuatreVoies.cpp once per instruction set; the baseline
// units Moteur.cpp and Simulateur.cpp for the baseline). The engine's lane
// arithmetic (Vecteurs.h, Interne.h) is written over these operations only.
//
// Every operation rounds as the scalar one does: additions, products and
// quotients only, never a fused multiply-add (the engine is built with
// -ffp-contract=off, so the compiler does not fuse them either). The minimum and
// maximum keep the x86 rule (the second operand when either is NaN or both are
// equal), so that every instruction set computes the same doubles.

#pragma once

#include "Vecteurs.h"

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

// Highway's portable fallback on x86-64 (its baseline, SSE2): SSE2 lanes instead.
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128) && defined(__SSE2__)
#define CORVELLE_VOIES_SSE2 1
#include <emmintrin.h>
#else
#define CORVELLE_VOIES_SSE2 0
#endif

HWY_BEFORE_NAMESPACE();
namespace corvelle::vec::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Largeur doubles by register (as many as the instruction set's registers hold).
template <size_t Largeur> struct VoiesHwy
{
    using D = hn::FixedTag<double, Largeur>;
    using DU = hn::RebindToUnsigned<D>;
    using DF = hn::Rebind<float, D>;
    using V = hn::Vec<D>;
    using I = hn::Vec<DU>;
    static constexpr int N = (int)Largeur;

    CORVELLE_EN_LIGNE static V val (double x) noexcept { return hn::Set (D(), x); }
    CORVELLE_EN_LIGNE static V plus (V a, V b) noexcept { return hn::Add (a, b); }
    CORVELLE_EN_LIGNE static V moins (V a, V b) noexcept { return hn::Sub (a, b); }
    CORVELLE_EN_LIGNE static V fois (V a, V b) noexcept { return hn::Mul (a, b); }
    CORVELLE_EN_LIGNE static V divise (V a, V b) noexcept { return hn::Div (a, b); }
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128 && HWY_TARGET != HWY_SCALAR
    // One instruction on x86, which has the rule itself.
    CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept
    {
        return hn::Min (a, b);
    }
    CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept
    {
        return hn::Max (a, b);
    }
#else
    // Elsewhere Highway's minimum may return NaN: the rule by a comparison.
    CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept
    {
        return hn::IfThenElse (hn::Lt (a, b), a, b);
    }
    CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept
    {
        return hn::IfThenElse (hn::Gt (a, b), a, b);
    }
#endif
    CORVELLE_EN_LIGNE static V et (V a, V b) noexcept
    {
        return hn::And (a, b);
    }
    CORVELLE_EN_LIGNE static V etNon (V a, V b) noexcept
    {
        return hn::AndNot (a, b);
    } // ~a & b
    CORVELLE_EN_LIGNE static V ou (V a, V b) noexcept
    {
        return hn::Or (a, b);
    }
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    // AVX-512 keeps masks in their own registers: a choice by a mask held in a
    // vector goes through the bits instead, without the round trip.
    CORVELLE_EN_LIGNE static V choix (V masque, V si, V sinon) noexcept
    {
        return hn::Or (hn::And (masque, si), hn::AndNot (masque, sinon));
    }
#else
    // One blend where the instruction set has it.
    CORVELLE_EN_LIGNE static V choix (V masque, V si, V sinon) noexcept
    {
        return hn::IfThenElse (hn::MaskFromVec (masque), si, sinon);
    }
#endif
    // Masks; false for NaN.
    CORVELLE_EN_LIGNE static V plusGrand (V a, V b) noexcept
    {
        return hn::VecFromMask (D(), hn::Gt (a, b));
    }
    CORVELLE_EN_LIGNE static V plusGrandOuEgal (V a, V b) noexcept
    {
        return hn::VecFromMask (D(), hn::Ge (a, b));
    }
    CORVELLE_EN_LIGNE static V plusPetitOuEgal (V a, V b) noexcept
    {
        return hn::VecFromMask (D(), hn::Le (a, b));
    }
    CORVELLE_EN_LIGNE static V pasPlusGrand (V a, V b) noexcept // true for NaN
    {
        return hn::VecFromMask (D(), hn::Not (hn::Gt (a, b)));
    }
    // Whether every lane of a mask is set.
    CORVELLE_EN_LIGNE static bool toutes (V masque) noexcept
    {
        return hn::AllTrue (D(), hn::MaskFromVec (masque));
    }

    // 64-bit integer lanes over the same bits.
    CORVELLE_EN_LIGNE static I bits (V x) noexcept
    {
        return hn::BitCast (DU(), x);
    }
    CORVELLE_EN_LIGNE static V reels (I x) noexcept
    {
        return hn::BitCast (D(), x);
    }
    CORVELLE_EN_LIGNE static I entier (long long x) noexcept
    {
        return hn::Set (DU(), (uint64_t)x);
    }
    CORVELLE_EN_LIGNE static I plusEntier (I a, I b) noexcept
    {
        return hn::Add (a, b);
    }
    CORVELLE_EN_LIGNE static I etEntier (I a, I b) noexcept
    {
        return hn::And (a, b);
    }
    CORVELLE_EN_LIGNE static I ouEntier (I a, I b) noexcept
    {
        return hn::Or (a, b);
    }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept
    {
        return hn::ShiftRight<Dec> (x);
    }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept
    {
        return hn::ShiftLeft<Dec> (x);
    }

    CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept
    {
        hn::StoreU (x, D(), p);
    }
    CORVELLE_EN_LIGNE static V charger (const double* p) noexcept
    {
        return hn::LoadU (D(), p);
    }
    CORVELLE_EN_LIGNE static double premier (V x) noexcept
    {
        return hn::GetLane (x);
    }

    // The first k samples (k <= N) widened to doubles, zeros after them; and back
    // to floats, rounded to nearest.
    CORVELLE_EN_LIGNE static V flottants (const float* p, int k) noexcept
    {
        if (k == N)
            return hn::PromoteTo (D(), hn::LoadU (DF(), p));
        HWY_ALIGN double t[N]{};
        for (int j = 0; j < k; ++j)
            t[j] = (double)p[j];
        return hn::Load (D(), t);
    }
    CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int k) noexcept
    {
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
        // (The portable targets' DemoteTo clamps infinities to the largest float.)
        if (k == N)
            return hn::StoreU (hn::DemoteTo (DF(), x), DF(), p);
#endif
        HWY_ALIGN double t[N];
        hn::Store (x, D(), t);
        for (int j = 0; j < k; ++j)
            p[j] = (float)t[j];
    }
};

// Twice the lanes of O as two registers, where the instruction set has no wider
// ones: every operation on each half.
template <class O> struct Paire
{
    struct V
    {
        typename O::V bas, haut;
    };
    struct I
    {
        typename O::I bas, haut;
    };
    static constexpr int N = 2 * O::N;

#define CORVELLE_PAR_MOITIE(nom, T)                                                                                              \
    CORVELLE_EN_LIGNE static T nom (T a, T b) noexcept                                                                           \
    {                                                                                                                            \
        return {O::nom (a.bas, b.bas), O::nom (a.haut, b.haut)};                                                                 \
    }
    CORVELLE_PAR_MOITIE (plus, V)
    CORVELLE_PAR_MOITIE (moins, V)
    CORVELLE_PAR_MOITIE (fois, V)
    CORVELLE_PAR_MOITIE (divise, V)
    CORVELLE_PAR_MOITIE (mini, V)
    CORVELLE_PAR_MOITIE (maxi, V)
    CORVELLE_PAR_MOITIE (et, V)
    CORVELLE_PAR_MOITIE (etNon, V)
    CORVELLE_PAR_MOITIE (ou, V)
    CORVELLE_EN_LIGNE static V choix (V m, V si, V sinon) noexcept
    {
        return {O::choix (m.bas, si.bas, sinon.bas), O::choix (m.haut, si.haut, sinon.haut)};
    }
    CORVELLE_PAR_MOITIE (plusGrand, V)
    CORVELLE_PAR_MOITIE (plusGrandOuEgal, V)
    CORVELLE_PAR_MOITIE (plusPetitOuEgal, V)
    CORVELLE_PAR_MOITIE (pasPlusGrand, V)
    CORVELLE_EN_LIGNE static bool toutes (V m) noexcept
    {
        return O::toutes (m.bas) && O::toutes (m.haut);
    }
    CORVELLE_PAR_MOITIE (plusEntier, I)
    CORVELLE_PAR_MOITIE (etEntier, I)
    CORVELLE_PAR_MOITIE (ouEntier, I)
#undef CORVELLE_PAR_MOITIE

    CORVELLE_EN_LIGNE static V val (double x) noexcept
    {
        return {O::val (x), O::val (x)};
    }
    CORVELLE_EN_LIGNE static I bits (V x) noexcept
    {
        return {O::bits (x.bas), O::bits (x.haut)};
    }
    CORVELLE_EN_LIGNE static V reels (I x) noexcept
    {
        return {O::reels (x.bas), O::reels (x.haut)};
    }
    CORVELLE_EN_LIGNE static I entier (long long x) noexcept
    {
        return {O::entier (x), O::entier (x)};
    }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept
    {
        return {O::template versLaDroite<Dec> (x.bas), O::template versLaDroite<Dec> (x.haut)};
    }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept
    {
        return {O::template versLaGauche<Dec> (x.bas), O::template versLaGauche<Dec> (x.haut)};
    }

    CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept
    {
        O::ranger (p, x.bas);
        O::ranger (p + O::N, x.haut);
    }
    CORVELLE_EN_LIGNE static V charger (const double* p) noexcept
    {
        return {O::charger (p), O::charger (p + O::N)};
    }
    CORVELLE_EN_LIGNE static double premier (V x) noexcept
    {
        return O::premier (x.bas);
    }
    CORVELLE_EN_LIGNE static V flottants (const float* p, int k) noexcept
    {
        const int b = k < O::N ? k : O::N;
        return {O::flottants (p, b), k > O::N ? O::flottants (p + O::N, k - O::N) : O::val (0.0)};
    }
    CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int k) noexcept
    {
        O::versFlottants (p, x.bas, k < O::N ? k : O::N);
        if (k > O::N)
            O::versFlottants (p + O::N, x.haut, k - O::N);
    }
};

#if CORVELLE_VOIES_SSE2
// x86-64's baseline, where Highway 1.0 has only its portable fallback: one
// double per register, and every comparison and choice a trip through the
// integer registers, which the envelopes' chain waits on. SSE2, which every
// x86-64 processor has, does each operation in one instruction that rounds as
// the scalar operation does, on one or two doubles (Largeur) of a register.
template <int Largeur> struct VoiesSse2
{
    using V = __m128d;
    using I = __m128i;
    static constexpr int N = Largeur;

    CORVELLE_EN_LIGNE static V val (double x) noexcept { return _mm_set1_pd (x); }
    CORVELLE_EN_LIGNE static V plus (V a, V b) noexcept { return _mm_add_pd (a, b); }
    CORVELLE_EN_LIGNE static V moins (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    CORVELLE_EN_LIGNE static V fois (V a, V b) noexcept { return _mm_mul_pd (a, b); }
    CORVELLE_EN_LIGNE static V divise (V a, V b) noexcept { return _mm_div_pd (a, b); }
    CORVELLE_EN_LIGNE static V mini (V a, V b) noexcept { return _mm_min_pd (a, b); }
    CORVELLE_EN_LIGNE static V maxi (V a, V b) noexcept { return _mm_max_pd (a, b); }
    CORVELLE_EN_LIGNE static V et (V a, V b) noexcept { return _mm_and_pd (a, b); }
    CORVELLE_EN_LIGNE static V etNon (V a, V b) noexcept { return _mm_andnot_pd (a, b); } // ~a & b
    CORVELLE_EN_LIGNE static V ou (V a, V b) noexcept { return _mm_or_pd (a, b); }
    CORVELLE_EN_LIGNE static V choix (V masque, V si, V sinon) noexcept { return ou (et (masque, si), etNon (masque, sinon)); }
    // Masks; false for NaN.
    CORVELLE_EN_LIGNE static V plusGrand (V a, V b) noexcept { return _mm_cmpgt_pd (a, b); }
    CORVELLE_EN_LIGNE static V plusGrandOuEgal (V a, V b) noexcept { return _mm_cmpge_pd (a, b); }
    CORVELLE_EN_LIGNE static V plusPetitOuEgal (V a, V b) noexcept { return _mm_cmple_pd (a, b); }
    CORVELLE_EN_LIGNE static V pasPlusGrand (V a, V b) noexcept { return _mm_cmpngt_pd (a, b); } // true for NaN
    // Whether every lane of a mask is set.
    CORVELLE_EN_LIGNE static bool toutes (V masque) noexcept
    {
        return (_mm_movemask_pd (masque) & ((1 << N) - 1)) == (1 << N) - 1;
    }

    // 64-bit integer lanes over the same bits.
    CORVELLE_EN_LIGNE static I bits (V x) noexcept { return _mm_castpd_si128 (x); }
    CORVELLE_EN_LIGNE static V reels (I x) noexcept { return _mm_castsi128_pd (x); }
    CORVELLE_EN_LIGNE static I entier (long long x) noexcept { return _mm_set1_epi64x (x); }
    CORVELLE_EN_LIGNE static I plusEntier (I a, I b) noexcept { return _mm_add_epi64 (a, b); }
    CORVELLE_EN_LIGNE static I etEntier (I a, I b) noexcept { return _mm_and_si128 (a, b); }
    CORVELLE_EN_LIGNE static I ouEntier (I a, I b) noexcept { return _mm_or_si128 (a, b); }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaDroite (I x) noexcept { return _mm_srli_epi64 (x, Dec); }
    template <int Dec> CORVELLE_EN_LIGNE static I versLaGauche (I x) noexcept { return _mm_slli_epi64 (x, Dec); }

    CORVELLE_EN_LIGNE static void ranger (double* p, V x) noexcept
    {
        if constexpr (N == 2)
            _mm_storeu_pd (p, x);
        else
            _mm_store_sd (p, x);
    }
    CORVELLE_EN_LIGNE static V charger (const double* p) noexcept
    {
        if constexpr (N == 2)
            return _mm_loadu_pd (p);
        else
            return _mm_load_sd (p);
    }
    CORVELLE_EN_LIGNE static double premier (V x) noexcept { return _mm_cvtsd_f64 (x); }

    // The first k samples (k <= N) widened to doubles, zero after them; and back
    // to floats, rounded to nearest.
    CORVELLE_EN_LIGNE static V flottants (const float* p, int k) noexcept
    {
        if (k == 2)
            return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
        return _mm_set_sd ((double)*p);
    }
    CORVELLE_EN_LIGNE static void versFlottants (float* p, V x, int k) noexcept
    {
        const __m128 f = _mm_cvtpd_ps (x);
        if (k == 2)
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (f));
        else
            *p = _mm_cvtss_f32 (f);
    }
};

using Un = VoiesSse2<1>;
using Deux = VoiesSse2<2>;
using Quatre = Paire<Deux>;
#else
// One, two and four doubles in the registers this instruction set has: the
// 128-bit sets have two.
using Un = VoiesHwy<1>;
#if HWY_MAX_BYTES >= 16
using Deux = VoiesHwy<2>;
#else
using Deux = Paire<VoiesHwy<1>>;
#endif
#if HWY_MAX_BYTES >= 32
using Quatre = VoiesHwy<4>;
#else
using Quatre = Paire<Deux>;
#endif
#endif
} // namespace corvelle::vec::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
