/*
 * Keeps a monitored signal in a ring and copies its newest stretch into a separate buffer for a
 * reader. push, pushZeros and snapshot share the running count written, whose remainder by size
 * gives the ring position, while ready decides who may touch the copy.
 */
#include "dsp/engine/HistoryRing.h"

#include <algorithm>
#include <cstring>

namespace tamsvik::dsp
{

HistoryRing::HistoryRing() : ring ((size_t) size, 0.0f), snap ((size_t) size, 0.0f) {}

// The old samples can stay, because snapshot waits until enough new ones have replaced them. Level
// -1 matches no request, so the interval test cannot hold back the next snapshot.
void HistoryRing::reset() noexcept
{
    written.store (0, std::memory_order_relaxed);
    lastWritten = 0;
    lastLevel = -1;
}

void HistoryRing::push (const float* samples, int count) noexcept
{
    auto t = written.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i, ++t)
        ring[(size_t) (t % (std::uint64_t) size)] = samples[i];

    written.store (t, std::memory_order_relaxed);
}

void HistoryRing::pushZeros (int count) noexcept
{
    auto t = written.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i, ++t)
        ring[(size_t) (t % (std::uint64_t) size)] = 0.0f;

    written.store (t, std::memory_order_relaxed);
}

int HistoryRing::snapshot (int level, int minInterval) noexcept
{
    level = std::clamp (level, 0, maxLevel);
    const std::uint64_t length = std::uint64_t (1) << level;
    const auto total = written.load (std::memory_order_relaxed);
    const int interval = std::max (1, minInterval);

    if (total < length)
        return 1;

    if (level == lastLevel && total - lastWritten < (std::uint64_t) interval)
        return interval;

    if (ready.load (std::memory_order_acquire))
        return 1;

    // The stretch may wrap. At level 13 with 20000 written, it starts at 11808: 4576 samples come
    // from there to the end, and 3616 from the start.
    const auto first = (size_t) ((total - length) % (std::uint64_t) size);
    const auto firstPiece = std::min ((size_t) length, (size_t) size - first);
    std::memcpy (snap.data(), ring.data() + first, firstPiece * sizeof (float));
    std::memcpy (snap.data() + firstPiece, ring.data(), ((size_t) length - firstPiece) * sizeof (float));

    snapLength = (int) length;
    snapLevel = level;
    snapFresh = (int) std::min<std::uint64_t> (total - lastWritten, (std::uint64_t) size);
    lastWritten = total;
    lastLevel = level;
    // Set last, with release, so a reader that sees the flag also sees the samples and their
    // figures.
    ready.store (true, std::memory_order_release);
    return snapFresh;
}

} // namespace tamsvik::dsp
