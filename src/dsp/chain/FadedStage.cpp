/*
 * Publishes windowed peaks into the display ring, and sets up and shuts down a faded stage around
 * the sample loop in run().
 */
#include "dsp/chain/FadedStage.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

void PeakRing::meter (float peak, bool recording) noexcept
{
    runningMax = std::max (runningMax, peak);

    if (++counter < decimation)
        return;

    counter = 0;

    if (enabled && recording)
    {
        const uint32_t count = pushed.load (std::memory_order_relaxed);
        auto& e = entries[count % size];
        e.sequence.store (0, std::memory_order_release);
        e.peak.store (runningMax, std::memory_order_relaxed);
        // Lets a reader spot gaps: 0 means that no window was recorded right before this one.
        e.previousPushed.store (lastPushed ? 1u : 0u, std::memory_order_relaxed);
        e.sequence.store (count + 1, std::memory_order_release);
        // The count goes up after the entry is complete, so a reader that acquires the new count
        // finds the entry filled.
        pushed.store (count + 1, std::memory_order_release);
        lastPushed = true;
    }
    else
    {
        lastPushed = false;
    }

    runningMax = 0.0f;
}

void FadedStage::prepare (double sampleRate, int chunk, int channels, bool on)
{
    fade.prepare (sampleRate, on);
    maxChunk = std::max (1, chunk);
    // run() gathers its channel pointers in an array of eight, so the capacity ends there.
    capacity = std::clamp (channels, 1, 8);
    dry.assign ((size_t) maxChunk * (size_t) capacity, 0.0f);
    wasRunning = false;
    stopped = true;

    for (auto& f : filters)
        f.z1 = f.z2 = 0.0;
}

float FadedStage::filtered (int channel, float difference) noexcept
{
    // The filters are shared by channel index modulo their count: one per channel.
    if (numFilters <= 0)
        return difference;

    return (float) filters[(size_t) (channel % numFilters)].process (difference);
}

void FadedStage::stop (PeakRing& peaks) noexcept
{
    // Only the filter state is cleared; the coefficients stay valid for the next start.
    for (auto& f : filters)
        f.z1 = f.z2 = 0.0;

    peaks.clearRunning();
    wasRunning = false;
    stopped = true;
}

} // namespace tamsvik
