/*
 * Checks a look-ahead limiter: its latency, how exactly it holds peaks at the threshold, how it
 * releases and which calls it refuses. PreparedLimiter sets up a stereo limiter with one plain set
 * of parameters, and its run processes buffers in place. State stays in the limiter between run
 * calls, which the release and ceiling tests build on. Because the limiter works on an oversampled
 * signal, the overdrive test measures its output with truePeakDb, which oversamples that output
 * again.
 */
#include "UnitTestSignals.h"

#include "dsp/units/Limiter.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::Limiter;

namespace
{
    // The second stage, the clipper and the knee are out of play, so one threshold 1 dB under the
    // ceiling and one 60 ms release explain the expected numbers.
    Limiter::Settings coreSettings (double ceilingDb)
    {
        Limiter::Settings s;
        s.thresholdDb = ceilingDb - 1.0;
        s.releaseMs = 60.0;
        s.stage2 = false;
        s.stage2ReleaseMs = 200.0;
        s.clip = false;
        s.clipOffsetDb = 1.0;
        s.kneeDb = 0.0;
        return s;
    }

    struct PreparedLimiter
    {
        explicit PreparedLimiter (double rate = 48000.0, double ceilingDb = -0.3, int maxBlock = 512)
        {
            EXPECT_TRUE (limiter.prepare (rate, 2, maxBlock));
            limiter.setParameters (coreSettings (ceilingDb));
        }

        // The block size is the caller's choice and may exceed the maxBlock given to prepare: two
        // tests pass thousands of samples in one call, and process has to accept them.
        void run (Channels& io, int blockSize = 256)
        {
            for (int start = 0; start < io.length(); start += blockSize)
            {
                auto pointers = io.from (start);
                ASSERT_TRUE (limiter.process (pointers.data(), (int) pointers.size(), std::min (blockSize, io.length() - start)));
            }
        }

        Limiter limiter;
    };

    /** True peak of a signal, measured on a 4x oversampled copy made with a longer filter. */
    double truePeakDb (const std::vector<float>& signal, int from)
    {
        dsp::PolyphaseOversampler meter;
        EXPECT_TRUE (meter.prepare (4, 1, 64));
        std::vector<float> up (signal.size() * 4);
        const float* in[] = { signal.data() };
        float* out[] = { up.data() };
        meter.up (in, 1, (int) signal.size(), out);
        // The copy has four samples for each one of the signal, so the start index is scaled by 4
        // as well. Callers use it to leave out the settling time.
        return toDb (peakOf (up.data(), from * 4, (int) up.size()));
    }
}

struct LimiterTiming { double rate; int lookahead, latency; };

class LimiterTimingTest : public ::testing::TestWithParam<LimiterTiming> {};

TEST_P (LimiterTimingTest, LookaheadAndLatencyFollowTheRate)
{
    const auto& c = GetParam();
    Limiter limiter;
    EXPECT_EQ (limiter.latencySamples(), 0) << "not prepared";
    ASSERT_TRUE (limiter.prepare (c.rate, 2, 512));
    EXPECT_EQ (limiter.lookaheadSamples(), c.lookahead);
    EXPECT_EQ (limiter.latencySamples(), c.latency);
}

// The lookahead is 1 ms in whole samples, so 44.1 becomes 44. The latency is 15 samples more at
// all three rates.
INSTANTIATE_TEST_SUITE_P (Limiter, LimiterTimingTest, ::testing::Values (
    LimiterTiming { 48000.0, 48, 63 },
    LimiterTiming { 44100.0, 44, 59 },
    LimiterTiming { 96000.0, 96, 111 }));

TEST (Limiter, QuietSignalComesOutDelayedByTheReportedLatency)
{
    PreparedLimiter p;
    const auto length = 4800;
    const auto input = sine (997.0, 48000.0, length, 0.25f);
    Channels io ({ input, input });
    p.run (io);

    const auto latency = p.limiter.latencySamples();
    auto worst = 0.0f;
    // Starting at 1000 leaves out the onset and keeps i - latency inside the input. The tolerance
    // allows for the small error of the oversampling filters.
    for (int i = 1000; i < length; ++i)
        worst = std::max (worst, std::abs (io[0][i] - input[(size_t) (i - latency)]));

    EXPECT_LT (worst, 2.0e-3f);
    // 0.25 is -12 dB, well under the -1.3 dB threshold, so the reduction must be exactly zero.
    EXPECT_EQ (p.limiter.gainReductionDb(), 0.0f);
}

struct Overdrive { double frequency; double filterLossDb; };   // loss of one pass of the oversampling filter
class LimiterOverdriveTest : public ::testing::TestWithParam<Overdrive> {};

TEST_P (LimiterOverdriveTest, SineTwentyDecibelsOverIsHeldAtTheThreshold)
{
    const auto ceilingDb = -0.3;
    const auto thresholdDb = ceilingDb - 1.0;
    const auto frequency = GetParam().frequency;
    const auto loss = GetParam().filterLossDb;
    PreparedLimiter p (48000.0, ceilingDb);

    const auto length = 48000;
    const auto input = sine (frequency, 48000.0, length, fromDb (thresholdDb + 20.0));
    Channels io ({ input, input });
    p.run (io);

    // In steady state the gain takes the oversampled peak exactly down to the threshold.
    EXPECT_NEAR (p.limiter.gainReductionDb() + toDb (p.limiter.largestPeak()), thresholdDb, 0.01);
    // At 17 kHz the detector sees 20 - 0.47 dB of excess, so the gain settles at -19.53 dB.
    EXPECT_NEAR (p.limiter.gainReductionDb(), -20.0 + loss, 0.2);

    const auto truePeak = truePeakDb (io.data[0], 4800);
    std::cout << "[ limiter ] " << frequency << " Hz sine at +20 dB, threshold " << thresholdDb
              << " dB: output true peak (4x) " << truePeak << " dB, sample peak "
              << toDb (peakOf (io[0], 4800, length)) << " dB\n";
    EXPECT_LT (truePeak, thresholdDb + 0.1);
    // The way down loses the same amount once more, after the gain: at 17 kHz the output ends at
    // -1.3 - 0.47 = -1.77 dB.
    EXPECT_NEAR (truePeak, thresholdDb - loss, 0.2);
}

// Near the top of the band each pass of the oversampling filter loses a little level: the
// detector sees less, and the output sits that much below the threshold.
INSTANTIATE_TEST_SUITE_P (Limiter, LimiterOverdriveTest, ::testing::Values (
    Overdrive { 1000.0, 0.0 }, Overdrive { 4999.0, 0.0 }, Overdrive { 11025.0, 0.0 }, Overdrive { 17000.0, 0.47 }));

TEST (Limiter, ReductionStartsOneLookaheadBeforeTheOnsetReachesTheOutput)
{
    PreparedLimiter p;
    const auto onset = 2000, length = 4000;
    auto input = sine (1000.0, 48000.0, length, 4.0f, onset);
    Channels io ({ input, input });
    // All 4000 samples go in as one call, so the reduction has to start at the right sample inside
    // a block, not at a block edge.
    p.run (io, 4000);

    // The burst reaches the output `latency` samples after its onset, already at the threshold.
    const auto latency = p.limiter.latencySamples();
    // The margin of 20 samples leaves room for the ringing that the oversampling filters put ahead
    // of the onset.
    EXPECT_LT (peakOf (io[0], 0, onset + latency - 20), 1.0e-3f);
    // The burst is 12 dB over full scale. If the reduction came late, its first peaks would exceed
    // this bound by far.
    EXPECT_LT (toDb (peakOf (io[0], onset + latency - 20, length)), -1.3 + 0.3);
}

TEST (Limiter, ReleasesWithItsTimeConstantInDecibels)
{
    PreparedLimiter p;
    const auto burst = 4800;
    Channels io (2, 256);

    auto input = sine (1000.0, 48000.0, burst, 4.0f);
    Channels burstIo ({ input, input });
    p.run (burstIo);
    const auto afterBurst = p.limiter.gainReductionDb();
    ASSERT_LT (afterBurst, -10.0f);

    // Silence for one look-ahead window lets the held peak leave; then 60 ms more.
    Channels silence (2, 48 + 2880);
    p.run (silence, 48 + 2880);
    // The factors of 4 cancel, leaving exp (-48 / 2880) = 0.983 for the window. The 2880 samples
    // after it are one time constant, so 37 % of that reduction in decibels should remain.
    const auto windowEnd = afterBurst * std::exp (-48.0 * 4 / (0.06 * 48000.0 * 4));
    EXPECT_NEAR (p.limiter.gainReductionDb() / windowEnd, std::exp (-1.0), 0.02);
    EXPECT_NEAR (p.limiter.effectiveReleaseMs(), 60.0, 0.05) << "single-precision coefficient";
}

TEST (Limiter, RaisingTheCeilingActsAtOnceLoweringItGlides)
{
    PreparedLimiter p (48000.0, -3.0);
    Channels io (2, 64);
    p.run (io);
    EXPECT_DOUBLE_EQ (p.limiter.currentThresholdDb(), -4.0);

    p.limiter.setParameters (coreSettings (-0.1));
    // No audio has run since the change, so the raised threshold applies inside setParameters. The
    // lowered one below still reads -1.1 until samples are processed.
    EXPECT_DOUBLE_EQ (p.limiter.currentThresholdDb(), -1.1);

    p.limiter.setParameters (coreSettings (-3.0));
    EXPECT_DOUBLE_EQ (p.limiter.currentThresholdDb(), -1.1);
    Channels oneMs (2, 48);
    p.run (oneMs);
    // 2 ms time constant at the oversampled rate: about e^-0.5 of the step remains after 1 ms.
    EXPECT_NEAR ((p.limiter.currentThresholdDb() + 4.0) / 2.9, std::exp (-0.5), 0.01);
    Channels later (2, 4800);
    p.run (later);
    // 100 ms is 50 time constants, so what remains of the step is too small for a double at this
    // value.
    EXPECT_DOUBLE_EQ (p.limiter.currentThresholdDb(), -4.0);
}

TEST (Limiter, NonFiniteSamplesAreProcessedAsZero)
{
    const auto input = noise (2048, 3, 2.0f);
    auto poisoned = input, zeroed = input;
    for (auto i : { 100, 700, 701, 1500 })
    {
        poisoned[(size_t) i] = i == 700 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
        zeroed[(size_t) i] = 0.0f;
    }

    PreparedLimiter a, b;
    Channels ioA ({ poisoned, poisoned }), ioB ({ zeroed, zeroed });
    a.run (ioA);
    b.run (ioB);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (ioA[0][i], ioB[0][i]) << i;
    EXPECT_TRUE (std::isfinite (a.limiter.gainReductionDb()));
}

TEST (Limiter, RefusesBadCallsAndClearsOnAChannelChange)
{
    PreparedLimiter p;
    Channels three (3, 64);
    EXPECT_FALSE (p.limiter.process (three.get(), 3, 64)) << "more channels than prepared";
    EXPECT_FALSE (p.limiter.process (three.get(), -1, 64));
    EXPECT_FALSE (p.limiter.process (three.get(), 2, -1));
    // An empty block is a valid call, unlike a negative length.
    EXPECT_TRUE (p.limiter.process (three.get(), 2, 0));

    Limiter unprepared;
    EXPECT_FALSE (unprepared.process (three.get(), 2, 64));

    Limiter wide;
    // Prepared for three channels, this limiter may run with two and then three without another
    // prepare; the change of count is what clears it.
    ASSERT_TRUE (wide.prepare (48000.0, 3, 256));
    wide.setParameters (coreSettings (-0.3));
    auto loud = sine (1000.0, 48000.0, 256, 4.0f);
    Channels stereo ({ loud, loud });
    ASSERT_TRUE (wide.process (stereo.get(), 2, 256));
    ASSERT_LT (wide.gainReductionDb(), -1.0f);

    Channels silentThree (3, 16);
    ASSERT_TRUE (wide.process (silentThree.get(), 3, 16));
    EXPECT_EQ (wide.gainReductionDb(), 0.0f) << "the state of the two-channel run is gone";
    EXPECT_EQ (peakOf (silentThree[0], 0, 16), 0.0f) << "nothing of the old delay line comes out";
}

TEST (Limiter, DryDelayDelaysByItsLengthSoTheBypassKeepsTheLatency)
{
    PreparedLimiter p;
    Limiter::DryDelay dry;
    dry.prepare (2, p.limiter.latencySamples());

    const auto input = noise (1000, 9);
    Channels io ({ input, input });

    // Off and steady: the limiter runs on a copy, the channels pass through the dry delay.
    for (int start = 0; start < 1000; start += 100)
    {
        auto pointers = io.from (start);
        // The limiter writes into its buffers, so it gets a copy. Its output is dropped, while the
        // original samples stay available for the dry path.
        Channels copy ({ std::vector<float> (pointers[0], pointers[0] + 100), std::vector<float> (pointers[1], pointers[1] + 100) });
        ASSERT_TRUE (p.limiter.process (copy.get(), 2, 100));
        // Input and output are the same pointers, so the dry delay has to work in place.
        dry.process (pointers.data(), pointers.data(), 2, 100);
    }

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (io[1][i], i < 63 ? 0.0f : input[(size_t) (i - 63)]) << i;
}
