/*
 * Moves a fade towards on or off in chunks and checks the ramp that each advance returns, then
 * lets mix apply given ramps to constant signals. An advance changes the stored value and
 * describes that move by start, end and length, so consecutive ramps must join. The ramp's active
 * flag tells whether there is still a fade to mix.
 */
#include "dsp/engine/StageFade.h"

#include <gtest/gtest.h>

#include <vector>

using tamsvik::dsp::FadeRamp;
using tamsvik::dsp::StageFade;

TEST (StageFade, AtItsTargetItIsInactiveAndStill)
{
    StageFade fade;
    fade.prepare (48000.0, true);
    const auto ramp = fade.advance (512, true);
    EXPECT_FALSE (ramp.active);
    EXPECT_EQ (ramp.length, 0);
    EXPECT_EQ (fade.value, 1.0f);
}

TEST (StageFade, WithoutSamplesItReportsActiveButDoesNotMove)
{
    StageFade fade;
    fade.prepare (48000.0, false);
    // The fade is at 0 and wants 1, so it counts as active, but no samples means no movement.
    const auto ramp = fade.advance (0, true);
    EXPECT_TRUE (ramp.active);
    EXPECT_EQ (ramp.length, 0);
    EXPECT_EQ (fade.value, 0.0f);
}

TEST (StageFade, WithoutARateItSwitchesAtOnce)
{
    StageFade fade;
    fade.prepare (0.0, false);
    // With a rate of 0 no duration can be worked out, so the whole switch fits into one sample.
    const auto ramp = fade.advance (64, true);
    EXPECT_EQ (ramp.length, 1);
    EXPECT_EQ (fade.value, 1.0f);
}

// A full switch lasts 15 ms: 720 samples at 48 kHz however the chunks fall,
// and ends exactly at the target.
class StageFadeLength : public ::testing::TestWithParam<int> {};

TEST_P (StageFadeLength, FullSwitchAt48kHzTakes720Samples)
{
    for (const bool on : { true, false })
    {
        StageFade fade;
        // Starts at the opposite end, so each direction runs its full length.
        fade.prepare (48000.0, ! on);
        int moving = 0, chunks = 0;
        float previous = fade.value;

        for (;;)
        {
            const auto ramp = fade.advance (GetParam(), on);
            if (! ramp.active)
                break;

            ASSERT_GT (ramp.length, 0);
            // A gap between one ramp's end and the next one's start would be heard as a click.
            ASSERT_EQ (ramp.start, previous);
            previous = ramp.end;
            moving += ramp.length;
            // Stops a fade that never arrives. Even chunks of one sample need only 720 rounds.
            ASSERT_LT (++chunks, 100000);
        }

        // Only the moving part of a chunk counts: chunks of 512 give 512 + 208, and one of 4096
        // gives 720.
        EXPECT_EQ (moving, 720) << "on " << on;
        EXPECT_EQ (fade.value, on ? 1.0f : 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (ChunkSizes, StageFadeLength, ::testing::Values (1, 7, 64, 100, 512, 720, 1000, 4096));

TEST (StageFade, FadingInDuring512SampleChunksIsActiveForTwoChunks)
{
    StageFade fade;
    fade.prepare (48000.0, false);
    const auto first = fade.advance (512, true);
    const auto second = fade.advance (512, true);
    const auto third = fade.advance (512, true);
    EXPECT_TRUE (first.active);
    EXPECT_EQ (first.length, 512);
    EXPECT_TRUE (second.active);
    EXPECT_EQ (second.end, 1.0f);
    EXPECT_FALSE (third.active);
}

TEST (StageFade, MixGlidesOverTheRampLengthThenHoldsTheEnd)
{
    std::vector<float> wet (256, 1.0f), dry (256, 0.0f);
    float* processed[] = { wet.data() };
    const float* dryChannels[] = { dry.data() };
    // Wet is 1 and dry is 0, so the result is the gain itself: 0 at sample 0, 0.5 at sample 50 and
    // 1 from sample 100 on.
    StageFade::mix (processed, dryChannels, 1, 256, FadeRamp { 0.0f, 1.0f, true, 100 });

    for (int j = 0; j < 100; ++j)
        EXPECT_NEAR (wet[(size_t) j], j / 100.0f, 1.0e-6f);

    for (int j = 100; j < 256; ++j)
        EXPECT_EQ (wet[(size_t) j], 1.0f);
}

TEST (StageFade, MixOfAShortChunkSpreadsTheRampOverTheChunk)
{
    std::vector<float> wet (10, 2.0f), dry (10, 1.0f);
    float* processed[] = { wet.data() };
    const float* dryChannels[] = { dry.data() };
    // The ramp's 720 samples don't fit into 10, so the gain falls from 1 to 0 over the chunk
    // instead. Dry 1 plus the gain times a difference of 1 gives 1.5 at sample 5 and 1.1 at sample
    // 9.
    StageFade::mix (processed, dryChannels, 1, 10, FadeRamp { 1.0f, 0.0f, true, 720 });

    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR (wet[(size_t) j], 1.0f + (1.0f - j / 10.0f), 1.0e-6f);
}
