/*
 * Delays two channels by a whole number of samples, keeping the last capacity input samples of
 * each as history. prepare sizes the live lines; after that, process first adopts any longer spare
 * set that requestGrow has published, then builds its output from history and input.
 * pendingCapacity says who owns the spare set: nonzero hands it to the audio thread, zero leaves
 * it to the message thread.
 */
#include "dsp/engine/BypassWire.h"

#include <algorithm>
#include <cstring>

namespace tamsvik::dsp
{

void BypassWire::Lines::assign (int n)
{
    for (auto& h : history)
        h.assign ((size_t) n, 0.0f);

    tail.assign ((size_t) n, 0.0f);
    scratch.assign ((size_t) n, 0.0f);
}

void BypassWire::prepare (int newCapacity)
{
    const int n = std::clamp (newCapacity, 0, maxCapacity);
    live.assign (n);
    spare = Lines();
    capacity.store (n, std::memory_order_relaxed);
    pendingCapacity.store (0, std::memory_order_release);
    shortfall.store (false, std::memory_order_relaxed);
}

bool BypassWire::requestGrow (int wanted)
{
    const int n = std::clamp (wanted, 0, maxCapacity);

    if (n <= capacity.load (std::memory_order_relaxed) || pendingCapacity.load (std::memory_order_acquire) != 0)
        return false;

    // The spare set is ours while nothing is pending: the audio thread only
    // touches it after it has seen the published length.
    spare.assign (n);
    // The release store comes after the assign, so an audio thread that reads this length also
    // sees the zeroed lines.
    pendingCapacity.store (n, std::memory_order_release);
    return true;
}

void BypassWire::takeOverPending() noexcept
{
    const int pending = pendingCapacity.load (std::memory_order_acquire);
    const int current = capacity.load (std::memory_order_relaxed);

    if (pending <= current)
        return;

    // The newest samples keep their place at the end of the longer lines.
    for (size_t c = 0; c < live.history.size(); ++c)
        std::copy (live.history[c].begin(), live.history[c].end(), spare.history[c].begin() + (pending - current));

    // Swapping exchanges buffers without allocating, and the old ones stay in spare until the
    // message thread reuses or drops them. Growing from 4 to 10 samples, the old four now sit at 6
    // to 9 behind six zeros.
    for (size_t c = 0; c < live.history.size(); ++c)
        live.history[c].swap (spare.history[c]);

    live.tail.swap (spare.tail);
    live.scratch.swap (spare.scratch);
    capacity.store (pending, std::memory_order_relaxed);
    pendingCapacity.store (0, std::memory_order_release);
}

void BypassWire::process (const float* const* input, float* const* output, int numChannels, int numSamples, int delay) noexcept
{
    takeOverPending();

    const int cap = capacity.load (std::memory_order_relaxed);
    const int n = std::min (cap, std::max (delay, 0));

    // A negative delay or one above the capacity is clamped, and the flag then stays set until
    // prepare.
    if (n != delay)
        shortfall.store (true, std::memory_order_relaxed);

    if (numSamples < 1)
        return;

    const int carried = std::min (std::max (numChannels, 0), 2);
    auto* tail = live.tail.data();
    auto* scratch = live.scratch.data();

    // Both histories advance on each call; a channel that is not carried records silence, so the
    // two stay aligned in time.
    for (int c = 0; c < 2; ++c)
    {
        auto& history = live.history[(size_t) c];
        const float* in = c < carried ? input[c] : nullptr;
        float* out = (c < carried && output != nullptr) ? output[c] : nullptr;

        if (cap > 0)
        {
            // These n samples precede the block and open the output, so they are saved before
            // history is replaced.
            if (out != nullptr && n > 0)
                std::memcpy (tail, history.data() + (cap - n), sizeof (float) * (size_t) n);

            // New history: the last cap samples of (history followed by input).
            if (numSamples >= cap)
            {
                if (in != nullptr)
                    std::memcpy (scratch, in + (numSamples - cap), sizeof (float) * (size_t) cap);
                else
                    std::fill (scratch, scratch + cap, 0.0f);
            }
            else
            {
                // With cap 8 and a block of 3, keep is 5: history[3] to history[7] move to the
                // front and the three new samples follow.
                const int keep = cap - numSamples;
                std::memcpy (scratch, history.data() + numSamples, sizeof (float) * (size_t) keep);

                if (in != nullptr)
                    std::memcpy (scratch + keep, in, sizeof (float) * (size_t) numSamples);
                else
                    std::fill (scratch + keep, scratch + cap, 0.0f);
            }
        }

        if (out != nullptr)
        {
            if (n == 0)
            {
                if (out != in)
                    std::memmove (out, in, sizeof (float) * (size_t) numSamples);
            }
            else
            {
                // Running backwards lets out and in be one buffer: with n 2 and five samples,
                // out[4] takes in[2] before out[2] overwrites it.
                for (int m = numSamples - 1; m >= n; --m)
                    out[m] = in[m - n];

                for (int m = 0; m < std::min (numSamples, n); ++m)
                    out[m] = tail[m];
            }
        }

        if (cap > 0)
            std::memcpy (history.data(), scratch, sizeof (float) * (size_t) cap);
    }

    // Channels beyond the two that the wire carries pass straight through.
    if (output != nullptr)
        for (int c = 2; c < numChannels; ++c)
            if (output[c] != input[c])
                std::memmove (output[c], input[c], sizeof (float) * (size_t) numSamples);
}

} // namespace tamsvik::dsp
