/*
 * Feeds single quiet impulses to the delay and measures where the echoes land and how high they
 * are. Echo prepares a delay at 48 kHz with a 100 ms time, so echo n is due at sample n x 4800,
 * and its run sends a buffer through in blocks of up to 512. Two parameterised suites need no
 * audio: one turns tempo settings into milliseconds, the other compares the reported tail with a
 * calculated one. The remaining tests cover gaps without audio, switching off, the channel offset,
 * non-finite input and refused calls.
 */
#include "UnitTestSignals.h"

#include "dsp/units/Delay.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::Delay;

namespace
{
    // With the mix at 1 the output is the wet signal, which lets the tests demand near silence
    // between the echoes.
    struct Echo
    {
        explicit Echo (int channels = 1)
        {
            EXPECT_TRUE (delay.prepare (48000.0, 512, channels));
            delay.setTime (100.0f);        // 4800 samples
            delay.setDamping (100000.0f);  // as open as the loop gets
            delay.setMix (1.0f);
        }

        void run (Channels& io, bool on = true)
        {
            for (int start = 0; start < io.length(); start += 512)
            {
                auto p = io.from (start);
                // The last block is cut to what remains. A failed ASSERT leaves run but not the
                // calling test, so the peak checks after it still execute.
                ASSERT_TRUE (delay.process (p.data(), (int) p.size(), std::min (512, io.length() - start), on));
            }
        }

        Delay delay;
    };

    // With hostTempo at 1 the host's tempo replaces bpm, unless the host reports 0, which counts
    // as no tempo.
    Delay::Parameters synced (float division, float bpm, float hostTempo = 1.0f)
    {
        Delay::Parameters p;
        p.sync = 1.0f;
        p.division = division;
        p.bpm = bpm;
        p.hostTempo = hostTempo;
        return p;
    }
}

struct TimeCase { const char* name; Delay::Parameters parameters; double hostBpm; float expectedMs; };
class DelayTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P (DelayTimeTest, ParametersGiveTheDelayTime)
{
    const auto& c = GetParam();
    Delay delay;
    // No prepare call is needed: the time follows from the parameters and the host tempo, not from
    // the sample rate.
    delay.applyParameters (c.parameters, c.hostBpm);
    EXPECT_NEAR (delay.getTimeMs(), c.expectedMs, 0.01f) << c.name;
}

// A quarter note lasts 60000 / bpm, 500 ms at 120, so a dotted eighth is 0.75 x 500 = 375 ms and a
// quarter triplet 2/3 x 500 = 333.333 ms. A whole note at 30 bpm would be 8000 ms and is held at
// 6100.
INSTANTIATE_TEST_SUITE_P (Delay, DelayTimeTest, ::testing::Values (
    TimeCase { "1/8. at 120", synced (7.0f, 120.0f, 0.0f), 0.0, 375.0f },
    TimeCase { "1/4T at 120", synced (6.0f, 120.0f, 0.0f), 0.0, 333.333f },
    TimeCase { "host tempo followed", synced (5.0f, 120.0f), 100.0, 600.0f },
    TimeCase { "host without tempo falls back to the knob", synced (5.0f, 90.0f), 0.0, 666.667f },
    TimeCase { "slow tempo and whole note clamp at 6100 ms", synced (0.0f, 30.0f, 0.0f), 0.0, 6100.0f },
    TimeCase { "division index clamped", synced (40.0f, 120.0f, 0.0f), 0.0, 500.0f / 6.0f },
    TimeCase { "free time", Delay::Parameters { 0.0f, 1.0f, 5.0f, 120.0f, 0.5f }, 0.0, 1.0f }));

struct TailCase { const char* name; float feedback, offsetMs; float expectedSeconds; };
class DelayTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P (DelayTailTest, TailIsTheTimeToMinusSixtyDecibels)
{
    const auto& c = GetParam();
    Delay delay;
    delay.setTime (350.0f);
    delay.setFeedback (c.feedback);
    delay.setOffset (c.offsetMs);
    // The tail is time x (log (0.001) / log (feedback) + 1) plus the size of the offset: 0.35 s x
    // (6.58 + 1) = 2.653 s. Feedback 0 and 1 give no usable quotient, so they expect one echo time
    // and a fixed 1000000 s.
    EXPECT_NEAR (delay.tailSeconds(), c.expectedSeconds, 0.005f) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Delay, DelayTailTest, ::testing::Values (
    TailCase { "defaults", 0.35f, 0.0f, 2.653f },
    TailCase { "single echo", 0.0f, 0.0f, 0.35f },
    TailCase { "endless", 1.0f, 0.0f, 1000000.0f },
    TailCase { "half feedback with offset", 0.5f, -20.0f, 0.35f * (9.9658f + 1.0f) + 0.02f }));

TEST (Delay, TheEchoesDecayAsTheReportedTailSays)
{
    Echo e;
    e.delay.setFeedback (0.5f);
    const auto tail = e.delay.tailSeconds();   // 0.1 s x (log2 (1000) + 1) = 1.097 s
    Channels io (1, 60000);
    io[0][0] = 0.01f;
    e.run (io);

    const auto echoAt = [&] (int n) { return peakOf (io[0], n * 4800 - 2, n * 4800 + 3); };
    EXPECT_NEAR (echoAt (1), 0.01f, 1.0e-4f) << "the first echo is the input itself";
    EXPECT_NEAR (echoAt (2), 0.005f, 1.0e-4f);
    // The tail holds 10.97 echo times, rounded to echo 11. That one has gone round the loop ten
    // times, and 0.5^10 is -60.2 dB.
    const auto lastAudible = static_cast<int> (std::lround (tail * 48000.0f / 4800.0f));
    EXPECT_NEAR (toDb (echoAt (lastAudible) / 0.01f), -60.0, 3.5);
}

TEST (Delay, ZeroFeedbackGivesExactlyOneEcho)
{
    Echo e;
    e.delay.setFeedback (0.0f);
    Channels io (1, 20000);
    io[0][0] = 0.01f;
    e.run (io);
    EXPECT_GT (peakOf (io[0], 4799, 4802), 0.009f);
    EXPECT_LT (peakOf (io[0], 4900, 20000), 1.0e-7f);
}

// Advanced without audio the echoes keep their time: one due during the gap has
// gone by, the next still comes when it is due, and nothing follows it.
TEST (Delay, AdvancingWithoutAudioKeepsTheEchoesOnTime)
{
    Echo e;
    e.delay.setFeedback (0.5f);
    Channels before (1, 512);
    before[0][0] = 0.01f;
    e.run (before);

    // Twelve calls of 500 samples without channels move time on by 6000 samples, past the first
    // echo at 4800.
    for (int gap = 0; gap < 6000; gap += 500)
        ASSERT_TRUE (e.delay.process (nullptr, 0, 500, true));

    Channels after (1, 20000);
    e.run (after);
    // Positions count from the start of after, which is sample 6512 overall: the second echo lands
    // at 3088, the third at 7888.
    const int second = 9600 - 512 - 6000, third = second + 4800;
    EXPECT_LT (peakOf (after[0], 0, second - 3), 1.0e-7f);
    EXPECT_NEAR (peakOf (after[0], second - 2, second + 3), 0.005f, 1.0e-4f);
    EXPECT_NEAR (peakOf (after[0], third - 2, third + 3), 0.0025f, 1.0e-4f);
}

TEST (Delay, SwitchingOffLetsTheEchoesRingButTakesNoNewInput)
{
    Echo e;
    e.delay.setFeedback (0.5f);
    Channels before (1, 1024);
    before[0][0] = 0.01f;
    e.run (before);

    // Switched off: an input after the feed has faded never comes back as an echo.
    Channels after (1, 20000);
    // This input comes 1000 samples after the switch. Its echo would fall at 1000 + 4800 = 5800,
    // clear of the old echoes at 3776 and 8576.
    after[0][1000] = 0.01f;
    e.run (after, false);
    EXPECT_NEAR (peakOf (after[0], 4800 - 1024 - 2, 4800 - 1024 + 3), 0.01f, 1.0e-4f) << "old note rings on";
    EXPECT_NEAR (peakOf (after[0], 9600 - 1024 - 2, 9600 - 1024 + 3), 0.005f, 1.0e-4f);
    EXPECT_LT (peakOf (after[0], 5800 - 10, 5800 + 10), 1.0e-6f) << "new note is not fed";
}

TEST (Delay, NegativeOffsetDelaysTheLeftWetSignalOnly)
{
    Echo e (2);
    e.delay.setFeedback (0.0f);
    e.delay.setOffset (-10.0f);
    Channels io (2, 8000);
    io[0][0] = io[1][0] = 0.01f;
    e.run (io);
    EXPECT_GT (peakOf (io[1], 4799, 4802), 0.009f);
    // 10 ms is 480 samples, so the left echo moves to 5280. The sign picks the channel, the size
    // gives the delay.
    EXPECT_GT (peakOf (io[0], 4799 + 480, 4802 + 480), 0.009f);
    EXPECT_LT (peakOf (io[0], 4790, 4810), 1.0e-6f);

    Echo mono;
    mono.delay.setFeedback (0.0f);
    mono.delay.setOffset (10.0f);
    Channels one (1, 6000);
    one[0][0] = 0.01f;
    mono.run (one);
    EXPECT_GT (peakOf (one[0], 4799, 4802), 0.009f) << "a positive offset moves only the right channel";
}

TEST (Delay, NonFiniteInputPassesDryButLeavesTheEchoesIntact)
{
    Echo e;
    e.delay.setFeedback (0.5f);
    Channels io (1, 10000);
    io[0][0] = 0.01f;
    // Echoes of these samples would fill 6800 to 7311, between the two good echoes at 4800 and
    // 9600.
    for (int i = 2000; i < 2512; ++i)
        io[0][i] = std::numeric_limits<float>::quiet_NaN();
    e.run (io);

    EXPECT_TRUE (std::isnan (io[0][2100])) << "the core zeroes these later";
    EXPECT_NEAR (peakOf (io[0], 4798, 4803), 0.01f, 1.0e-4f);
    EXPECT_NEAR (peakOf (io[0], 9598, 9603), 0.005f, 1.0e-4f);
    EXPECT_LT (peakOf (io[0], 6800 - 10, 7312 + 10), 1.0e-6f) << "the bad samples were not fed";
}

TEST (Delay, RefusesWhatItWasNotPreparedFor)
{
    Delay delay;
    Channels io (3, 64);
    EXPECT_FALSE (delay.process (io.get(), 1, 64, true)) << "not prepared";
    EXPECT_FALSE (delay.prepare (48000.0, 512, 3));
    EXPECT_FALSE (delay.prepare (500.0, 512, 2));
    ASSERT_TRUE (delay.prepare (48000.0, 512, 2));
    EXPECT_FALSE (delay.process (io.get(), 3, 64, true));
    EXPECT_FALSE (delay.process (io.get(), 2, -1, true));
    EXPECT_FALSE (delay.process (nullptr, 1, 64, true));
    EXPECT_TRUE (delay.process (io.get(), 0, 64, true)) << "only advances time";
}
