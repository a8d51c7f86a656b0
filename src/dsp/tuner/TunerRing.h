#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tamsvik
{

/** Carries the instrument signal from the audio thread to the tuner on the
    message thread: a single-writer ring of 32,768 mono samples with no locks.

    The writer never waits. Readers keep their own positions (counts of samples
    since construction, compared by 32-bit differences so the counters may wrap)
    and learn afterwards whether the writer overran what they were copying.
*/
class TunerRing
{
public:
    static constexpr int size = 32768;
    static constexpr int maxRead = 24576;   // three quarters: the rest is headroom for the writer

    TunerRing() noexcept;

    /** Starts the counters at an arbitrary position, as after that many samples. */
    explicit TunerRing (int32_t startPosition) noexcept;

    /** Audio thread only. Appends count samples; a count above the ring's size
        overwrites its own beginning. */
    void write (const float* source, int count) noexcept;

    /** Message thread. Copies what is new since readerPosition (at most
        min (maxCount, maxRead) of the newest samples), reports in skipped how many
        unread samples were passed over or lost to the writer during the copy,
        and moves readerPosition to the newest sample. Returns the count copied. */
    int read (int32_t& readerPosition, float* destination, int maxCount, int32_t& skipped) const noexcept;

    /** Count of completed samples since construction (wraps modulo 2^32). */
    int32_t written() const noexcept { return writtenCount.load (std::memory_order_acquire); }

    /** Odd while a write is in progress; 0 until the first write. */
    int32_t sequence() const noexcept { return sequenceCount.load(); }

    /** Slot of the next sample to be written. */
    int writeIndex() const noexcept { return nextSlot.load (std::memory_order_acquire); }

    /** Copies the whole ring, oldest sample first, without checking for a write
        in progress: the copy may mix two writes, which estimates tolerate. */
    void copyWhole (float* destination) const noexcept;

private:
    // Relaxed atomics: readers may see a mix of two writes, which the tuner
    // tolerates, but never a torn value or a data race.
    std::array<std::atomic<float>, size> samples {};
    std::atomic<int> nextSlot { 0 };
    std::atomic<int32_t> sequenceCount { 0 };
    std::atomic<int32_t> writtenCount { 0 };
    std::atomic<int32_t> pendingEnd { 0 };
};

} // namespace tamsvik
