/*
 * Checks where the envelope-driven filter's cutoff settles and which parts of the signal it leaves
 * alone. A test sets parameters if it needs any, prepares, processes one buffer in place and then
 * reads either the current frequency or the buffer. The last two arguments of process carry an
 * optional side chain. The final test reads back the stored settings without prepare or audio.
 */
#include "PedalTestSignals.h"

#include "dsp/units/EnvelopeFilter.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

// The played level sweeps the cutoff: at -6 dB with 6 dB of sensitivity the
// envelope reaches the end of the sweep; silence leaves it at the start.
struct SweepCase { bool down; float amplitude; double expectedHz; };

class EnvelopeFilterSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P (EnvelopeFilterSweep, EndsWhereTheLevelPutsIt)
{
    const auto [down, amplitude, expectedHz] = GetParam();
    dsp::EnvelopeFilter filter;
    dsp::EnvelopeFilter::Settings s;
    s.sweepDown = down;
    filter.setParameters (s);
    ASSERT_TRUE (filter.prepare (48000.0));

    // A constant level gives the envelope no ripple to follow, and half a second lets it settle.
    // An amplitude of 0.5 is -6.02 dB.
    std::vector<float> x ((size_t) 24000, amplitude);
    float* ch[] = { x.data() };
    ASSERT_TRUE (filter.process (ch, 1, 24000, nullptr, 0));
    EXPECT_NEAR (filter.currentFrequency(), expectedHz, expectedHz * 0.02);
}

INSTANTIATE_TEST_SUITE_P (Directions, EnvelopeFilterSweep, ::testing::Values (
    SweepCase { false, 0.5f, 3000.0 }, SweepCase { false, 0.0f, 150.0 },
    SweepCase { true, 0.5f, 150.0 }, SweepCase { true, 0.0f, 3000.0 }));

TEST (EnvelopeFilter, TheSideChainDrivesTheSweepWhenGiven)
{
    dsp::EnvelopeFilter filter;
    ASSERT_TRUE (filter.prepare (48000.0));
    // The silent input alone would leave the cutoff at 150 Hz, so reaching 3000 Hz shows that the
    // key was followed.
    std::vector<float> x (24000, 0.0f), key (24000, 0.5f);
    float* ch[] = { x.data() };
    const float* side[] = { key.data() };
    (void) filter.process (ch, 1, 24000, side, 1);
    EXPECT_NEAR (filter.currentFrequency(), 3000.0, 60.0);
}

TEST (EnvelopeFilter, AtAmountZeroTheSignalPassesExactly)
{
    dsp::EnvelopeFilter filter;
    dsp::EnvelopeFilter::Settings s;
    s.amount = 0.0;
    filter.setParameters (s);
    ASSERT_TRUE (filter.prepare (48000.0));
    const auto input = noise (4800, 21);
    Channels io ({ input, input });
    (void) filter.process (io.get(), 2, 4800, nullptr, 0);
    // The comparison is exact, so even a rounding difference from splitting and summing the bands
    // would fail it.
    EXPECT_EQ (io.data[0], input);
    EXPECT_FALSE (filter.isSplit());
}

// Below the crossover the band stays dry, however resonant the filter is.
TEST (EnvelopeFilter, KeepsTheLowestBandClean)
{
    dsp::EnvelopeFilter filter;
    dsp::EnvelopeFilter::Settings s;
    s.q = 12.0;
    s.frequencyA = 1000.0;
    s.frequencyB = 5000.0;
    filter.setParameters (s);
    ASSERT_TRUE (filter.prepare (48000.0));

    auto x = sine (40.0, 48000.0, 48000, 0.5f);
    float* ch[] = { x.data() };
    (void) filter.process (ch, 1, 48000, nullptr, 0);
    // 40 Hz lies below the default 150 Hz crossover, while the resonance moves between 1000 and
    // 5000 Hz. The measured half holds 20 whole cycles.
    EXPECT_NEAR (toDb (amplitudeAt (x.data(), 24000, 48000, 40.0, 48000.0) / 0.5), 0.0, 1.0);
}

TEST (EnvelopeFilter, SettingsOutsideTheirRangesAreClampedAndNonFiniteOnesIgnored)
{
    dsp::EnvelopeFilter filter;
    dsp::EnvelopeFilter::Settings s;
    s.sensitivityDb = 99.0;
    s.q = 0.1;
    // NaN has no nearest limit to move to, so the default of 150 Hz stays in place.
    s.crossoverHz = std::numeric_limits<double>::quiet_NaN();
    s.frequencyA = 5.0;
    filter.setParameters (s);
    EXPECT_EQ (filter.getSettings().sensitivityDb, 36.0);
    EXPECT_EQ (filter.getSettings().q, 0.5);
    EXPECT_EQ (filter.getSettings().crossoverHz, 150.0);
    EXPECT_EQ (filter.getSettings().frequencyA, 20.0);
    // The threshold follows the clamped 36 dB, not the requested 99: 10^-3.3 is about 0.0005.
    EXPECT_DOUBLE_EQ (filter.detectionThreshold(), std::pow (10.0, -66.0 / 20.0));
}
