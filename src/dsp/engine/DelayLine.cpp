/*
 * Writes each channel into its own stretch of one shared ring and reads it back a clamped number
 * of samples later into an output block. prepare must run first, since process does nothing on an
 * empty ring.
 */
#include "dsp/engine/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{

void DelayLine::prepare (int numChannels, int maximumBlock, int ringLength)
{
    channels = std::max (1, numChannels);
    length = ringLength < 3 ? 2 : ringLength;
    maxBlock = std::max (1, maximumBlock);
    ring.assign ((size_t) channels * (size_t) length, 0.0f);
    output.assign ((size_t) channels * (size_t) maxBlock, 0.0f);
    writeIndex = 0;
}

void DelayLine::process (const float* const* inputs, int numChannels, int numSamples, int delay) noexcept
{
    if (ring.empty())
        return;   // not prepared

    const int used = std::clamp (numChannels, 0, channels);
    const int samples = std::clamp (numSamples, 0, maxBlock);
    // A ring of length samples can hold back at most length - 1, since the newest sample takes one
    // place.
    const int d = std::clamp (delay, 0, length - 1);

    for (int j = 0; j < used; ++j)
    {
        auto* r = ring.data() + (size_t) j * (size_t) length;
        auto* out = getOutput (j);
        const auto* in = inputs[j];
        int h = writeIndex;
        int read = h - d < 0 ? h - d + length : h - d;

        for (int i = 0; i < samples; ++i)
        {
            // Writing before reading makes a delay of 0 return the current sample.
            r[h] = in[i];
            out[i] = r[read];

            if (++h == length)
                h = 0;

            if (++read == length)
                read = 0;
        }
    }

    writeIndex = (writeIndex + samples) % length;
}

void DelayLine::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    writeIndex = 0;
}

int maxResamplerDelay (double sampleRate) noexcept
{
    // The negated test also catches NaN. At 48000 the result is 64 + 1 = 65, a ring that allows
    // delays of 0 to 64.
    if (! (sampleRate > 0.0 && sampleRate <= 3000000.0))
        sampleRate = 48000.0;

    return (int) std::lround (sampleRate * 32.0 / 47999.5 + 32.0) + 1;
}

} // namespace quorvane::rigplayer
