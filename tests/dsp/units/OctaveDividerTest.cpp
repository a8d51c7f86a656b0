/*
 * Feeds sine notes to OctaveDivider and studies only what it adds, the output minus the input.
 * addedFor() does this in chunks of up to 256 samples on a divider owned by the caller, so
 * tracking and level ramps continue from one call to the next. Tests use that to play a note, then
 * silence or a bad chunk, and look at the lock and the voice afterwards. Levels are measured in
 * the later part of a run, once the tracker has settled.
 */
#include "PedalTestSignals.h"

#include "dsp/units/OctaveDivider.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
constexpr double rate = 48000.0;

/** The octave's added signal for a sine: output minus input. */
std::vector<float> addedFor (dsp::OctaveDivider& octave, double hz, int length, float amplitude = 0.5f)
{
    auto x = sine (hz, rate, length, amplitude);
    // process works in place, so the input is copied first for the subtraction at the end.
    const auto input = x;
    float* ch[] = { x.data() };

    for (int offset = 0; offset < length; offset += 256)
    {
        float* piece[] = { ch[0] + offset };
        (void) octave.process (piece, 1, std::min (256, length - offset));
    }

    return difference (x, input);
}
}

TEST (OctaveDivider, PreparesOnlyForTheRatesBlocksAndChannelsItServes)
{
    dsp::OctaveDivider octave;
    EXPECT_FALSE (octave.prepare (7999.0, 256, 1));
    EXPECT_FALSE (octave.prepare (48000.0, 0, 1));
    EXPECT_FALSE (octave.prepare (48000.0, 256, 3));
    // A zero-length call with a null channel still returns false, because none of the prepare
    // calls so far has succeeded.
    float* none[] = { nullptr };
    EXPECT_FALSE (octave.process (none, 1, 0));
    EXPECT_TRUE (octave.prepare (48000.0, 256, 2));
}

// Notes inside the tracker's range lock and gain a voice one octave down; notes
// below 22 Hz or above 480 Hz do not lock and add nothing.
struct NoteCase { double hz; bool locks; };

class OctaveNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P (OctaveNotes, LockOnlyInsideTheTrackersRange)
{
    const auto [hz, locks] = GetParam();
    dsp::OctaveDivider octave;
    ASSERT_TRUE (octave.prepare (rate, 256, 1));
    dsp::OctaveDivider::Settings s;
    s.toneHz = 2000.0f;
    octave.applySettings (s);
    const auto added = addedFor (octave, hz, 48000);

    if (locks)
    {
        EXPECT_TRUE (octave.isLocked());
        // Measured over the second half second, after lock and fade-in; a 110 Hz note is looked
        // for at 55 Hz.
        const double sub = amplitudeAt (added.data(), 24000, 48000, hz / 2.0, rate);
        EXPECT_GT (sub, 0.01);
        // What is added must be mostly the lower octave, not a copy of the note itself.
        EXPECT_GT (sub, 3.0 * amplitudeAt (added.data(), 24000, 48000, hz, rate));
        // The tolerance is 2 % plus one sample: at 110 Hz the period is 436.4 samples, give or
        // take 9.7.
        EXPECT_NEAR (octave.expectedPeriod(), rate / hz, rate / hz * 0.02 + 1.0);
    }
    else
    {
        EXPECT_FALSE (octave.isLocked());
        EXPECT_LT (peakOf (added.data(), 24000, 48000), 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Notes, OctaveNotes, ::testing::Values (
    NoteCase { 82.41, true }, NoteCase { 110.0, true }, NoteCase { 196.0, true },
    NoteCase { 15.0, false }, NoteCase { 900.0, false }));

TEST (OctaveDivider, ANoteThatStopsFadesTheVoiceOut)
{
    dsp::OctaveDivider octave;
    ASSERT_TRUE (octave.prepare (rate, 256, 1));
    addedFor (octave, 110.0, 24000);
    ASSERT_TRUE (octave.isLocked());

    // Amplitude zero makes this silence. The first 12000 samples, 250 ms, are left for the tracker
    // to let go and the voice to fade.
    const auto added = addedFor (octave, 110.0, 24000, 0.0f);
    EXPECT_FALSE (octave.isLocked());
    EXPECT_LT (peakOf (added.data(), 12000, 24000), 1.0e-6f);
}

TEST (OctaveDivider, AChunkOfNaNIsHeardAsSilenceAndTrackingRecovers)
{
    dsp::OctaveDivider octave;
    ASSERT_TRUE (octave.prepare (rate, 256, 1));
    addedFor (octave, 110.0, 12000);

    std::vector<float> bad (256, std::numeric_limits<float>::quiet_NaN());
    float* ch[] = { bad.data() };
    EXPECT_TRUE (octave.process (ch, 1, 256));

    // No reset comes after the bad chunk, so a NaN left in the tracker or filters would show up in
    // these samples.
    const auto added = addedFor (octave, 110.0, 48000);
    for (float v : added)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_TRUE (octave.isLocked());
}

TEST (OctaveDivider, AtLevelZeroItSleepsAndAddsNothing)
{
    dsp::OctaveDivider octave;
    ASSERT_TRUE (octave.prepare (rate, 256, 2));
    dsp::OctaveDivider::Settings s;
    s.level1 = 0.0f;
    octave.applySettings (s);
    addedFor (octave, 110.0, 4800);   // the level ramps down over 20 ms

    // The first run takes up the 960-sample ramp and is thrown away; after it the output must
    // equal the input exactly.
    const auto added = addedFor (octave, 110.0, 4800);
    EXPECT_TRUE (octave.isSleeping());
    for (float v : added)
        ASSERT_EQ (v, 0.0f);
}

TEST (OctaveDivider, TheVoiceLevelFollowsLevelOne)
{
    auto subLevel = [] (float level)
    {
        // A new divider for each level keeps ramps and tracking of the previous one out of the
        // measurement.
        dsp::OctaveDivider octave;
        EXPECT_TRUE (octave.prepare (rate, 256, 1));
        dsp::OctaveDivider::Settings s;
        s.level1 = level;
        s.toneHz = 2000.0f;
        octave.applySettings (s);
        const auto added = addedFor (octave, 110.0, 48000);
        return amplitudeAt (added.data(), 24000, 48000, 55.0, rate);
    };

    // 0.46875 / 1.25 is 0.375, so the voice must scale in direct proportion to level1.
    EXPECT_NEAR (subLevel (0.46875f) / subLevel (1.25f), 0.375, 0.01);
}
