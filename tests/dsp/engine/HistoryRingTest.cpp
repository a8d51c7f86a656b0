/*
 * Pushes a rising count into the ring, so a sample's value tells its place in the stream. Tests
 * then ask for snapshots and check their length, their order and when a new copy is refused.
 */
#include "dsp/engine/HistoryRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using tamsvik::dsp::HistoryRing;

namespace
{
    // The counter is passed by reference and runs on over several pushes.
    void pushCount (HistoryRing& ring, int count, float& next)
    {
        std::vector<float> x ((size_t) count);
        for (auto& v : x)
            v = next++;
        ring.push (x.data(), count);
    }
}

TEST (HistoryRing, LevelsAreClampedTo0And14)
{
    // A snapshot holds 2 to the power of level samples: 3 gives 8, 20 is cut to 14 for 16384, and
    // -1 is raised to 0 for 1.
    const struct { int level; int length; } cases[] = { { 20, 16384 }, { -1, 1 }, { 3, 8 } };

    for (const auto& c : cases)
    {
        HistoryRing ring;
        float next = 0.0f;
        pushCount (ring, 20000, next);
        EXPECT_GT (ring.snapshot (c.level, 1), 0);
        ASSERT_TRUE (ring.isSnapshotReady());
        EXPECT_EQ (ring.snapshotLength(), c.length) << c.level;
        EXPECT_EQ (ring.snapshotSamples()[c.length - 1], 19999.0f);
    }
}

TEST (HistoryRing, NothingIsCopiedBeforeEnoughSamplesOrTooSoonOrUntilTaken)
{
    HistoryRing ring;
    float next = 0.0f;
    pushCount (ring, 100, next);
    // Level 8 needs 256 samples and only 100 are there.
    EXPECT_EQ (ring.snapshot (8, 10), 1);
    EXPECT_FALSE (ring.isSnapshotReady());

    pushCount (ring, 200, next);
    EXPECT_EQ (ring.snapshot (8, 10), 300);
    ring.takeSnapshot();

    pushCount (ring, 5, next);
    EXPECT_EQ (ring.snapshot (8, 10), 10) << "closer than the interval";
    EXPECT_FALSE (ring.isSnapshotReady());

    pushCount (ring, 5, next);
    EXPECT_EQ (ring.snapshot (8, 10), 10);
    EXPECT_TRUE (ring.isSnapshotReady());

    pushCount (ring, 50, next);
    EXPECT_EQ (ring.snapshot (8, 10), 1) << "the reader still holds the last one";
    // 310 samples had been pushed at the last copy, so it ends in 309. The 50 that came later must
    // not touch it.
    EXPECT_EQ (ring.snapshotSamples()[255], 309.0f);
}

TEST (HistoryRing, ASpanAcrossTheRingsEndIsCopiedInOrder)
{
    HistoryRing ring;
    float next = 0.0f;
    pushCount (ring, HistoryRing::size + 100, next);
    ring.snapshot (10, 1);

    // The last 1024 samples lie in two parts, 924 before the ring's end and 100 from its start.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (ring.snapshotSamples()[i], (float) (HistoryRing::size + 100 - 1024 + i));
}
