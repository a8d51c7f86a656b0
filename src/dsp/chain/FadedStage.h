/*
 * Runs an effect unit in place and lays only what it adds, wet minus dry, back onto the dry signal
 * under an on/off ramp. For each block, run() advances the fade, saves the dry input in pieces of
 * at most maxChunk samples, lets the unit overwrite the channels, then filters and weights the
 * difference and meters its peak. Once the fade has closed, the unit is reset and the filter state
 * and running peak are cleared. prepare() must come first, because it sizes the buffer that holds
 * the dry copy.
 */
#pragma once

#include "dsp/engine/StageFade.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tamsvik
{

/** Peaks of a stage's added signal in a ring of 512 for a display reader. An
    entry whose sequence is 0 is being written; the sequence is written last. */
struct PeakRing
{
    static constexpr int size = 512;

    struct Entry
    {
        std::atomic<uint32_t> sequence { 0 };
        std::atomic<float> peak { 0.0f };
        std::atomic<uint32_t> previousPushed { 0 };
    };

    std::array<Entry, size> entries;
    std::atomic<uint32_t> pushed { 0 };
    // At 64, a block of 512 samples completes 8 entries, and the full ring spans 32768 samples.
    int decimation = 64;   // samples per entry, set by the owner
    int counter = 0;
    float runningMax = 0.0f;
    bool lastPushed = false;
    bool enabled = true;

    void meter (float peak, bool recording) noexcept;
    void clearRunning() noexcept { counter = 0; runningMax = 0.0f; lastPushed = false; }
};

/** One place of the effects chain that runs a unit with an on/off fade: the unit's
    added signal (wet - dry) passes up to four difference filters and is faded
    in and out, and its peak is metered. */
struct FadedStage
{
    // A second-order section in transposed direct form II with a0 taken as 1; the default
    // coefficients pass the input unchanged.
    struct DifferenceFilter
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

        double process (double d) noexcept
        {
            const double y = b0 * d + z1;
            z1 = b1 * d - a1 * y + z2;
            z2 = b2 * d - a2 * y;
            return y;
        }
    };

    dsp::StageFade fade;
    int maxChunk = 0, capacity = 0;
    // Planar storage: the samples of channel c start at c * maxChunk.
    std::vector<float> dry;
    std::array<DifferenceFilter, 4> filters {};
    int numFilters = 0;
    bool wasRunning = false, stopped = true;

    void prepare (double sampleRate, int chunk, int channels, bool on);

    /** process (channels, numChannels, numSamples, armed) and reset () are the unit's. */
    template <typename Process, typename Reset>
    void run (Process&& process, Reset&& reset, bool prepared, bool on, bool arm, bool record,
              float* const* channels, int numChannels, int numSamples, PeakRing& peaks) noexcept;

private:
    float filtered (int channel, float difference) noexcept;
    void stop (PeakRing& peaks) noexcept;
};

//==============================================================================
template <typename Process, typename Reset>
void FadedStage::run (Process&& process, Reset&& reset, bool prepared, bool on, bool arm, bool record,
                      float* const* channels, int numChannels, int numSamples, PeakRing& peaks) noexcept
{
    // Advanced on every call, even while the unit is not prepared, so the fade keeps following the
    // switch.
    const auto ramp = fade.advance (numSamples, on);
    // An active ramp keeps the unit running after the switch goes off, otherwise the fade-out
    // would have no wet signal to fade.
    const bool running = prepared && (on || ramp.active);
    const bool recording = arm && record;

    if (running)
    {
        wasRunning = true;
        // The first block with arm set after a stop still passes armed = false and clears stopped;
        // the unit sees true from the next block on.
        const bool armed = arm && ! stopped;
        stopped = stopped && ! arm;

        if (channels != nullptr && numChannels > 0)
        {
            // Channels beyond the prepared capacity are left untouched.
            const int k = std::min (capacity, numChannels);
            const int span = ramp.length > 0 ? ramp.length : 1;

            for (int offset = 0; offset < numSamples; offset += std::max (1, maxChunk))
            {
                const int n = std::min (std::max (1, maxChunk), numSamples - offset);

                for (int c = 0; c < k; ++c)
                    std::copy (channels[c] + offset, channels[c] + offset + n, dry.data() + (size_t) c * (size_t) maxChunk);

                std::array<float*, 8> piece {};
                for (int c = 0; c < std::min (k, 8); ++c)
                    piece[(size_t) c] = channels[c] + offset;

                process (piece.data(), k, n, armed);

                for (int j = 0; j < n; ++j)
                {
                    const int s = offset + j;
                    // From 0 to 1 over a span of 4 the weights are 0.25, 0.5, 0.75 and 1: the last
                    // ramp sample lands on the end value, and later samples hold it.
                    const float w = ramp.active && s < span ? ramp.start + (float) (s + 1) * (ramp.end - ramp.start) / (float) span
                                                            : ramp.end;
                    float peak = 0.0f;

                    for (int c = 0; c < k; ++c)
                    {
                        const float d = dry[(size_t) c * (size_t) maxChunk + (size_t) j];
                        const float y = filtered (c, piece[(size_t) c][j] - d);
                        piece[(size_t) c][j] = d + w * y;
                        const float p = std::abs (w * y);
                        peak = std::max (peak, std::isfinite (p) ? p : 0.0f);
                    }

                    peaks.meter (peak, recording);
                }
            }
        }
        else
        {
            // Without channel data the unit and the filters still advance, and zero peaks keep the
            // ring's windows in time.
            process (nullptr, 0, numSamples, armed);

            for (int j = 0; j < numSamples; ++j)
            {
                for (int c = 0; c < std::min (capacity, 2); ++c)
                    filtered (c, 0.0f);

                peaks.meter (0.0f, recording);
            }
        }
    }

    // The second condition catches a unit that stops being prepared while it plays, whatever the
    // fade's value.
    if ((! on && ! ramp.active && fade.value <= 0.0f) || (! running && wasRunning))
    {
        // stop() sets both flags back, so reset() runs once per stop and not on each block that
        // stays off.
        if (wasRunning || ! stopped)
            reset();

        stop (peaks);
    }
}

} // namespace tamsvik
