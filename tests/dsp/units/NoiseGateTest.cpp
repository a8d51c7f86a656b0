/*
 * Runs NoiseGate at 48 kHz and checks the gain it gives each sample against the level, timing and
 * switching rules it must keep. The fixture prepares a gate; its run() cuts a signal into chunks,
 * calls analyse and then apply on each, and joins the chunks' gains into one curve indexed like
 * the signal. Gate state carries over between calls, so some tests call run() twice on one fixture
 * to see what the first signal leaves behind. The stereo and refusal tests call the gate directly.
 */
#include "UnitTestSignals.h"

#include "dsp/units/NoiseGate.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::NoiseGate;

namespace
{
    constexpr int block = 256;

    struct Gate
    {
        explicit Gate (bool on = true, float decayChoice = 0.0f)
        {
            EXPECT_TRUE (gate.prepare (48000.0, block, 2));
            // Starts from the gate's own settings and replaces just the decay, so the tests see
            // the default hold, ramp and hysteresis.
            auto settings = gate.getSettings();
            settings.decayMs = NoiseGate::decayMsForChoice (decayChoice);
            gate.configure (settings);
            gate.setOn (on);
        }

        /** Runs the signal through analyse and apply in blocks; returns every gain. */
        std::vector<float> run (std::vector<float>& signal, float thresholdDb, bool on = true)
        {
            std::vector<float> gains;
            for (int start = 0; start < (int) signal.size(); start += block)
            {
                // The last chunk may be short: 9600 samples give 37 chunks of 256 and one of 128.
                const auto n = std::min (block, (int) signal.size() - start);
                float* channels[] = { signal.data() + start };
                EXPECT_TRUE (gate.analyse (channels, 1, n, on, thresholdDb));
                EXPECT_TRUE (gate.apply (channels, 1, n));
                // gainData() is read from its start after each chunk, so the gains must be copied
                // out before the next analyse.
                gains.insert (gains.end(), gate.gainData(), gate.gainData() + n);
            }
            return gains;
        }

        NoiseGate gate;
    };

    // Returns the first index at or after `from` whose gain passes the test, or -1 when none does.
    int firstIndex (const std::vector<float>& gains, int from, bool (*test) (float))
    {
        for (int i = from; i < (int) gains.size(); ++i)
            if (test (gains[(size_t) i]))
                return i;
        return -1;
    }
}

struct ThresholdCase { const char* name; float thresholdDb; double levelDb; bool opens; };
class GateThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P (GateThresholdTest, OpensOnlyAboveTheThreshold)
{
    const auto& c = GetParam();
    Gate g;
    auto signal = sine (1000.0, 48000.0, 9600, fromDb (c.levelDb));
    const auto gains = g.run (signal, c.thresholdDb);
    // Both the last gain and the state flag are checked, so a gate that reports open while still
    // attenuating fails too.
    EXPECT_EQ (gains.back() > 0.99f, c.opens) << c.name;
    EXPECT_EQ (g.gate.isOpen(), c.opens) << c.name;
}

// The two NaN rows bracket the fallback threshold: -45 dB opens and -55 dB does not, which fits
// -50 dB.
INSTANTIATE_TEST_SUITE_P (NoiseGate, GateThresholdTest, ::testing::Values (
    ThresholdCase { "well above", -50.0f, -30.0, true },
    ThresholdCase { "just above", -50.0f, -48.0, true },
    ThresholdCase { "just below", -50.0f, -52.0, false },
    ThresholdCase { "quiet threshold", -80.0f, -70.0, true },
    ThresholdCase { "loud threshold", -10.0f, -14.0, false },
    ThresholdCase { "not finite counts as -50 (above)", std::numeric_limits<float>::quiet_NaN(), -45.0, true },
    ThresholdCase { "not finite counts as -50 (below)", std::numeric_limits<float>::quiet_NaN(), -55.0, false }));

struct DecayCase { const char* name; float choice; int fallSamples; };
class GateTimingTest : public ::testing::TestWithParam<DecayCase> {};

TEST_P (GateTimingTest, OpensFastHoldsFortyMillisecondsAndFallsNinetyDecibels)
{
    const auto& c = GetParam();
    Gate g (true, c.choice);
    // In samples at 48 kHz: the note starts at 100 ms, ends at 300 ms, and 300 ms of silence leave
    // room for release, hold and the longer decay.
    const auto onset = 4800, noteEnd = 14400, length = 28800;
    auto signal = sine (1000.0, 48000.0, length, fromDb (-20.0), onset);
    std::fill (signal.begin() + noteEnd, signal.end(), 0.0f);
    const auto gains = g.run (signal, -50.0f);

    EXPECT_LT (gains[(size_t) onset - 1], 1.0e-4f) << "closed at the floor before the note";
    const auto opened = firstIndex (gains, onset, [] (float x) { return x >= 1.0f; });
    // 0.3 ms is 14.4 samples, so reaching unity in fewer than 14 would mean the ramp was skipped.
    EXPECT_GE (opened - onset, 14);
    EXPECT_LE (opened - onset, 30) << "the 0.3 ms ramp plus the detector's rise";

    // The detector falls from -20 dB to the close level (-56 dB) with its 20 ms release,
    // then the gate holds for 1920 samples before it starts to close.
    const auto detectorFall = 0.02 * 48000.0 * std::log (std::pow (10.0, 36.0 / 20.0));
    // The fall takes 960 * ln(10^1.8), about 3979 samples; with the 1920 of hold, closing is due
    // about 5899 samples after the note ends, give or take 120.
    const auto closing = firstIndex (gains, noteEnd, [] (float x) { return x < 1.0f; });
    EXPECT_NEAR (closing - noteEnd, 1920 + detectorFall, 120);

    // 3.1623e-5 is -90 dB, the closed gain; the factor 1.001 allows for rounding in the last step
    // of the ramp.
    const auto floorReached = firstIndex (gains, closing, [] (float x) { return x <= 3.1623e-5f * 1.001f; });
    EXPECT_NEAR (floorReached - closing, c.fallSamples, 3) << c.name;
}

// At 48 kHz, 4800 samples are 100 ms and 1680 are 35 ms.
INSTANTIATE_TEST_SUITE_P (NoiseGate, GateTimingTest, ::testing::Values (
    DecayCase { "Normal", 0.0f, 4800 }, DecayCase { "Metal", 1.0f, 1680 }));

TEST (NoiseGate, StaysOpenBetweenTheCloseAndTheOpenLevel)
{
    Gate g;
    auto loud = sine (1000.0, 48000.0, 4800, fromDb (-40.0));
    g.run (loud, -50.0f);
    ASSERT_TRUE (g.gate.isOpen());

    // -53 dB lies under the -50 dB open level but over the -56 dB close level. One second is far
    // longer than the 40 ms hold, so the hold alone cannot explain a gate that is still open.
    auto between = sine (1000.0, 48000.0, 48000, fromDb (-53.0));
    const auto gains = g.run (between, -50.0f);
    EXPECT_TRUE (g.gate.isOpen()) << "6 dB of hysteresis";
    EXPECT_EQ (gains.back(), 1.0f);
}

TEST (NoiseGate, OffSincePreparationPassesEverySampleAtUnity)
{
    Gate g (false);
    // The noise is some 40 dB below the -20 dB threshold, so a gate that was working would
    // attenuate it; exact equality shows that it does not.
    auto signal = noise (4096, 3, 0.001f);
    const auto input = signal;
    const auto gains = g.run (signal, -20.0f, false);
    for (auto x : gains)
        ASSERT_EQ (x, 1.0f);
    EXPECT_EQ (signal, input);
    EXPECT_EQ (g.gate.getOutputGain(), 1.0f);
}

TEST (NoiseGate, SwitchingOffRampsOverTwentyFiveMilliseconds)
{
    Gate g;
    // Silence first brings the gate to its closed gain, so the ramp measured next starts from the
    // floor and not from unity.
    std::vector<float> silence (4800, 0.0f);
    g.run (silence, -50.0f);
    std::vector<float> more (2400, 0.0f);
    const auto gains = g.run (more, -50.0f, false);
    // 25 ms are 1200 samples: halfway, at 600, the gain is near 0.5, and by 1201 it must be
    // exactly 1.
    EXPECT_LT (gains[600], 0.6f);
    EXPECT_GT (gains[600], 0.4f);
    EXPECT_EQ (gains[1201], 1.0f);
}

TEST (NoiseGate, StereoOpensForBothChannelsOnEitherSignal)
{
    NoiseGate gate;
    ASSERT_TRUE (gate.prepare (48000.0, 4800, 2));
    gate.setOn (true);
    auto left = std::vector<float> (4800, 0.0f);
    auto right = sine (1000.0, 48000.0, 4800, 0.1f);
    Channels io ({ left, right });
    // Only the right channel carries a signal, at -20 dB. analyse alone sets the shared gain, so
    // apply is not needed here.
    ASSERT_TRUE (gate.analyse (io.get(), 2, 4800, true, -50.0f));
    EXPECT_EQ (gate.getOutputGain(), 1.0f);
}

TEST (NoiseGate, RefusesChunksLongerThanPreparedAndLeavesThemUntouched)
{
    Gate g;
    auto signal = noise (block + 1, 5);
    const auto input = signal;
    float* channels[] = { signal.data() };
    EXPECT_FALSE (g.gate.analyse (channels, 1, block + 1, true, -50.0f));
    EXPECT_FALSE (g.gate.apply (channels, 1, block + 1));
    // The array holds one pointer, so the channel count must be refused before a second pointer is
    // read.
    EXPECT_FALSE (g.gate.analyse (channels, 3, 16, true, -50.0f)) << "more channels than prepared";
    EXPECT_EQ (signal, input);

    NoiseGate unprepared;
    EXPECT_FALSE (unprepared.analyse (channels, 1, 16, true, -50.0f));
    EXPECT_FALSE (unprepared.prepare (48000.0, 0, 2));
    EXPECT_FALSE (unprepared.prepare (48000.0, 64, 17));
}

TEST (NoiseGate, NonFiniteInputCountsAsSilenceAndTheGateStillOpensAfterwards)
{
    Gate g;
    std::vector<float> bad (2048, std::numeric_limits<float>::quiet_NaN());
    bad[7] = std::numeric_limits<float>::infinity();
    const auto gains = g.run (bad, -50.0f);
    EXPECT_FALSE (g.gate.isOpen());
    for (auto x : gains)
        ASSERT_TRUE (std::isfinite (x));

    // The same gate runs on without a reset, so a NaN kept in its detector would stop it from
    // opening here.
    auto note = sine (1000.0, 48000.0, 2048, 0.1f);
    g.run (note, -50.0f);
    EXPECT_TRUE (g.gate.isOpen());
}
