#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** The last 16,384 samples of a monitored signal. The audio thread appends
    and takes snapshots of the newest 2^level samples; a display reader reads
    a snapshot while its ready flag is set and then clears the flag, so the
    writer never copies over a snapshot that is being read. */
class HistoryRing
{
public:
    static constexpr int size = 16384;
    static constexpr int maxLevel = 14;

    HistoryRing();

    /** Not while audio runs: forgets everything written. */
    void reset() noexcept;

    void push (const float* samples, int count) noexcept;
    /** Appends count zeros. */
    void pushZeros (int count) noexcept;

    /** Copies the newest 2^level samples unless too few were written, the last
        snapshot at this level is fewer than minInterval samples old, or the
        reader has not taken the last one. Returns the fresh count. */
    int snapshot (int level, int minInterval) noexcept;

    /** Reader side. */
    bool isSnapshotReady() const noexcept       { return ready.load (std::memory_order_acquire); }
    const float* snapshotSamples() const noexcept { return snap.data(); }
    int snapshotLength() const noexcept          { return snapLength; }
    int snapshotLevel() const noexcept           { return snapLevel; }
    int snapshotFresh() const noexcept           { return snapFresh; }
    void takeSnapshot() noexcept                 { ready.store (false, std::memory_order_release); }

    std::uint64_t samplesWritten() const noexcept { return written.load (std::memory_order_relaxed); }

private:
    std::vector<float> ring, snap;
    std::atomic<std::uint64_t> written { 0 };
    std::uint64_t lastWritten = 0;
    int lastLevel = -1;
    std::atomic<bool> ready { false };
    int snapLength = 0, snapLevel = 0, snapFresh = 0;
};

} // namespace tamsvik::dsp
