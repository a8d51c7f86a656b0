/*
 * Checks a ring-buffer delay: how prepare sizes it, how process limits the delay and block length,
 * and that preparing again clears it. Output is read back from the line's own buffer after each
 * call. A last test covers the delay bound computed for a sample rate.
 */
#include "dsp/engine/DelayLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using quorvane::rigplayer::DelayLine;

TEST (DelayLine, SizingKeepsItsMinimums)
{
    const struct { int channels, block, length; int wantChannels, wantBlock, wantLength; } cases[] = {
        { 0, 0, 0, 1, 1, 2 }, { 2, 64, 3, 2, 64, 3 }, { 1, 16, 1, 1, 16, 2 },
    };

    for (const auto& c : cases)
    {
        DelayLine line;
        line.prepare (c.channels, c.block, c.length);
        EXPECT_EQ (line.getChannels(), c.wantChannels);
        EXPECT_EQ (line.getMaxBlock(), c.wantBlock);
        EXPECT_EQ (line.getLength(), c.wantLength);
        EXPECT_EQ (line.getWriteIndex(), 0);
    }
}

TEST (DelayLine, DelaysAreClampedToTheRing)
{
    // A ring of 10 can reach back at most 9 samples, so 50 becomes 9 and -4 becomes 0. The 32
    // samples wrap the ring three times.
    const struct { int delay; int effective; } cases[] = { { 0, 0 }, { 3, 3 }, { -4, 0 }, { 50, 9 } };

    for (const auto& c : cases)
    {
        DelayLine line;
        line.prepare (1, 32, 10);
        std::vector<float> x (32);
        std::iota (x.begin(), x.end(), 1.0f);
        const float* in[] = { x.data() };
        line.process (in, 1, 32, c.delay);

        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (line.getOutput (0)[i], i < c.effective ? 0.0f : x[(size_t) (i - c.effective)]) << c.delay << " @" << i;
    }
}

TEST (DelayLine, ALongCallProcessesOnlyTheMaximumBlock)
{
    DelayLine line;
    line.prepare (1, 8, 5);
    std::vector<float> x (20, 1.0f);
    const float* in[] = { x.data() };
    line.process (in, 1, 20, 0);
    // Only 8 of the 20 samples are taken, leaving the index at 3; taking all 20 would leave it at
    // 0.
    EXPECT_EQ (line.getWriteIndex(), 8 % 5);
}

TEST (DelayLine, ASecondPrepareForgetsTheSignal)
{
    DelayLine line;
    line.prepare (1, 4, 8);
    std::vector<float> x (4, 1.0f);
    const float* in[] = { x.data() };
    line.process (in, 1, 4, 0);
    line.prepare (1, 4, 8);
    // A delay of 4 reaches exactly the first sample of the earlier block, which would read 1 had
    // prepare kept it.
    line.process (in, 1, 4, 4);
    EXPECT_EQ (line.getOutput (0)[0], 0.0f);
}

TEST (DelayLine, ResamplerBoundFallsBackTo48kHz)
{
    EXPECT_EQ (quorvane::rigplayer::maxResamplerDelay (48000.0), 65);
    // Rates of 0 and 4000000 both give the 48000 result, so neither reaches the calculation as it
    // stands.
    EXPECT_EQ (quorvane::rigplayer::maxResamplerDelay (0.0), 65);
    EXPECT_EQ (quorvane::rigplayer::maxResamplerDelay (4000000.0), 65);
    EXPECT_EQ (quorvane::rigplayer::maxResamplerDelay (96000.0), 97);
}
