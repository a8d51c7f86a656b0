#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace tamsvik
{
namespace dsp
{
/** The cabinet stage: the impulse-response convolution with its filters.
    Stand-in until the unit itself is built: it holds no impulse response yet
    and passes the signal unchanged, keeping the stage's promise that input
    that is not finite never reaches the output. */
class CabConvolver
{
public:
    /** Length of the loaded impulse response in seconds. */
    std::atomic<float> irSeconds { 0.0f };

    /** Message thread, under the mutex. */
    void prepare (double, int, int) {}

    void process (float* const* channels, int numChannels, int numSamples, bool) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (channels[c][i]))
                    channels[c][i] = 0.0f;
    }

    /** Advances on silence while the stage is off. */
    void idle (int) noexcept {}

    /** The message thread loads impulse responses under it. */
    std::mutex mutex;
};
} // namespace dsp

using dsp::CabConvolver;
} // namespace tamsvik
