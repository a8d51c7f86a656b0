/*
 * Checks the phaser's dry path, refusals, channel state, LFO and notch positions. preparedPhaser()
 * sets the public rate and smoothing fields, each test calls reset with its settings, and process
 * then takes the same settings with every block. Settings are given in order: mix first, LFO rate
 * second, feedback fourth and the number of stages last.
 */
#include "PedalTestSignals.h"

#include "dsp/units/Phaser.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
dsp::Phaser preparedPhaser (double rate = 48000.0)
{
    dsp::Phaser p;
    p.rate = rate;
    // One-pole coefficients for 20 ms and 50 ms: at 48 kHz they are exp(-1/960), about 0.99896,
    // and exp(-1/2400), about 0.99958.
    p.smoothing = std::exp (-1.0 / (0.02 * rate));
    p.rateSmoothing = std::exp (-1.0 / (0.05 * rate));
    return p;
}
}

TEST (Phaser, MixZeroLeavesTheInputExactlyAsItWas)
{
    auto phaser = preparedPhaser();
    dsp::Phaser::Settings s { 0.0f, 2.0f, 1.0f, 0.5f, 6 };
    phaser.reset (s);
    const auto input = noise (4096, 3);
    Channels io ({ input, input });
    ASSERT_TRUE (phaser.process (io.get(), 2, 4096, s));
    // Feedback is on, yet with no mix the output must match to the bit, so nothing of the wet path
    // may leak in.
    EXPECT_EQ (io.data[0], input);
    EXPECT_EQ (io.data[1], input);
}

TEST (Phaser, RefusesThreeChannelsAndLeavesThemUntouched)
{
    auto phaser = preparedPhaser();
    dsp::Phaser::Settings s { 1.0f, 1.0f, 1.0f, 0.3f, 4 };
    phaser.reset (s);
    const auto input = noise (256, 4);
    Channels io ({ input, input, input });
    EXPECT_FALSE (phaser.process (io.get(), 3, 256, s));
    EXPECT_FALSE (phaser.process (io.get(), 2, -1, s));

    for (const auto& channel : io.data)
        EXPECT_EQ (channel, input);

    // An empty block is valid and returns true; only a negative length is refused.
    EXPECT_TRUE (phaser.process (io.get(), 2, 0, s));
}

TEST (Phaser, ASecondChannelThatReturnsStartsFromSilence)
{
    auto phaser = preparedPhaser();
    dsp::Phaser::Settings s { 1.0f, 1.0f, 1.0f, 0.5f, 6 };
    phaser.reset (s);
    Channels loud ({ noise (1024, 5), noise (1024, 6) });
    (void) phaser.process (loud.get(), 2, 1024, s);
    (void) phaser.process (loud.get(), 1, 1024, s);

    // The right channel sat out one mono block and now gets silence. Any filter or feedback memory
    // kept from the loud block would ring into it, so exact zeros are required.
    Channels quiet ({ noise (512, 7), std::vector<float> (512, 0.0f) });
    (void) phaser.process (quiet.get(), 2, 512, s);

    for (float x : quiet.data[1])
        ASSERT_EQ (x, 0.0f);
}

TEST (Phaser, ARateThatIsNotANumberRunsTheLfoAtAFiftiethOfAHertz)
{
    auto phaser = preparedPhaser();
    dsp::Phaser::Settings s { 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 4 };
    phaser.reset (s);
    Channels io (1, 48000);
    (void) phaser.process (io.get(), 1, 48000, s);
    // 48000 samples are one second, in which the phase moves by 0.05: a NaN rate is replaced by a
    // slow finite one and never reaches the phase.
    EXPECT_NEAR (phaser.lfoPhase, 0.05, 1.0e-9);
}

// With the LFO still in the middle of its sweep (707 Hz) and an even blend of dry
// and wet, four stages cancel where each turns the phase by 45 degrees and six
// stages where each turns it by 30 degrees.
struct NotchCase { int stages; double notchHz; };

class PhaserNotch : public ::testing::TestWithParam<NotchCase> {};

TEST_P (PhaserNotch, SitsWhereTheStagesTurnThePhaseHalfway)
{
    const auto [stages, notchHz] = GetParam();
    constexpr double rate = 48000.0;

    // Gain for one steady sine: a new phaser each time, the first 12000 samples left to settle,
    // and the result divided by the input amplitude of 0.5.
    auto gainAt = [&] (double hz)
    {
        auto phaser = preparedPhaser (rate);
        dsp::Phaser::Settings s { 0.5f, 0.0f, 0.0f, 0.0f, stages };
        phaser.reset (s);
        auto x = sine (hz, rate, 24000, 0.5f);
        float* ch[] = { x.data() };
        (void) phaser.process (ch, 1, 24000, s);
        return amplitudeAt (x.data(), 12000, 24000, hz, rate) / 0.5;
    };

    EXPECT_LT (gainAt (notchHz), 0.01);
    EXPECT_GT (gainAt (notchHz * 2.5), 0.2);
    EXPECT_GT (gainAt (notchHz / 2.5), 0.2);
}

// A first-order all-pass turns the phase by 2 * atan(f / fc), so 45 degrees falls at fc * tan(pi /
// 8), about 293 Hz, and 30 degrees at fc * tan(pi / 12), about 189 Hz.
INSTANTIATE_TEST_SUITE_P (Stages, PhaserNotch, ::testing::Values (
    NotchCase { 4, 707.1067811865476 * std::tan (pi / 8.0) },
    NotchCase { 6, 707.1067811865476 * std::tan (pi / 12.0) }));

TEST (Phaser, FeedbackAndFullMixStayBoundedAndFinite)
{
    auto phaser = preparedPhaser();
    dsp::Phaser::Settings s { 1.0f, 8.0f, 1.0f, 0.5f, 6 };
    phaser.reset (s);
    Channels io ({ noise (48000, 8, 1.0f), noise (48000, 9, 1.0f) });
    (void) phaser.process (io.get(), 2, 48000, s);

    // With full-scale noise in, the peak may rise to at most four times the input, about 12 dB.
    for (const auto& channel : io.data)
        EXPECT_LT (peakOf (channel.data(), 0, 48000), 4.0f);
}
