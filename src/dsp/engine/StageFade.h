#pragma once

#include "dsp/util/ApproxEqual.h"

#include <cmath>

namespace tamsvik::dsp
{

/** What one advance of a StageFade did over a chunk. */
struct FadeRamp
{
    float start = 1.0f;
    float end = 1.0f;
    bool active = false;
    int length = 0;
};

/** A linear on/off fader for one switchable stage: while it moves, the
    stage's output is crossfaded against a dry copy of its input, so that
    switching never clicks. */
struct StageFade
{
    using Ramp = FadeRamp;

    float value = 1.0f;
    float step = 1.0f;

    /** 15 ms from one end to the other; switching acts at once without a rate. */
    static float stepForRate (double sampleRate) noexcept
    {
        return sampleRate > 0.0 ? (float) (1000.0 / (15.0 * sampleRate)) : 1.0f;
    }

    void prepare (double sampleRate, bool on) noexcept
    {
        step = stepForRate (sampleRate);
        value = on ? 1.0f : 0.0f;
    }

    FadeRamp advance (int numSamples, bool on) noexcept
    {
        const float target = on ? 1.0f : 0.0f;

        if (approxEqual (value, target))
            return { value, value, false, 0 };

        if (numSamples <= 0)
            return { value, value, true, 0 };

        const auto stepSize = std::fmax (step, 1.0e-9f);
        // The small allowance keeps float rounding of the value from adding a
        // sample to a fade that was cut into chunks.
        const auto need = std::fmax (1.0f, std::ceil (std::abs (target - value) / stepSize - 1.0e-3f));
        const int length = (float) numSamples < need ? numSamples : (int) need;
        const float old = value;
        const float moved = (float) length * stepSize;

        if ((float) length >= need)
            value = target;   // the last step lands exactly, whatever the rounding on the way
        else
            value = target > value ? std::fmin (target, value + moved)
                                   : std::fmax (target, value - moved);
        return { old, value, true, length };
    }

    /** out = dry + (out - dry) * g, g gliding from ramp.start to ramp.end. */
    static void mix (float* const* processed, const float* const* dry, int numChannels, int numSamples, const FadeRamp& ramp) noexcept
    {
        if (numSamples < 1)
            return;

        const int span = numSamples < ramp.length ? numSamples : (ramp.length > 1 ? ramp.length : 1);
        const float slope = (ramp.end - ramp.start) / (float) span;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = processed[c];
            const auto* in = dry[c];

            for (int j = 0; j < numSamples; ++j)
            {
                const float g = j < span ? ramp.start + (float) j * slope : ramp.end;
                out[j] = (out[j] - in[j]) * g + in[j];
            }
        }
    }
};

} // namespace tamsvik::dsp
