/*
 * Checks the chorus by its output on known signals: which setups prepare accepts, that a zero mix
 * leaves the input untouched, where the delayed copy lands and how a mix change fades in. The
 * tests that process audio call prepare, setParameters and reset in that order first, and process
 * then works in place on the channel buffers.
 */
#include "PedalTestSignals.h"

#include "dsp/units/Chorus.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

TEST (Chorus, PreparesOnlyForTheRatesBlocksAndChannelsItServes)
{
    dsp::Chorus chorus;
    EXPECT_FALSE (chorus.prepare (7999.0, 64, 2));
    EXPECT_FALSE (chorus.prepare (768001.0, 64, 2));
    EXPECT_FALSE (chorus.prepare (48000.0, 0, 2));
    EXPECT_FALSE (chorus.prepare (48000.0, 64, 3));

    // 35 ms and 8 samples at 48 kHz is 1688 samples: a ring of 2048.
    ASSERT_TRUE (chorus.prepare (48000.0, 64, 2));
    // The largest delay is the ring less 4 samples. At 8 kHz, 35 ms and 8 samples make 288, so the
    // ring is 512 and the limit 508.
    EXPECT_EQ (chorus.largestDelay(), 2044);
    ASSERT_TRUE (chorus.prepare (8000.0, 64, 1));
    EXPECT_EQ (chorus.largestDelay(), 508);
}

TEST (Chorus, MixZeroPassesTheInputAndOnlyAdvancesThePhase)
{
    dsp::Chorus chorus;
    ASSERT_TRUE (chorus.prepare (48000.0, 512, 2));
    chorus.setParameters ({ 8.0f, 2.0f, 1.0f, 0.0f, 200.0f });
    chorus.reset();
    const auto input = noise (4800, 11);
    Channels io ({ input, input });
    ASSERT_TRUE (chorus.process (io.get(), 2, 4800));
    EXPECT_EQ (io.data[0], input);
    // 4800 samples are 0.1 s, in which an oscillator at 1 Hz moves a tenth of a cycle.
    EXPECT_NEAR (chorus.phase(), 0.1, 1.0e-6);
}

// Without depth the wet path is the high-passed input at the centre delay, added
// to the dry signal.
TEST (Chorus, AddsTheHighPassedInputAtTheCentreDelay)
{
    dsp::Chorus chorus;
    ASSERT_TRUE (chorus.prepare (48000.0, 4096, 1));
    chorus.setParameters ({ 10.0f, 0.0f, 0.7f, 1.0f, 100.0f });
    chorus.reset();

    std::vector<float> x (4096, 0.0f);
    x[1000] = 1.0f;
    float* ch[] = { x.data() };
    ASSERT_TRUE (chorus.process (ch, 1, 4096));

    EXPECT_FLOAT_EQ (x[1000], 1.0f);
    int loudest = 1001;
    for (int i = 1001; i < 4096; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) loudest]))
            loudest = i;

    // The centre delay of 10 ms is 480 samples at 48 kHz, counted from the impulse at 1000.
    EXPECT_NEAR (loudest, 1480, 2);
    EXPECT_GT (std::abs (x[(size_t) loudest]), 0.8f);
}

TEST (Chorus, AMixChangeRampsOverTwentyMilliseconds)
{
    dsp::Chorus chorus;
    ASSERT_TRUE (chorus.prepare (48000.0, 4096, 1));
    chorus.setParameters ({ 8.0f, 1.0f, 0.7f, 0.0f, 200.0f });
    chorus.reset();
    // Fills the delay line first, so that a small wet level at the start of the next block comes
    // from the ramp and not from an empty line.
    auto warmup = sine (1000.0, 48000.0, 4096, 0.5f);
    float* ch[] = { warmup.data() };
    (void) chorus.process (ch, 1, 4096);

    chorus.setParameters ({ 8.0f, 1.0f, 0.7f, 1.0f, 200.0f });
    auto x = sine (1000.0, 48000.0, 4096, 0.5f, 0);
    const auto dry = x;
    ch[0] = x.data();
    (void) chorus.process (ch, 1, 4096);
    const auto wet = difference (x, dry);

    // Nothing is added at once; the whole wet level is there after 960 samples.
    EXPECT_LT (peakOf (wet.data(), 0, 48), 0.1f);
    EXPECT_GT (peakOf (wet.data(), 960, 2000), 0.4f);
}
