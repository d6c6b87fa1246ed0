/*
 * Settings, input and an optional key go in block by block; compressed samples come back in place,
 * with the last output envelope in reduction. preparer must come first, because traiter returns at
 * once until it has run. For each sample traiter glides the settings if they moved, measures the
 * detector level, turns it into dB of reduction with courbe, smooths that through the envelopes
 * and applies the gain. The envelopes, filter states and gliding settings carry over from block to
 * block, so the output depends on the whole sequence of calls since preparer.
 */
#pragma once

// A deliberately plain version of the compressor, one sample at a time with no
// shortcuts (no skipped logarithm, no remembered gain, no specialised loops).
// The shipped engine must agree with it sample for sample, bit for bit: while
// the curve glides it takes the C library's logarithm and exponential, and
// otherwise its own (which this reference borrows, one value at a time).

#include "Moteur.h"
#include "VoiesHighway-inl.h"

#include <algorithm>
#include <cmath>

namespace corvelle::test
{
class MoteurSimple
{
public:
    void preparer (double fs)
    {
        sr = (std::isfinite (fs) && fs > 0) ? fs : 48000.0;
        for (int i = 0; i < 6; ++i)
            att[i] = c ((double)CRANS_ATTACK_MS[i] / 1000.0);
        for (int i = 0; i < 4; ++i)
            rel[i] = c ((double)CRANS_RELEASE_S[i]);
        fast = c (0.12);
        slowFall = c (1.5);
        slowRise = c (0.5);
        lisseCoef = 1.0 - c (0.005);
        for (int i = 0; i < 3; ++i)
        {
            // Kept under half the sample rate, where the tangent below would blow up.
            const double fc = std::min ((double)CRANS_SC_HPF[i], 0.45 * sr);
            const double g = std::tan (3.141592653589793 * fc / sr);
            a1[i] = 1.0 / (1.0 + g * (g + k));
            a2[i] = g * a1[i];
            a3[i] = g * a2[i];
        }
        pic = lent = autoEnv = sortie = 0;
        s1[0] = s1[1] = s2[0] = s2[1] = 0;
        lisse = false;
        // Makes the next accepted block adopt its settings at once instead of gliding from old
        // ones.
        reset = true;
        pret = true;
        etaitAuto = false;
        filtre = -1;
    }

    // cle, ncCle: an external key the detector reads instead of the input (the
    // louder of its two channels, or its one), through the same filter states.
    void traiter (float* const* ch, int nc, int n, const Reglages& r, const float* const* cle = nullptr, int ncCle = 0)
    {
        // A refused block changes nothing, not even reduction or the pending reset.
        if (ch == nullptr || ch[0] == nullptr || n <= 0 || nc <= 0 || ! pret || (nc != 1 && ch[1] == nullptr))
            return;
        const auto net = nettoyer (r);
        // Order shared by cur, cib and tol: threshold, slope, knee width, make-up, mix. A 4:1
        // ratio gives a slope of 0.75.
        const double nouv[5] = {net.thresholdDb, 1.0 - 1.0 / (double)CRANS_RATIO[net.ratioIndex],
                                (double)GENOU_DB[net.ratioIndex], net.makeUpDb, net.mix};
        if (reset)
        {
            for (int i = 0; i < 5; ++i)
                cur[i] = cib[i] = nouv[i];
            lisse = reset = false;
        }
        else
        {
            // Compared with the targets, not the current values, so repeating the same settings
            // during a glide does not restart it.
            bool diff = false;
            for (int i = 0; i < 5; ++i)
                diff |= nouv[i] != cib[i];
            if (diff)
            {
                for (int i = 0; i < 5; ++i)
                    cib[i] = nouv[i];
                lisse = true;
            }
        }
        if (net.hpfIndex != filtre)
        {
            // Only switching the filter off clears its states; a change of corner frequency keeps
            // them.
            if (net.hpfIndex == -1)
                s1[0] = s1[1] = s2[0] = s2[1] = 0;
            filtre = net.hpfIndex;
        }
        const bool estAuto = net.releaseIndex < 0;
        // The envelope in use is handed over in both directions, so the reduction does not jump
        // when AUTO is switched.
        if (etaitAuto && ! estAuto)
            pic = autoEnv;
        if (! etaitAuto && estAuto)
            autoEnv = pic;
        if (etaitAuto != estAuto)
            lent = 0;
        etaitAuto = estAuto;
        const double A = att[net.attackIndex];
        const double R = estAuto ? fast : rel[net.releaseIndex];
        // Decided once per block: if a glide to zero mix ends midway, the rest is still written,
        // with a gain of 1.
        const bool ecrire = lisse || cur[4] != 0.0;
        const bool stereo = nc >= 2;
        const double tol[5] = {1e-5, 1e-7, 1e-5, 1e-5, 1e-7};

        for (int i = 0; i < n; ++i)
        {
            // Taken before lisse can be cleared below, so the sample that ends the glide still
            // uses the C library's functions.
            const bool glisse = lisse;
            if (lisse)
            {
                const double avant[3] = {cur[0], cur[1], cur[2]};
                bool tous = true;
                for (int j = 0; j < 5; ++j)
                {
                    cur[j] = cur[j] + (cib[j] - cur[j]) * lisseCoef;
                    // The approach is exponential, so closeness has to end it: a 10 dB threshold
                    // move at 48 kHz snaps after about 3316 samples.
                    if (std::abs (cib[j] - cur[j]) < tol[j])
                        cur[j] = cib[j];
                    tous = tous && cur[j] == cib[j];
                }
                if (cur[0] != avant[0] || cur[1] != avant[1] || cur[2] != avant[2])
                {
                    // The envelopes hold reductions under the old curve. Each is inverted to dB
                    // over the old threshold, shifted by the threshold's move and mapped through
                    // the new curve. At slope 0.75, 7.5 dB means 10 dB over; a threshold 1 dB
                    // lower makes it 11 over, hence 8.25 dB.
                    for (double* g : {&pic, &lent, &autoEnv})
                    {
                        if (! (*g > 0))
                        {
                            *g = 0;
                            continue;
                        }
                        const double s = avant[1], K = avant[2];
                        double x = *g >= s * K / 2 ? *g / s : std::sqrt (2 * K * *g / s) - K / 2;
                        x += avant[0] - cur[0];
                        *g = courbe (x, cur[1], cur[2]);
                    }
                }
                if (tous)
                    lisse = false;
            }
            const double xl = ch[0][i];
            const double xr = stereo ? (double)ch[1][i] : 0.0;
            const bool detStereo = cle != nullptr ? ncCle >= 2 : stereo;
            double dl = cle != nullptr ? (double)cle[0][i] : xl;
            double dr = cle != nullptr ? (ncCle >= 2 ? (double)cle[1][i] : 0.0) : xr;
            if (filtre >= 0)
            {
                dl = hp (dl, 0);
                if (detStereo)
                    dr = hp (dr, 1);
            }
            const double d = detStereo ? std::max (std::abs (dl), std::abs (dr)) : std::abs (dl);
            double e = 0;
            // NaN fails this test and gives no reduction; infinity passes and is capped in courbe.
            if (d > 0.001)
                e = courbe ((glisse ? std::log (d) : logMoteur (d)) * 8.685889638065037 - cur[0], cur[1], cur[2]);
            // Rises at once and falls at the release rate; the attack is applied later, on sortie.
            pic = pic > e ? e + (pic - e) * R : e;
            double u = pic;
            if (estAuto)
            {
                // The slow envelope rises only while the signal calls for reduction, and holds if
                // pic is still above it when e is zero. autoEnv then falls quickly, but no lower
                // than this level.
                if (pic > lent && e > 0)
                    lent = pic + (lent - pic) * slowRise;
                else if (pic <= lent)
                    lent = pic + (lent - pic) * slowFall;
                const double m = std::max (e, lent);
                autoEnv = m < autoEnv ? m + (autoEnv - m) * R : m;
                u = autoEnv;
            }
            sortie = u + (sortie - u) * A;
            if (ecrire)
            {
                const double x = (cur[3] - sortie) * 0.11512925464970229;
                // With 6.02 dB of reduction, no make-up and half mix, the gain is 0.5 · 0.5 + 0.5
                // = 0.75.
                const double gain = cur[4] * (glisse ? std::exp (x) : expMoteur (x)) + (1 - cur[4]);
                ch[0][i] = (float)(xl * gain);
                if (stereo)
                    ch[1][i] = (float)(xr * gain);
            }
        }
        if (! std::isfinite (pic) || ! std::isfinite (lent) || ! std::isfinite (autoEnv) || ! std::isfinite (sortie))
            pic = lent = autoEnv = sortie = 0;
        // Lets a finished release reach exactly zero rather than decay through ever smaller
        // values.
        for (double* g : {&pic, &lent, &autoEnv, &sortie})
            if (*g < 1e-6)
                *g = 0;
        for (int j = 0; j < 2; ++j)
            if (! std::isfinite (s1[j]) || ! std::isfinite (s2[j]) || (std::abs (s1[j]) < 1e-30 && std::abs (s2[j]) < 1e-30))
                s1[j] = s2[j] = 0;
        reduction = (float)sortie;
    }

    float reduction = 0;

private:
    using Un = vec::HWY_NAMESPACE::Un;
    static double logMoteur (double x) { return Un::premier (vec::logarithme<Un> (Un::val (x))); }
    static double expMoteur (double x) { return Un::premier (vec::exponentielle<Un> (Un::val (x))); }
    double c (double t) const { return std::exp (-1.0 / (t * sr)); }
    static double courbe (double x, double s, double K)
    {
        double e = 0;
        // The three pieces meet at the knee's edges: with s = 0.75 and K = 4, x = 2 gives 1.5 by
        // either formula.
        if (2 * x <= -K)
            e = 0;
        else if (2 * x >= K)
            e = s * x;
        else
            e = s * (x + K / 2) * (x + K / 2) / (2 * K);
        return std::min (e, 120.0);
    }
    double hp (double x, int j)
    {
        // Both outputs are computed from the old states before these advance, so call it once per
        // sample and channel.
        const double w = x - s2[j];
        const double band = a1[filtre] * s1[j] + a2[filtre] * w;
        const double low = s2[j] + a2[filtre] * s1[j] + a3[filtre] * w;
        s1[j] = 2 * band - s1[j];
        s2[j] = 2 * low - s2[j];
        return x - k * band - low;
    }

    double sr = 48000, att[6]{}, rel[4]{}, fast = 0, slowFall = 0, slowRise = 0, lisseCoef = 1;
    const double k = 1.4142135623730951;
    double a1[3]{}, a2[3]{}, a3[3]{};
    double cur[5]{0, 0.75, 4, 0, 1}, cib[5]{0, 0.75, 4, 0, 1};
    bool lisse = false, reset = true, pret = false, etaitAuto = false;
    int filtre = -1;
    double pic = 0, lent = 0, autoEnv = 0, sortie = 0, s1[2]{}, s2[2]{};
};
} // namespace corvelle::test
