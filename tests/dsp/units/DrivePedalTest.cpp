/*
 * Drives the pedal with squares and sines and measures gain, peaks and harmonics. The run helper
 * works in place in chunks of up to 64 samples, calling control before process for each chunk and
 * guard once at the end. Settings go in through setTargets, whose second argument decides whether
 * they apply at once or by a transition. The limit and the NaN recovery are checked for modes 0 to
 * 3.
 */
#include "PedalTestSignals.h"

#include "dsp/units/DrivePedal.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
constexpr double rate = 48000.0;

void run (dsp::DrivePedal& pedal, std::vector<float>& x)
{
    for (size_t offset = 0; offset < x.size(); offset += 64)
    {
        const int n = (int) std::min<size_t> (64, x.size() - offset);
        // The argument is the chunk's share of 64 samples, so a remainder of 32 counts as half a
        // control step.
        pedal.control ((float) n / 64.0f);
        pedal.process (x.data() + offset, n);
    }

    // The guard runs once per buffer, not per chunk; the NaN test relies on it to leave the pedal
    // usable for the next run.
    pedal.guard();
}

dsp::DrivePedal::Controls controls (int mode, float gain)
{
    dsp::DrivePedal::Controls c;
    c.mode = mode;
    c.gain = gain;
    return c;
}
}

TEST (DrivePedal, PicksItsOversamplingFactorByRate)
{
    dsp::DrivePedal pedal;
    // Factor times rate comes to 384 kHz for all three rates.
    EXPECT_TRUE (pedal.prepare (48000.0, 256));
    EXPECT_EQ (pedal.getFactor(), 8);
    EXPECT_TRUE (pedal.prepare (96000.0, 256));
    EXPECT_EQ (pedal.getFactor(), 4);
    EXPECT_TRUE (pedal.prepare (192000.0, 256));
    EXPECT_EQ (pedal.getFactor(), 2);
    // A refused prepare also takes away the ready state that the successful call before it had
    // given.
    EXPECT_FALSE (pedal.prepare (48000.0, 256, 9));
    EXPECT_FALSE (pedal.isReady());
}

// The op-amp stage's gain per mode at the ends of the gain knob; knob 0 of the
// default mode still amplifies by its minimum.
struct GainCase { int mode; float knob; double gainDb; };

class DriveGain : public ::testing::TestWithParam<GainCase> {};

TEST_P (DriveGain, OfTheOpAmpStage)
{
    const auto [mode, knob, gainDb] = GetParam();
    dsp::DrivePedal pedal;
    ASSERT_TRUE (pedal.prepare (rate, 256));
    // Passing true applies the targets without any processing, so the gain can be read straight
    // away.
    pedal.setTargets (controls (mode, knob), true);
    EXPECT_NEAR (pedal.stageGainDb(), gainDb, 1.0e-9);
}

INSTANTIATE_TEST_SUITE_P (Modes, DriveGain, ::testing::Values (
    GainCase { 0, 0.0f, 9.0 }, GainCase { 0, 10.0f, 38.0 }, GainCase { 1, 0.0f, 6.0 }, GainCase { 1, 10.0f, 36.0 },
    GainCase { 2, 10.0f, 15.0 }, GainCase { 3, 5.0f, 25.0 }));

class DriveModes : public ::testing::TestWithParam<int> {};

TEST_P (DriveModes, AFullScaleSquareAtFullGainStaysBelowMinusOneDecibel)
{
    dsp::DrivePedal pedal;
    ASSERT_TRUE (pedal.prepare (rate, 256));
    pedal.setTargets (controls (GetParam(), 10.0f), true);
    auto volumeUp = controls (GetParam(), 10.0f);
    volumeUp.volumeDb = 12.0f;
    pedal.setTargets (volumeUp, true);

    std::vector<float> x (9600);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 100) % 2 == 0 ? 1.0f : -1.0f;

    run (pedal, x);
    // The upper bound holds from the first sample. The lower bound below looks at the second half
    // and keeps a silent pedal from passing.
    EXPECT_LE (peakOf (x.data(), 0, (int) x.size()), dsp::DrivePedal::limit);
    EXPECT_GT (peakOf (x.data(), 4800, (int) x.size()), 0.1f);
}

TEST_P (DriveModes, ANaNInputResetsThePedalAtTheEndOfTheChunk)
{
    dsp::DrivePedal pedal;
    ASSERT_TRUE (pedal.prepare (rate, 256));
    pedal.setTargets (controls (GetParam(), 5.0f), true);
    auto x = sine (220.0, rate, 256, 0.5f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    run (pedal, x);

    auto y = sine (220.0, rate, 4800, 0.5f);
    run (pedal, y);
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peakOf (y.data(), 2400, 4800), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (AllModes, DriveModes, ::testing::Values (0, 1, 2, 3));

// More gain drives the diodes harder: the odd harmonics grow against the fundamental.
TEST (DrivePedal, MoreGainMeansMoreDistortion)
{
    auto thirdOverFirst = [] (float gain)
    {
        dsp::DrivePedal pedal;
        // An ASSERT would not compile here, because it returns void from a lambda that returns a
        // value.
        EXPECT_TRUE (pedal.prepare (rate, 256));
        pedal.setTargets (controls (0, gain), true);
        auto x = sine (200.0, rate, 24000, 0.3f);
        run (pedal, x);
        // The last 12000 samples hold 50 whole cycles of 200 Hz and 150 of 600 Hz, so neither tone
        // leaks into the other's reading.
        return amplitudeAt (x.data(), 12000, 24000, 600.0, rate) / amplitudeAt (x.data(), 12000, 24000, 200.0, rate);
    };

    EXPECT_GT (thirdOverFirst (10.0f), 1.5 * thirdOverFirst (0.0f));
}

TEST (DrivePedal, AModeChangeFadesOutAndBackIn)
{
    dsp::DrivePedal pedal;
    ASSERT_TRUE (pedal.prepare (rate, 256));
    pedal.setTargets (controls (0, 5.0f), true);
    auto x = sine (220.0, rate, 4800, 0.5f);
    run (pedal, x);

    pedal.setTargets (controls (3, 5.0f), false);
    auto y = sine (220.0, rate, 9600, 0.5f, 0);
    run (pedal, y);

    float dip = 1.0f;
    // At 220 Hz a window of 64 samples spans about 105 degrees, more than a quarter cycle, so a
    // sine's zero crossing alone does not look like the dip.
    for (int i = 0; i < 4800; i += 64)
        dip = std::min (dip, peakOf (y.data(), i, i + 64));

    EXPECT_LT (dip, 0.05f);
    EXPECT_GT (peakOf (y.data(), 7200, 9600), 0.05f);
}

TEST (DrivePedal, CatmullRomPassesThroughItsPoints)
{
    std::array<double, 11> table {};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (double) (i * i);

    for (int k = 0; k <= 10; ++k)
        EXPECT_DOUBLE_EQ (dsp::DrivePedal::interpolate (table, k), (double) (k * k));

    // Points 3 to 6 give (-9 + 9 x 16 + 9 x 25 - 36) / 16 = 20.25, where a straight line would
    // give 20.5.
    EXPECT_NEAR (dsp::DrivePedal::interpolate (table, 4.5), 20.25, 0.01);
}
