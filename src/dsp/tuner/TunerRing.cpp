#include "TunerRing.h"

#include <algorithm>
#include <cstring>

namespace tamsvik
{
namespace
{
    // Positions are plain counts that wrap; arithmetic on them is modulo 2^32.
    int32_t wrapAdd (int32_t a, uint32_t b) noexcept { return static_cast<int32_t> (static_cast<uint32_t> (a) + b); }
    uint32_t wrapDiff (int32_t a, int32_t b) noexcept { return static_cast<uint32_t> (a) - static_cast<uint32_t> (b); }
    int slotOf (int32_t position) noexcept { return static_cast<int> (static_cast<uint32_t> (position) % TunerRing::size); }
}

TunerRing::TunerRing() noexcept = default;

TunerRing::TunerRing (int32_t startPosition) noexcept
    : nextSlot (slotOf (startPosition)),
      writtenCount (startPosition),
      pendingEnd (startPosition)
{
}

void TunerRing::write (const float* source, int count) noexcept
{
    if (source == nullptr || count <= 0)
        return;

    sequenceCount.fetch_add (1);
    const auto end = wrapAdd (writtenCount.load (std::memory_order_relaxed), static_cast<uint32_t> (count));
    pendingEnd.store (end, std::memory_order_release);
    // Orders the end mark before the samples: a reader that sees a new sample
    // also sees the mark that tells it the slot was reused.
    std::atomic_thread_fence (std::memory_order_release);

    auto slot = nextSlot.load (std::memory_order_relaxed);
    auto remaining = count;

    // A count larger than the ring only needs its newest part written, but the
    // slot must still advance by the whole count.
    if (remaining > size)
    {
        source += remaining - size;
        slot = (slot + (remaining - size)) % size;
        remaining = size;
    }

    for (int i = 0; i < remaining; ++i)
    {
        samples[(size_t) slot].store (source[i], std::memory_order_relaxed);
        slot = slot + 1 == size ? 0 : slot + 1;
    }

    nextSlot.store (slot, std::memory_order_release);
    writtenCount.store (end, std::memory_order_release);
    sequenceCount.fetch_add (1);
}

int TunerRing::read (int32_t& readerPosition, float* destination, int maxCount, int32_t& skipped) const noexcept
{
    const auto completed = writtenCount.load (std::memory_order_acquire);
    const auto available = wrapDiff (completed, readerPosition);
    const auto wanted = static_cast<uint32_t> (std::clamp (maxCount, 0, maxRead));

    auto skip = available > wanted ? available - wanted : 0u;
    auto n = static_cast<int> (available - skip);
    const auto start = wrapAdd (readerPosition, skip);

    if (n > 0 && destination != nullptr)
    {
        for (int i = 0; i < n; ++i)
            destination[i] = samples[(size_t) slotOf (wrapAdd (start, static_cast<uint32_t> (i)))].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);

        // Copied positions whose slots the writer may have reused meanwhile.
        const auto overwritten = static_cast<int32_t> (wrapDiff (pendingEnd.load (std::memory_order_acquire), start) - static_cast<uint32_t> (size));

        if (overwritten > 0)
        {
            const auto drop = std::min<int> (overwritten, n);
            std::memmove (destination, destination + drop, static_cast<size_t> (n - drop) * sizeof (float));
            skip += static_cast<uint32_t> (drop);
            n -= drop;
        }
    }
    else if (destination == nullptr)
    {
        skip = available;
        n = 0;
    }

    skipped = static_cast<int32_t> (skip);
    readerPosition = completed;
    return n;
}

void TunerRing::copyWhole (float* destination) const noexcept
{
    const auto from = nextSlot.load (std::memory_order_acquire);

    for (int i = 0; i < size; ++i)
        destination[i] = samples[(size_t) ((from + i) % size)].load (std::memory_order_relaxed);
}

} // namespace tamsvik
