/*
 * Runs a block in place through a chain of swept all-pass stages and mixes the result with the dry
 * input. Each call turns the settings into clamped targets, and the smoothed members glide towards
 * them sample by sample, so they carry over between blocks together with the filter states and the
 * LFO phase. Reset skips the glide and starts from the given settings.
 */
#include "dsp/units/Phaser.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double centreHz = 707.1067811865476;   // geometric middle of 200 .. 2500 Hz

    // Infinities take the fallback as NaN does, rather than the nearer limit: an infinite mix
    // becomes 0, which is fully dry.
    double clampOr (double v, double lo, double hi, double fallback) noexcept
    {
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    }

    // One-pole approach: a coefficient of 0 jumps straight to the target. The snap ends the
    // endless tail, so a mix gliding to 0 reaches it exactly and the output then equals the input.
    void glide (double& v, double target, double coefficient) noexcept
    {
        v = (v - target) * coefficient + target;

        if (std::abs (v - target) < 1.0e-9)
            v = target;
    }
}

Phaser::Design Phaser::Design::of (const Settings& s) noexcept
{
    return { clampOr (s.mix, 0.0, 1.0, 0.0),
             clampOr (s.rate, 0.0, 8.0, 0.05),
             clampOr (s.depth, 0.0, 1.0, 0.0),
             clampOr (s.feedback, 0.0, 0.5, 0.0),
             s.stages == 6 ? 1.0 : 0.0 };
}

void Phaser::reset (const Settings& settings) noexcept
{
    for (auto& channel : state)
        channel.fill (0.0);

    channelsInUse = 0;
    lfoPhase = 0.0;
    const auto d = Design::of (settings);
    mix = d.mix;
    lfoRate = d.lfoRate;
    depth = d.depth;
    feedback = d.feedback;
    stageBlend = d.stageBlend;
}

bool Phaser::process (float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept
{
    // Every check comes before the first write, so a refused call leaves audio and state
    // untouched.
    if (numChannels > 2 || numSamples < 0 || (numChannels > 0 && channels == nullptr))
        return false;

    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return false;

    if (numSamples == 0)
        return true;

    const int used = std::max (0, numChannels);

    // Only channels that joined or left are cleared: going from 1 to 2 zeroes index 1 while
    // channel 0 rings on.
    if (used != channelsInUse)
    {
        for (int c = std::min (used, channelsInUse); c < std::max (used, channelsInUse); ++c)
            state[(size_t) c].fill (0.0);

        channelsInUse = used;
    }

    const auto target = Design::of (settings);
    const double fs = rate > 0.0 ? rate : 48000.0;
    // Half the range in octaves, about 1.82: a full-depth LFO peak gives 707.1 * 3.536 = 2500 Hz,
    // a trough 200 Hz.
    const double sweep = std::log2 (12.5) * 0.5;

    for (int i = 0; i < numSamples; ++i)
    {
        glide (mix, target.mix, smoothing);
        glide (depth, target.depth, smoothing);
        glide (feedback, target.feedback, smoothing);
        glide (stageBlend, target.stageBlend, smoothing);
        glide (lfoRate, target.lfoRate, rateSmoothing);

        // Heavy mixes cap the feedback so that the wet sum stays bounded.
        double fb = feedback;

        // At mix 0.5 the cap equals 0.5, the largest feedback, so it sets in without a step; at
        // mix 1 it is 1/3.
        if (mix > 0.5 && 1.0 / (2.0 * mix + 1.0) < fb)
            fb = 1.0 / (2.0 * mix + 1.0);

        const double outGain = 1.0 + fb;
        const double blend = stageBlend;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& s = state[(size_t) c];
            double phase = lfoPhase + (c == 1 ? 0.25 : 0.0);
            phase -= std::floor (phase);
            const double lfo = std::clamp (std::sin (twoPi * phase), -1.0, 1.0);
            const double f = std::min (centreHz * std::exp2 (lfo * std::clamp (depth, 0.0, 1.0) * sweep), 0.45 * fs);
            const double h = std::tan (3.141592653589793 * f / fs);
            const double g = h / (1.0 + h);
            // Each stage outputs p * input + q * state, so four in a row pass p4 of their input
            // plus s4. This must be worked out before the loop below changes the states.
            const double p = 2.0 * g - 1.0, q = 2.0 * (1.0 - g);
            const double p2 = p * p, p4 = p2 * p2;

            // Outputs of stages 4 and 6 for a zero input: the loop is solved without delay.
            const double s4 = q * (s[0] * p2 * p + s[1] * p2 + s[2] * p + s[3]);
            const double s6 = s4 * p2 + q * (s[4] * p + s[5]);
            const double x = channels[c][i];
            // The divisor stays at 0.5 or more, since fb is at most 0.5 and p lies between -1 and
            // 1.
            const double u = ((blend * s6 + (1.0 - blend) * s4) * fb + x)
                             / (1.0 - (blend * p4 * p2 + (1.0 - blend) * p4) * fb);

            double v = u, out4 = 0.0;

            // All six stages run even when four are heard, so the last two hold current states
            // when the blend moves.
            for (size_t k = 0; k < 6; ++k)
            {
                const double t = (v - s[k]) * g;
                const double lp = s[k] + t;
                s[k] = lp + t;
                v = 2.0 * lp - v;

                if (k == 3)
                    out4 = v;
            }

            const double wet = ((1.0 - blend) * out4 + blend * v) * outGain;
            channels[c][i] = (float) ((wet - x) * mix + x);
        }

        lfoPhase += lfoRate / fs;
        lfoPhase -= std::floor (lfoPhase);
    }

    // A NaN from the input would otherwise circulate in the states for good; tiny values are
    // zeroed before they decay into slow denormals.
    for (auto& channel : state)
        for (auto& v : channel)
            if (! std::isfinite (v) || std::abs (v) < 1.0e-15)
                v = 0.0;

    return true;
}

} // namespace tamsvik::dsp
