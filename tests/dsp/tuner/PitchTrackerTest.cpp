/*
 * Feeds the tracker computed tones, noise and unusable blocks and compares its estimate with the
 * known frequency. A tracker must first be configured with the input rate, because that fixes the
 * decimation; estimate then takes a block and returns a frequency with a clarity, where a
 * frequency of 0 means no pitch. noteOf turns a frequency and a reference pitch into the nearest
 * note number and its offset in cents. Clean tones are judged in cents rather than Hz, so one
 * tolerance serves low and high notes.
 */
#include "dsp/tuner/PitchTracker.h"
#include "TunerTestSignals.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::centsBetween;
using tamsvik::test::harmonicTone;
using tamsvik::test::noteFrequency;

TEST (PitchTracker, NoteOfAndParabolicVertex)
{
    EXPECT_EQ (noteOf (440.0f, 440.0f).note, 69);
    EXPECT_NEAR (noteOf (440.0f, 440.0f).cents, 0.0f, 1e-4f);
    // 452 and 454 Hz lie on either side of the halfway point between two notes: 1200 × log2 (452 /
    // 440) is 46.6 cents, still note 69, while 454 Hz is 54.2 cents up and reads as note 70 at
    // 54.2 - 100 = -45.8.
    EXPECT_EQ (noteOf (452.0f, 440.0f).note, 69);
    EXPECT_NEAR (noteOf (452.0f, 440.0f).cents, 46.6f, 0.1f);
    EXPECT_EQ (noteOf (454.0f, 440.0f).note, 70);
    EXPECT_NEAR (noteOf (454.0f, 440.0f).cents, -45.8f, 0.1f);

    EXPECT_DOUBLE_EQ (parabolicVertex (1.0, 2.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ (parabolicVertex (1.0, 1.0, 1.0), 0.0);      // flat: no curvature
    EXPECT_NEAR (parabolicVertex (0.0, 1.0, 1.0), 0.5, 1e-12);
    // The parabola through 3, 1 and 0 has its vertex at 0.5 × 3 / 1 = 1.5, beyond the neighbouring
    // sample, so the offset stops at 1.
    EXPECT_DOUBLE_EQ (parabolicVertex (3.0, 1.0, 0.0), 1.0);      // clamped
}

TEST (PitchTracker, DecimationFollowsTheRate)
{
    // The factors match rate / 12000 rounded, but at least 1: 88200 / 12000 = 7.35 gives 7.
    const std::pair<double, int> cases[] { { 44100.0, 4 }, { 48000.0, 4 }, { 96000.0, 8 }, { 88200.0, 7 }, { 16000.0, 1 }, { 4000.0, 1 } };

    for (auto [rate, decimation] : cases)
    {
        PitchTracker tracker;
        tracker.configure (rate);
        EXPECT_EQ (tracker.getDecimation(), decimation) << rate;
        EXPECT_GE (tracker.getSampleRate(), 8000.0);
    }
}

struct ToneCase
{
    double midiNote;
    double detuneCents;
};

class PitchTrackerTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P (PitchTrackerTone, ReadsCleanTonesWithinOneCent)
{
    const auto& c = GetParam();
    const auto frequency = noteFrequency (c.midiNote) * std::pow (2.0, c.detuneCents / 1200.0);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        PitchTracker tracker;
        tracker.configure (rate);
        const auto tone = harmonicTone (frequency, rate, 32768);
        const auto estimate = tracker.estimate (tone.data(), (int) tone.size());

        ASSERT_GT (estimate.frequency, 0.0f) << frequency << " Hz at " << rate;
        EXPECT_NEAR (centsBetween (estimate.frequency, frequency), 0.0, 1.0) << frequency << " Hz at " << rate;
        EXPECT_GT (estimate.clarity, 0.9f);

        const auto reading = noteOf (estimate.frequency, 440.0f);
        EXPECT_EQ (reading.note, (int) c.midiNote + (c.detuneCents > 50 ? 1 : 0));
        EXPECT_NEAR (reading.cents, c.detuneCents, 1.0);
    }
}

// A4 and the open strings of a guitar in standard tuning, in tune and detuned.
INSTANTIATE_TEST_SUITE_P (PitchTracker, PitchTrackerTone, ::testing::Values (
    ToneCase { 69, 0 }, ToneCase { 69, 1 }, ToneCase { 69, -10 }, ToneCase { 69, 49 },
    ToneCase { 40, 0 }, ToneCase { 40, -49 }, ToneCase { 40, 10 },
    ToneCase { 45, 1 }, ToneCase { 45, -1 },
    ToneCase { 50, 10 }, ToneCase { 50, -10 },
    ToneCase { 55, 49 }, ToneCase { 55, -1 },
    ToneCase { 59, -49 }, ToneCase { 59, 1 },
    ToneCase { 64, 10 }, ToneCase { 64, -49 }));

TEST (PitchTracker, RejectsQuietShortAndNullBlocks)
{
    PitchTracker tracker;
    tracker.configure (48000.0);
    const auto quiet = harmonicTone (110.0, 48000.0, 32768, 0.0005);
    const auto loud = harmonicTone (110.0, 48000.0, 32768);

    const auto quietEstimate = tracker.estimate (quiet.data(), (int) quiet.size());
    EXPECT_EQ (quietEstimate.frequency, 0.0f);
    EXPECT_EQ (quietEstimate.clarity, 0.0f);

    EXPECT_EQ (tracker.estimate (nullptr, 32768).frequency, 0.0f);
    // At 48 kHz the decimation is 4, so 1023 samples fall one short of 256 decimated ones.
    EXPECT_EQ (tracker.estimate (loud.data(), 4 * 256 - 1).frequency, 0.0f);
    EXPECT_GT (tracker.estimate (loud.data(), 32768).frequency, 0.0f);
}

TEST (PitchTracker, NoiseGivesNoPitchButReportsItsClarity)
{
    PitchTracker tracker;
    tracker.configure (48000.0);
    std::vector<float> noise (32768);
    uint32_t seed = 12345;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of seed fit a float exactly, and the scaling keeps the samples from
        // -0.25 to just under 0.25. The fixed seed makes repeat runs identical.
        v = (static_cast<float> (seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }

    const auto estimate = tracker.estimate (noise.data(), (int) noise.size());
    EXPECT_EQ (estimate.frequency, 0.0f);
    EXPECT_LT (estimate.clarity, 0.85f);
}

TEST (PitchTracker, OctaveGuardPrefersTheFundamental)
{
    // A weak fundamental under a strong second harmonic still reads as the fundamental.
    PitchTracker tracker;
    tracker.configure (48000.0);
    std::vector<float> x (32768);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto t = (double) i / 48000.0;
        // At half the true period the 220 Hz part repeats but the 110 Hz part is inverted, so that
        // lag is a near match the tracker must not choose.
        x[i] = static_cast<float> (0.15 * std::sin (6.283185307 * 110.0 * t) + 0.3 * std::sin (6.283185307 * 220.0 * t));
    }

    const auto estimate = tracker.estimate (x.data(), (int) x.size());
    EXPECT_NEAR (estimate.frequency, 110.0f, 0.2f);
}
