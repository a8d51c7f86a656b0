/*
 * Filters up to two channels in place, first through the high-pass corner and then through the
 * low-pass, and separately measures how abruptly high-frequency energy rises. Each corner works in
 * pieces of 32 samples and keeps its position in phase between calls, so frequency steps fall on
 * the same grid whatever the block size. After prepare, the next process call sets both corners up
 * directly, and later calls move them gradually. TransientFollower shares no state with the
 * filter: its update gathers a maximum until restart.
 */
#include "dsp/units/InputFilter.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;
    constexpr int pieceLength = 32;
}

void InputFilter::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    fadeStep = static_cast<float> (1.0 / (0.015 * sampleRate));
    // The factor applies once per piece. Since exp (-4.6) is about 0.01, 1 % of the distance is
    // left after 30 ms; at 48000 Hz the factor is about 0.903, applied 45 times.
    glide = std::exp (-pieceLength / (sampleRate * 0.03 / 4.6));
    ready = 0;
}

void InputFilter::design (Corner& corner) const noexcept
{
    const auto f = std::clamp (corner.frequency, 1.0, 0.45 * sampleRate);
    const auto w = 2.0 * pi * f / sampleRate;
    const auto cosW = std::cos (w);
    // This is sin (w) / (2 * Q) with the Butterworth Q of 1 / sqrt (2).
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto a0 = 1.0 + alpha;

    // Both channels get the same coefficients, and s1 and s2 stay, so the filter runs on through a
    // glide.
    for (auto& s : corner.sections)
    {
        if (corner.isHighPass != 0)
        {
            s.b0 = s.b2 = (1.0 + cosW) / 2.0 / a0;
            s.b1 = -(1.0 + cosW) / a0;
        }
        else
        {
            s.b0 = s.b2 = (1.0 - cosW) / 2.0 / a0;
            s.b1 = (1.0 - cosW) / a0;
        }

        s.a1 = -2.0 * cosW / a0;
        s.a2 = (1.0 - alpha) / a0;
    }
}

void InputFilter::process (float* const* channels, int numChannels, int numSamples, const Corners& corners) noexcept
{
    if (ready == 0)
    {
        const auto setUp = [this] (Corner& corner, bool on, double hz)
        {
            corner.mix = on ? 1.0f : 0.0f;
            corner.frequency = hz;
            corner.phase = 0;
            for (auto& s : corner.sections)
                s.s1 = s.s2 = 0.0;
            design (corner);
        };

        setUp (highPass, corners.highPassOn != 0, corners.highPassHz);
        setUp (lowPass, corners.lowPassOn != 0, corners.lowPassHz);
        ready = 1;
    }

    const auto used = std::min (numChannels, 2);
    processCorner (highPass, corners.highPassOn != 0, corners.highPassHz, channels, used, numSamples);
    processCorner (lowPass, corners.lowPassOn != 0, corners.lowPassHz, channels, used, numSamples);
}

void InputFilter::processCorner (Corner& corner, bool on, double target,
                                 float* const* channels, int numChannels, int numSamples) const noexcept
{
    const auto clearSections = [&corner]
    {
        for (auto& s : corner.sections)
            s.s1 = s.s2 = 0.0;
    };

    // A corner that is off and faded out takes a new frequency at once, as it shapes no output.
    // Its phase still advances: 20 plus 100 samples gives 120 % 32 = 24.
    if (corner.mix <= 0.0f && ! on)
    {
        if (corner.frequency != target)
        {
            corner.frequency = target;
            design (corner);
        }

        corner.phase = (corner.phase + numSamples) % pieceLength;
        return;
    }

    const auto mixTarget = on ? 1.0f : 0.0f;
    int done = 0;

    while (done < numSamples)
    {
        if (corner.phase == 0)
        {
            // The glide works on the logarithm, so both frequencies must be above 0. From 1000
            // towards 2000 Hz, the first step at 48000 Hz reaches about 1070.
            const auto logDistance = std::log (target / corner.frequency);

            // Within about 0.1 % the frequency snaps to the target, which ends the repeated
            // redesigns.
            if (std::abs (logDistance) > 0.001)
            {
                corner.frequency = std::exp ((std::log (corner.frequency) - std::log (target)) * glide + std::log (target));
                design (corner);
            }
            else if (corner.frequency != target)
            {
                corner.frequency = target;
                design (corner);
            }
        }

        // Stops at the next grid point or the block's end: phase 20 with 100 samples gives lengths
        // of 12, 32, 32 and 24.
        const auto length = std::min (pieceLength - corner.phase, numSamples - done);
        // Each channel starts from this same value, so one channel's fade does not advance the
        // next one's.
        const auto startMix = corner.mix;
        auto endMix = startMix;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& s = corner.sections[(size_t) ch];
            auto* x = channels[ch] + done;
            auto mix = startMix;

            for (int n = 0; n < length; ++n)
            {
                const double in = x[n];
                const auto y = s.b0 * in + s.s1;
                s.s1 = s.b1 * in - s.a1 * y + s.s2;
                s.s2 = s.b2 * in - s.a2 * y;

                if (mix != mixTarget)
                {
                    mix = on ? std::min (1.0f, mix + fadeStep) : std::max (0.0f, mix - fadeStep);
                    x[n] = static_cast<float> (in + (y - in) * mix);
                }
                else
                {
                    x[n] = static_cast<float> (y);
                }
            }

            // Checked once per piece, so a NaN or infinity in the input cannot stay in the
            // recursion.
            if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
                s.s1 = s.s2 = 0.0;

            // A fading tail must not linger in the denormal range.
            if (std::abs (s.s1) < 1.0e-15)
                s.s1 = 0.0;
            if (std::abs (s.s2) < 1.0e-15)
                s.s2 = 0.0;

            endMix = mix;
        }

        // With no channel to filter the fade still runs its course.
        if (numChannels == 0)
            endMix = on ? std::min (1.0f, startMix + fadeStep * length) : std::max (0.0f, startMix - fadeStep * length);

        corner.mix = endMix;
        corner.phase = (corner.phase + length) % pieceLength;
        done += length;

        if (corner.mix <= 0.0f && ! on)
        {
            clearSections();
            // Counts the samples skipped by the early return, so phase stays on the grid.
            corner.phase = (corner.phase + numSamples - done) % pieceLength;
            return;
        }
    }
}

//==============================================================================
void TransientFollower::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    highPassPole = static_cast<float> (std::exp (-2.0 * pi * 3000.0 / sampleRate));
    fastCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    slowCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.15 * sampleRate)));
    previousInput = highPassed = fastPower = slowPower = 0.0f;
    restart();
}

// Leaves the high-pass and both averages running, so a new measurement starts from settled
// energies.
void TransientFollower::restart() noexcept
{
    largestRatio = 1.0f;
    seen = 0;
}

void TransientFollower::update (const float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        highPassed = (highPassed + x - previousInput) * highPassPole;
        previousInput = x;
        fastPower += (highPassed * highPassed - fastPower) * fastCoefficient;
        slowPower += (highPassed * highPassed - slowPower) * slowCoefficient;
        // The floor avoids dividing by zero in silence. For a steady signal the ratio settles
        // around 1; a loud first sample after silence gives nearly the quotient of the two
        // coefficients, about 30 at 48000 Hz.
        largestRatio = std::max (largestRatio, fastPower / std::max (slowPower, 1.0e-12f));
    }

    // An overflow must not stop the lights for good; tiny values must not linger as denormals.
    const auto flush = [] (float& v, float floor) { if (! std::isfinite (v) || std::abs (v) < floor) v = 0.0f; };
    flush (highPassed, 1.0e-15f);
    flush (fastPower, 1.0e-30f);
    flush (slowPower, 1.0e-30f);
    if (! std::isfinite (largestRatio))
        largestRatio = 1.0f;

    // An empty block does not count as seen, so ratio still returns 1.
    if (count > 0)
        seen = 1;
}

} // namespace tamsvik::dsp
