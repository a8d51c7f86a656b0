#include "PedalTestSignals.h"

#include "dsp/units/Compressor.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;
const dsp::FadeRamp steady { 1.0f, 1.0f, false, 0 };

/** Runs a signal through in blocks with fixed settings; returns the output. */
std::vector<float> compress (dsp::Compressor& comp, std::vector<float> x, int character, double threshold,
                             double ratio, int release = 1, double amount = 1.0)
{
    for (size_t offset = 0; offset + block <= x.size(); offset += block)
        comp.process (x.data() + offset, block, amount, steady, 1, release, character, threshold, ratio);

    return x;
}
}

TEST (Compressor, AmountZeroBypassesExactlyAndReportsNoReduction)
{
    dsp::Compressor comp;
    ASSERT_TRUE (comp.prepare (rate, block));
    const auto input = sine (200.0, rate, 4800, 0.9f);
    const auto out = compress (comp, input, dsp::Compressor::fet, -40.0, 10.0, 1, 0.0);
    EXPECT_EQ (out, input);
    EXPECT_EQ (comp.gainReductionDb, 0.0f);
}

TEST (Compressor, ThresholdAndRatioAreClampedAndNonFiniteValuesKeepTheLastOnes)
{
    dsp::Compressor comp;
    ASSERT_TRUE (comp.prepare (rate, block));
    std::vector<float> x (block, 0.1f);
    comp.process (x.data(), block, 1.0, steady, 0, 0, 0, -60.0, 20.0);
    EXPECT_EQ (comp.targetThresholdDb(), -48.0);
    EXPECT_EQ (comp.targetRatio(), 10.0);

    comp.process (x.data(), block, 1.0, steady, 0, 0, 0, std::nan (""), std::numeric_limits<double>::infinity());
    EXPECT_EQ (comp.targetThresholdDb(), -48.0);
    EXPECT_EQ (comp.targetRatio(), 10.0);
}

TEST (Compressor, AutoReleaseWithoutReductionUsesTheLowerEndOfTheRange)
{
    for (int character = 0; character < 5; ++character)
    {
        dsp::Compressor comp;
        ASSERT_TRUE (comp.prepare (rate, block));
        std::vector<float> quiet (block, 0.001f);
        comp.process (quiet.data(), block, 1.0, steady, 0, 0, character, -10.0, 4.0);
        EXPECT_EQ (comp.currentReleaseMs(), dsp::Compressor::releaseRangeMs (character)[0]) << character;
    }
}

TEST (Compressor, RefusesRatesAboveThreeMegahertzAndDoesNothingUnprepared)
{
    dsp::Compressor comp;
    EXPECT_FALSE (comp.prepare (3.1e6, block));
    auto x = sine (100.0, rate, block, 0.9f);
    const auto input = x;
    comp.process (x.data(), block, 1.0, steady, 0, 0, 0, -40.0, 10.0);
    EXPECT_EQ (x, input);
    EXPECT_TRUE (comp.prepare (0.0, block));   // no rate: 48 kHz
}

// A steady 0 dBFS sine, 30 dB over a threshold of -30 dB at a ratio of 4:
// feed-forward and feedback characters settle on the same static curve,
// (level - threshold) x (1 - 1 / ratio), the level being the detector's
// (the mean square of a sine is 3 dB below its peak).
struct SettleCase { int character; double expectedDb; double tolerance; };

class CompressorSettle : public ::testing::TestWithParam<SettleCase> {};

TEST_P (CompressorSettle, OnTheStaticCurve)
{
    const auto [character, expectedDb, tolerance] = GetParam();
    dsp::Compressor comp;
    ASSERT_TRUE (comp.prepare (rate, block));
    const auto input = sine (1000.0, rate, 96000, 1.0f);
    const auto out = compress (comp, input, character, -30.0, 4.0);

    EXPECT_NEAR (comp.gainReductionDb, expectedDb, tolerance);

    // The make-up gain follows the average reduction and brings the level back.
    EXPECT_NEAR (toDb (rmsOf (out.data(), 72000, 96000) / rmsOf (input.data(), 72000, 96000)), 0.0, 2.5);
}

INSTANTIATE_TEST_SUITE_P (Characters, CompressorSettle, ::testing::Values (
    SettleCase { dsp::Compressor::smooth, -27.0 * 0.75, 1.0 },
    SettleCase { dsp::Compressor::punchy, -30.0 * 0.75, 1.5 },
    SettleCase { dsp::Compressor::opto, -27.0 * 0.75, 1.5 }));

// After a reset the wet signal comes in only after three attack times and 30 ms,
// so that the detector has settled; setAmount makes it sound at once.
TEST (Compressor, StartsBlendingInAfterItsDetectorHasSettled)
{
    dsp::Compressor comp;
    ASSERT_TRUE (comp.prepare (rate, block));
    const auto input = sine (300.0, rate, 9600, 1.0f);
    auto x = input;
    comp.process (x.data(), block, 1.0, steady, 1, 1, dsp::Compressor::smooth, -40.0, 10.0);
    comp.process (x.data() + block, block, 1.0, steady, 1, 1, dsp::Compressor::smooth, -40.0, 10.0);
    comp.process (x.data() + 2 * block, block, 1.0, steady, 1, 1, dsp::Compressor::smooth, -40.0, 10.0);

    // Attack "Med" of "Smooth" is 15 ms: nothing changes for 75 ms (3600 samples).
    for (int i = 0; i < 3 * block; ++i)
        ASSERT_EQ (x[(size_t) i], input[(size_t) i]) << i;

    dsp::Compressor atOnce;
    ASSERT_TRUE (atOnce.prepare (rate, block));
    atOnce.setAmount (1.0);
    auto y = input;
    atOnce.process (y.data(), block, 1.0, steady, 2, 1, dsp::Compressor::fet, -40.0, 10.0);
    EXPECT_LT (peakOf (y.data(), block / 2, block), 0.5f);
}

TEST (Compressor, TheStageFadeBlendsTheWetSignalIn)
{
    dsp::Compressor comp;
    ASSERT_TRUE (comp.prepare (rate, block));
    comp.setAmount (1.0);
    auto x = sine (300.0, rate, block, 1.0f);
    const auto input = x;
    comp.process (x.data(), block, 1.0, { 0.0f, 0.0f, false, 0 }, 1, 1, dsp::Compressor::fet, -40.0, 10.0);
    EXPECT_EQ (x, input);
    EXPECT_LT (comp.gainReductionDb, -10.0f);
}

TEST (Compressor, EveryCharacterStaysFiniteOnHostileInput)
{
    for (int character = 0; character < 5; ++character)
    {
        dsp::Compressor comp;
        ASSERT_TRUE (comp.prepare (rate, block));
        auto x = noise (block * 20, 31, 4.0f);
        x[100] = std::numeric_limits<float>::quiet_NaN();
        x[700] = std::numeric_limits<float>::infinity();
        x[900] = 1.0e30f;
        const auto out = compress (comp, x, character, -48.0, 10.0);

        for (size_t i = 0; i < out.size(); ++i)
        {
            if (i == 100 || i == 700 || i == 900)
                continue;

            ASSERT_TRUE (std::isfinite (out[i])) << character << " at " << i;
        }
    }
}
