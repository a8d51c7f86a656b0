/*
 * Runs the history step through the rig and checks what it derives from the signal: frequency,
 * cents, attack or sustain state, and hum. For each tick the rig writes a thirtieth of a second of
 * signal before the step reads it. Signal position and clock carry on from one run call to the
 * next, so a later run continues the same tone, and a reading can depend on what earlier runs left
 * in the ring.
 */
#include "TunerRig.h"
#include "TunerTestSignals.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::TunerRig;
using tamsvik::test::sine;
using tamsvik::test::silence;

TEST (TunerNeedle, ReadsAHeldNoteAndFollowsTheReferencePitch)
{
    TunerRig rig;
    rig.run (30, sine (440.0, 48000.0));

    EXPECT_NEAR (rig.history->frequencyHz, 440.0f, 0.25f);
    EXPECT_EQ (rig.history->noteAndCents().note, 69);
    EXPECT_NEAR (rig.history->cents, 0.0f, 1.0f);

    rig.inputs.referenceHz = 432.0f;
    rig.run (30, sine (440.0, 48000.0));
    EXPECT_NEAR (rig.history->referenceHz, 432.0f, 1e-6f);
    EXPECT_NEAR (rig.history->cents, 1200.0 * std::log2 (440.0 / 432.0), 1.0);

    rig.inputs.referenceHz = 0.0f;   // not positive: back to 440
    rig.run (2, sine (440.0, 48000.0));
    EXPECT_EQ (rig.history->referenceHz, 440.0f);
}

TEST (TunerNeedle, SilenceClearsTheReadingAfterSevenHundredMilliseconds)
{
    TunerRig rig;
    rig.run (30, sine (196.0, 48000.0));
    ASSERT_GT (rig.history->frequencyHz, 0.0f);

    // The ring still holds the tone for about 0.7 s, then the estimates stop.
    rig.run (60, silence());
    EXPECT_EQ (rig.history->frequencyHz, 0.0f);
    EXPECT_TRUE (rig.history->estimates.empty());
}

TEST (TunerNeedle, ClosedEditorOrTunerOffSkipsTheStep)
{
    TunerRig rig;
    rig.inputs.editorOpen = false;
    rig.inputs.displayMode = 1;
    rig.run (10, sine (440.0, 48000.0));

    EXPECT_EQ (rig.history->frequencyHz, 0.0f);
    // The rate is still 0, so no step got as far as configuring the tracker, although the ring
    // received the tone.
    EXPECT_EQ (rig.history->trackerRate, 0.0);
    EXPECT_TRUE (rig.strobe->active);
    EXPECT_TRUE (rig.strobe->restart);
}

TEST (TunerNeedle, RateChangeResetsTheHistory)
{
    TunerRig rig;
    rig.run (30, sine (440.0, 48000.0));
    ASSERT_GT (rig.history->count, 0);

    rig.inputs.sampleRate = 44100.0;
    rig.run (1, silence());
    EXPECT_EQ (rig.history->trackerRate, 44100.0);
    EXPECT_EQ (rig.history->tracker.getDecimation(), 4);
    // The one entry is this tick's own, added after the old ones were dropped.
    EXPECT_EQ (rig.history->count, 1);
    EXPECT_EQ (rig.strobe->sampleRate, 44100.0);
}

TEST (TunerNeedle, PluckGoesThroughAttackToSustain)
{
    TunerRig rig;
    rig.run (40, silence());
    EXPECT_EQ (rig.history->state, TunerHistory::sustain) << "flat silence settles";

    // The pluck: a steady tone appears; its level rises by far more than 3 dB within 100 ms.
    int attackSeenAt = -1, sustainSeenAt = -1;
    for (int tick = 0; tick < 60; ++tick)
    {
        rig.run (1, sine (110.0, 48000.0));
        if (attackSeenAt < 0 && rig.history->state == TunerHistory::attack)
            attackSeenAt = tick;
        // Sustain counts only after an attack was seen, because the state is already sustain from
        // the silence before.
        if (attackSeenAt >= 0 && sustainSeenAt < 0 && rig.history->state == TunerHistory::sustain)
            sustainSeenAt = tick;
    }

    ASSERT_GE (attackSeenAt, 0);
    EXPECT_LE (attackSeenAt, 4);
    ASSERT_GE (sustainSeenAt, 0);
    // At least 950 ms after the attack, once the level has been flat for 800 ms.
    EXPECT_GE ((sustainSeenAt - attackSeenAt) * 1000 / 30, 950);
    // One tick is 33.3 ms, so the two bounds accept 29 to 42 ticks: 28 gives 933 ms and 43 gives
    // 1433.
    EXPECT_LE ((sustainSeenAt - attackSeenAt) * 1000 / 30, 1400);
}

TEST (TunerNeedle, SteadyMainsToneIsFlaggedAsHum)
{
    struct Case { double frequency; int hum; };
    // 100.15 Hz is 2.6 cents from the second harmonic of 50 Hz and counts as hum; 99 Hz is 17
    // cents off and does not.
    for (auto c : { Case { 60.0, 60 }, Case { 120.0, 60 }, Case { 100.15, 50 }, Case { 50.0, 50 }, Case { 99.0, 0 }, Case { 82.4, 0 } })
    {
        TunerRig rig;
        rig.run (90, sine (c.frequency, 48000.0, 0.1));
        EXPECT_EQ (rig.history->state, TunerHistory::sustain) << c.frequency;
        EXPECT_EQ (rig.history->hum, c.hum) << c.frequency;
    }
}

TEST (TunerNeedle, MainsHumOfTable)
{
    EXPECT_EQ (mainsHumOf (0.0f), 0);
    EXPECT_EQ (mainsHumOf (-5.0f), 0);
    EXPECT_EQ (mainsHumOf (60.0f), 60);
    EXPECT_EQ (mainsHumOf (120.0f), 60);
    EXPECT_EQ (mainsHumOf (100.15f), 50);
    EXPECT_EQ (mainsHumOf (99.0f), 0);
    EXPECT_EQ (mainsHumOf (200.0f), 50);   // 50 × 4 before 60
    EXPECT_EQ (mainsHumOf (240.0f), 60);
    EXPECT_EQ (mainsHumOf (250.0f), 0);    // harmonic 5 is not tried
}

TEST (TunerNeedle, SlopeNeedsEightEntries)
{
    TunerHistory history;
    // Without entries slope and range return large negative values instead of 0, so an empty
    // history cannot pass for a flat level.
    EXPECT_EQ (history.slope (2500, 1000), -1e9);
    EXPECT_EQ (history.range (0, 1000), -2000.0f);
}
