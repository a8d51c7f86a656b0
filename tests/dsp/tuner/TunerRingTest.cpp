/*
 * Checks the ring that carries samples from a writing thread to a reading thread. Most tests write
 * a ramp whose values encode their position, so a sample read back shows whether it is the right
 * one. The reader owns its position and passes it to read, which copies the newest samples,
 * reports the older ones as skipped and moves the position up to the writer's count. The counters
 * are 32 bits wide and are allowed to wrap.
 */
#include "dsp/tuner/TunerRing.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using tamsvik::TunerRing;

namespace
{
// A sample value that tells which position it was written at.
float valueAt (uint32_t position) { return static_cast<float> (position % 1000003u); }

// Advances next across calls, so the ramp continues. Values stay below 2^24 and are exact as
// floats, and they repeat only after 1000003 samples, so data left from the previous lap of the
// ring does not match.
void writeRamp (TunerRing& ring, uint32_t& next, int count)
{
    std::vector<float> block ((size_t) count);
    for (auto& v : block)
        v = valueAt (next++);
    ring.write (block.data(), count);
}
} // namespace

struct RingReadCase
{
    const char* name;
    int unread, maxCount, expectedCopied, expectedSkipped;
};

class TunerRingRead : public ::testing::TestWithParam<RingReadCase> {};

TEST_P (TunerRingRead, CopiesTheNewestAndReportsTheRestAsSkipped)
{
    const auto& c = GetParam();
    auto ring = std::make_unique<TunerRing>();
    uint32_t next = 0;
    writeRamp (*ring, next, 1000);   // read already
    int32_t position = ring->written();
    writeRamp (*ring, next, c.unread);

    std::vector<float> out (32768, -1.0f);
    int32_t skipped = -1;
    const auto copied = ring->read (position, out.data(), c.maxCount, skipped);

    EXPECT_EQ (copied, c.expectedCopied) << c.name;
    EXPECT_EQ (skipped, c.expectedSkipped) << c.name;
    EXPECT_EQ (position, ring->written()) << c.name;

    // With 5000 unread and 4096 asked for, 904 are skipped and out[0] holds position 1000 + 904 =
    // 1904.
    for (int i = 0; i < copied; ++i)
        ASSERT_EQ (out[(size_t) i], valueAt ((uint32_t) (1000 + c.expectedSkipped + i))) << c.name << " sample " << i;
}

// The ring holds 32768 samples and a read takes at most 24576, which keeps the oldest copied
// sample 8192 writes away from being reused.
INSTANTIATE_TEST_SUITE_P (TunerRing, TunerRingRead, ::testing::Values (
    RingReadCase { "nothing new", 0, 4096, 0, 0 },
    RingReadCase { "max count zero skips everything", 500, 0, 0, 500 },
    RingReadCase { "fewer than asked", 300, 4096, 300, 0 },
    RingReadCase { "more than asked", 5000, 4096, 4096, 904 },
    RingReadCase { "read capped at three quarters", 30000, 32768, 24576, 5424 },
    RingReadCase { "writer lapped the reader", 40000, 32768, 24576, 15424 }));

TEST (TunerRing, CountersWrapPastTwoToTheThirtyTwo)
{
    const auto start = static_cast<int32_t> (0xFFFFF000u);   // 4096 samples before the wrap
    auto ring = std::make_unique<TunerRing> (start);
    int32_t position = start;
    uint32_t next = 0xFFFFF000u;
    writeRamp (*ring, next, 10000);

    std::vector<float> out (24576);
    int32_t skipped = 0;
    ASSERT_EQ (ring->read (position, out.data(), 24576, skipped), 10000);
    EXPECT_EQ (skipped, 0);
    // The sum wraps to 5904; comparing unsigned values keeps the wrap well defined.
    EXPECT_EQ (static_cast<uint32_t> (position), 0xFFFFF000u + 10000u);

    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (out[(size_t) i], valueAt (0xFFFFF000u + (uint32_t) i));
}

TEST (TunerRing, WholeCopyIsOldestFirstAndSequenceMarksWrites)
{
    auto ring = std::make_unique<TunerRing>();
    EXPECT_EQ (ring->sequence(), 0);

    uint32_t next = 0;
    writeRamp (*ring, next, 40000);   // more than the ring in several writes
    EXPECT_EQ (ring->sequence(), 2);
    // 40000 % 32768 is 7232, the slot written next, which is also where the oldest sample lies.
    EXPECT_EQ (ring->writeIndex(), 40000 % TunerRing::size);

    std::vector<float> whole (TunerRing::size);
    ring->copyWhole (whole.data());
    for (int i = 0; i < TunerRing::size; ++i)
        ASSERT_EQ (whole[(size_t) i], valueAt ((uint32_t) (40000 - TunerRing::size + i)));
}

TEST (TunerRing, WriteDoesNotAllocate)
{
    auto ring = std::make_unique<TunerRing>();
    std::vector<float> block (4096, 0.25f);

    // Counting starts after the ring and the block were allocated; the 81920 samples then take the
    // writer round the ring twice.
    const tamsvik::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 20; ++i)
        ring->write (block.data(), (int) block.size());
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (TunerRingThreads, ReaderNeverReturnsSamplesTheWriterReused)
{
    auto ring = std::make_unique<TunerRing>();
    std::atomic<bool> stop { false };

    // The writer does not wait for the reader, so it can overwrite samples while they are being
    // copied.
    std::thread writer ([&]
    {
        uint32_t next = 0;
        std::vector<float> block (4096);
        while (! stop.load())
        {
            for (auto& v : block)
                v = valueAt (next++);
            ring->write (block.data(), (int) block.size());
        }
    });

    std::vector<float> out (24576);
    int32_t position = 0;
    int64_t checked = 0;

    // Bounded in time: stops once enough samples were checked against a running writer,
    // however slowly a loaded machine schedules the two threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    for (int round = 0; checked < 4000000 && std::chrono::steady_clock::now() < deadline; ++round)
    {
        const auto before = position;
        int32_t skipped = 0;
        const auto n = ring->read (position, out.data(), 24576, skipped);
        // read has already moved position, so the first copied sample is found from the value
        // saved before the call plus the skipped count.
        const auto start = static_cast<uint32_t> (before) + static_cast<uint32_t> (skipped);

        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out[(size_t) i], valueAt (start + (uint32_t) i)) << "round " << round << " sample " << i;

        checked += n;
        if (n == 0)
            std::this_thread::yield();
    }

    // The writer loops until it sees stop, so join would not return without it.
    stop.store (true);
    writer.join();
    EXPECT_GT (checked, 0);
}
