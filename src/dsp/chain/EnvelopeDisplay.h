#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace tamsvik
{

/** The envelope filter's cutoff for the editor: one value per hop in a ring of 256.
    Single writer; each slot is written stamp 0, value, stamp, then the count, all
    with release stores, so that a reader can detect a torn slot. A cutoff that
    stays within 0.001 octave is published for at most 48 hops in a row. */
class EnvelopeDisplay
{
public:
    static constexpr int ringSize = 256;

    struct Slot
    {
        std::atomic<int32_t> stamp { 0 };
        std::atomic<float> value { 0.0f };
    };

    void prepare (double sampleRate) noexcept
    {
        hop = std::max (1, (int) std::lround (0.005 * (sampleRate > 0.0 ? sampleRate : 48000.0)));
        restart();
    }

    void restart() noexcept { inHop = 0; stableHops = 0; }

    /** Samples left in the current hop (at least 1). */
    int remaining() const noexcept { return std::max (1, hop - inHop); }

    /** After a sub-block of n samples with the unit's current cutoff f. */
    void advance (int n, double f) noexcept
    {
        if (! (f > 0.0) || ! std::isfinite (f))
            return;

        inHop += n;

        if (inHop < hop)
            return;

        inHop = 0;
        const bool stable = last > 0.0f && std::abs (std::log2 (f / last)) < 0.001;

        if (stable)
        {
            const bool publish = stableHops < 48;
            stableHops = std::min (49, stableHops + 1);

            if (publish)
                write ((float) f);
        }
        else
        {
            stableHops = 0;
            write ((float) f);
        }
    }

    int32_t publishedCount() const noexcept { return count.load (std::memory_order_acquire); }
    const Slot& slot (int32_t index) const noexcept { return slots[(size_t) (index % ringSize)]; }
    int hopLength() const noexcept { return hop; }

private:
    void write (float f) noexcept
    {
        last = f;
        const int32_t n = count.load (std::memory_order_relaxed);
        auto& s = slots[(size_t) (n % ringSize)];
        s.stamp.store (0, std::memory_order_release);
        s.value.store (f, std::memory_order_release);
        s.stamp.store (n + 1, std::memory_order_release);
        count.store (n + 1, std::memory_order_release);
    }

    std::array<Slot, ringSize> slots;
    std::atomic<int32_t> count { 0 };
    float last = 0.0f;
    int hop = 240, inHop = 0, stableHops = 0;
};

} // namespace tamsvik
