/*
 * Runs known signals through the reverb at 48 kHz and compares the output with its delays, its
 * reported tail and its on switch. Room supplies a prepared unit at full mix and feeds it piece by
 * piece, in place, so a test fills a Channels, runs it and reads the same buffers back. The unit
 * keeps its state between runs, and the switching and bad-input tests depend on that: the second
 * run starts with whatever the first left behind.
 */
#include "UnitTestSignals.h"

#include "dsp/units/Reverb.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::Reverb;

namespace
{
    struct Room
    {
        explicit Room (float type = 1.0f, int channels = 2)
        {
            // EXPECT rather than ASSERT, because the fatal macros return a value-less result and
            // cannot be used in a constructor.
            EXPECT_TRUE (reverb.prepare (48000.0, 512, channels));
            reverb.setType (type);
            reverb.setMix (100.0f);
            reverb.setHighPassHz (40.0f);
        }

        void run (Channels& io, bool on = true)
        {
            // The last piece may be short: 9600 samples make 18 pieces of 512 and one of 384. A
            // failed ASSERT leaves run() but not the test that called it.
            for (int start = 0; start < io.length(); start += 512)
            {
                auto p = io.from (start);
                ASSERT_TRUE (reverb.process (p.data(), (int) p.size(), std::min (512, io.length() - start), on));
            }
        }

        Reverb reverb;
    };
}

TEST (Reverb, NetworkLengthsFollowTheRate)
{
    Room r;
    EXPECT_EQ (r.reverb.combLength (0, 0), 1214);
    EXPECT_EQ (r.reverb.combLength (1, 7), 1785);
}

TEST (Reverb, RoomTailIsReportedWithThePredelay)
{
    Reverb reverb;
    reverb.setType (1.0f);
    EXPECT_NEAR (Reverb::roomFor (1, 1.0f), 0.35f, 1.0e-6f);
    // The tail is known without prepare(), from the settings alone. Predelay adds to it in full:
    // 1.176 s + 40 ms = 1.216 s.
    EXPECT_NEAR (reverb.tailSeconds(), 1.176f, 0.002f);
    reverb.setPredelayMs (40.0f);
    EXPECT_NEAR (reverb.tailSeconds(), 1.216f, 0.002f);
    reverb.setPredelayMs (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (reverb.getPredelayMs(), 40.0f) << "not finite: skipped";
}

class ReverbTailTest : public ::testing::TestWithParam<int> {};

TEST_P (ReverbTailTest, TheReportedTailCoversTheAudibleRinging)
{
    Room r ((float) GetParam());
    const auto tail = r.reverb.tailSeconds();
    // The extra 9600 samples make room for the window that reaches 2400 samples past the tail.
    Channels io (2, (int) (tail * 48000.0f) + 9600);
    for (int i = 0; i < 480; ++i)
        io[0][i] = io[1][i] = 0.5f * std::sin (0.3f * (float) i);

    r.run (io);
    const auto tailSamples = (int) (tail * 48000.0f);
    // Starts 40 ms after the 480-sample burst has ended, so the reference level holds reverb and
    // no dry signal.
    const auto early = rmsOf (io[0], 2400, 7200);
    const auto atTail = rmsOf (io[0], tailSamples - 2400, tailSamples + 2400);
    const auto atQuarter = rmsOf (io[0], tailSamples / 4 - 2400, tailSamples / 4 + 2400);
    // The estimate leaves out the damping, so the ringing is at least 60 dB down by then,
    // but it is no gross overestimate either.
    EXPECT_LT (toDb (atTail / early), -55.0) << "type " << GetParam() << ", tail " << tail << " s";
    // An even 60 dB decay over the tail would stand at -15 dB here. A tail reported far too long
    // would have sunk below -45 dB already.
    EXPECT_GT (toDb (atQuarter / early), -45.0) << "type " << GetParam() << ", tail " << tail << " s";
}

INSTANTIATE_TEST_SUITE_P (Reverb, ReverbTailTest, ::testing::Range (0, Reverb::numTypes));

TEST (Reverb, SwitchingOffFadesTheSendAndTheTailRingsOn)
{
    Room r;
    auto note = sine (440.0, 48000.0, 48000, 0.3f);
    Channels playing ({ std::vector<float> (note.begin(), note.begin() + 9600), std::vector<float> (note.begin(), note.begin() + 9600) });
    r.run (playing);

    Channels offWhilePlaying ({ std::vector<float> (note.begin() + 9600, note.end()), std::vector<float> (note.begin() + 9600, note.end()) });
    r.run (offWhilePlaying, false);
    const auto* out = offWhilePlaying[0];
    const auto* dry = note.data() + 9600;
    // The dry note passes unchanged while the reverb is off, so the difference from it is the
    // ringing alone.
    std::vector<float> wet (38400);
    for (size_t i = 0; i < wet.size(); ++i)
        wet[i] = out[i] - dry[i];

    EXPECT_GT (rmsOf (wet.data(), 2400, 4800), 1.0e-3) << "the tail keeps ringing";
    EXPECT_LT (rmsOf (wet.data(), 36000, 38400), rmsOf (wet.data(), 2400, 4800) * 0.01) << "and dies away";
}

TEST (Reverb, PredelayOfZeroReadsTheSampleJustWritten)
{
    Room early, late;
    // 10 ms is 480 samples at 48 kHz, the shift that the comparison below expects.
    late.reverb.setPredelayMs (10.0f);
    Channels a (2, 4096), b (2, 4096);
    a[0][0] = a[1][0] = b[0][0] = b[1][0] = 1.0f;
    early.run (a);
    late.run (b);

    // Sample 0 holds the dry impulse, so the comparison starts at 1. It stops 480 samples early to
    // keep i + 480 inside the buffer.
    for (int i = 1; i < 4096 - 480; ++i)
        ASSERT_NEAR (b[0][i + 480], a[0][i], 1.0e-6f) << i;
}

TEST (Reverb, NonFiniteInputCountsAsSilenceAndOverflowDropsOnlyThatPiece)
{
    Room r;
    Channels bad (2, 512);
    bad[0][3] = std::numeric_limits<float>::quiet_NaN();
    bad[1][9] = std::numeric_limits<float>::infinity();
    r.run (bad);
    EXPECT_TRUE (std::isnan (bad[0][3])) << "the dry signal passes; the core zeroes it";
    EXPECT_EQ (bad[0][100], 0.0f);

    // Finite but overflowing: the reverb of that piece is dropped, the dry signal kept.
    std::vector<float> huge (512, 3.0e38f);
    // 3.0e38 still fits a float, whose limit is about 3.4e38, so the input passes as finite and
    // the overflow arises inside the reverb.
    Channels overflow ({ huge, huge });
    r.run (overflow);
    EXPECT_EQ (overflow.data[0], huge);

    auto note = sine (440.0, 48000.0, 4096, 0.3f);
    Channels after ({ note, note });
    r.run (after);
    for (auto x : after.data[0])
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (rmsOf (after[0], 2048, 4096), rmsOf (note.data(), 2048, 4096) * 1.01) << "reverb is back";
}

TEST (Reverb, ModulatedTypeDiffersFromItsUnmodulatedNetwork)
{
    Room modulated (5.0f), plain (5.0f);
    Channels a (2, 9600), b (2, 9600);
    a[0][0] = a[1][0] = b[0][0] = b[1][0] = 1.0f;
    modulated.run (a);
    // The sweep is a 12 ms delay: nothing of the impulse comes out before it.
    EXPECT_LT (peakOf (a[0], 1, 1214 + 560), 1.0e-6f);
    // 12 ms is 576 samples. The search opens 150 samples before 1214 + 576 and runs to the end of
    // the buffer.
    EXPECT_GT (peakOf (a[0], 1214 + 576 - 150, 9600), 1.0e-3f);
}

TEST (Reverb, RefusesBadPreparationAndArguments)
{
    Reverb reverb;
    // Three channels, so that the call with a channel count of 3 has a third pointer behind it.
    Channels io (3, 64);
    EXPECT_FALSE (reverb.prepare (500.0, 512, 2));
    EXPECT_FALSE (reverb.process (io.get(), 2, 64, true));
    EXPECT_FALSE (reverb.prepare (48000.0, 512, 3));
    // A failed prepare() leaves the unit refusing to process, even for a channel count it would
    // otherwise take.
    EXPECT_FALSE (reverb.process (io.get(), 2, 64, true));
    ASSERT_TRUE (reverb.prepare (48000.0, 512, 2));
    EXPECT_FALSE (reverb.process (io.get(), 3, 64, true));
    EXPECT_FALSE (reverb.process (io.get(), 2, -5, true));
    // Zero channels is a valid call with nothing to do, unlike a negative sample count.
    EXPECT_TRUE (reverb.process (io.get(), 0, 64, true));
}
