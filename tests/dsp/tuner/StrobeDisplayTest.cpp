/*
 * Checks how the strobe picks a note, tunes its partials to it and reports drift. Some tests call
 * tick directly with a pitch and an empty ring, which isolates the note choice; others run a whole
 * rig, where the pitch comes from the signal through the history step. The note carries over from
 * tick to tick, so the order of calls within a test matters.
 */
#include "TunerRig.h"
#include "TunerTestSignals.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::TunerRig;
using tamsvik::test::noteFrequency;
using tamsvik::test::sine;

namespace
{
TunerRig strobeRig (double rate = 48000.0)
{
    TunerRig rig (rate);
    rig.inputs.displayMode = 1;
    return rig;
}
} // namespace

TEST (StrobeDisplay, RetuneSetsBandwidthSettlingAndActivePartials)
{
    {
        StrobeDisplay strobe;
        strobe.setSampleRate (48000.0);
        auto ring = std::make_unique<TunerRing>();
        strobe.tick (*ring, { static_cast<float> (noteFrequency (40)), 440.0f, -60.0f });

        EXPECT_EQ (strobe.note, 40);
        EXPECT_EQ (strobe.settleSamples, 8900);
        EXPECT_NEAR (strobe.targetHz, 82.4069, 1e-3);
        for (const auto& p : strobe.partials)
            EXPECT_TRUE (p.active);
    }

    // 1000 Hz is nearest to note 83 at 987.8 Hz. Its fourth partial lies at 3951 Hz, so close to
    // half of 8000 Hz that it has to be off, while the second at 1976 Hz stays on.
    for (auto [rate, fourthActive, secondActive] : { std::tuple { 44100.0, true, true }, std::tuple { 8000.0, false, true } })
    {
        StrobeDisplay strobe;
        strobe.setSampleRate (rate);
        auto ring = std::make_unique<TunerRing>();
        strobe.tick (*ring, { 1000.0f, 440.0f, -60.0f });

        // The bandwidth clamps to 12 Hz for high notes.
        EXPECT_NEAR (strobe.smoothing, 1.0 - std::exp (-6.283185307 * 12.0 / rate), 1e-12);
        EXPECT_TRUE (strobe.partials[0].active);
        EXPECT_EQ (strobe.partials[1].active, secondActive) << rate;
        EXPECT_EQ (strobe.partials[2].active, fourthActive) << rate;
    }
}

TEST (StrobeDisplay, InTuneStandsStillAndOneCentSharpDrifts)
{
    // Drift is the signed difference in Hz: one cent above 440 Hz is 440 × (2^(1/1200) - 1) =
    // 0.254, and three cents below is -0.762.
    for (auto [cents, expectedRate] : { std::pair { 0.0, 0.0 }, std::pair { 1.0, 0.254 }, std::pair { -3.0, -0.762 } })
    {
        auto rig = strobeRig();
        rig.run (90, sine (440.0 * std::pow (2.0, cents / 1200.0), 48000.0));

        ASSERT_EQ (rig.strobe->note, 69);
        ASSERT_TRUE (rig.strobe->running);
        const auto& fundamental = rig.strobe->partials[0];
        EXPECT_TRUE (fundamental.locked) << cents;
        EXPECT_NEAR (fundamental.driftRate, expectedRate, 0.03) << cents;
        EXPECT_NEAR (fundamental.relLevel, 1.0f, 1e-6f);
    }
}

TEST (StrobeDisplay, HysteresisKeepsTheNoteWithinSixtyFiveCents)
{
    StrobeDisplay strobe;
    strobe.setSampleRate (48000.0);
    auto ring = std::make_unique<TunerRing>();

    strobe.tick (*ring, { 440.0f, 440.0f, -60.0f });
    ASSERT_EQ (strobe.note, 69);

    // 60 cents is past the halfway point, so plain rounding would give note 70; the note already
    // held wins.
    strobe.tick (*ring, { static_cast<float> (440.0 * std::pow (2.0, 60.0 / 1200.0)), 440.0f, -60.0f });
    EXPECT_EQ (strobe.note, 69) << "60 cents sharp stays";

    strobe.tick (*ring, { static_cast<float> (440.0 * std::pow (2.0, 70.0 / 1200.0)), 440.0f, -60.0f });
    EXPECT_EQ (strobe.note, 70) << "70 cents sharp moves on";

    const auto target = strobe.targetHz;
    // The target for note 70 rises only from about 466.164 to 466.165 Hz, so even a tiny reference
    // change must not be ignored.
    strobe.tick (*ring, { static_cast<float> (noteFrequency (70)), 440.001f, -60.0f });
    EXPECT_EQ (strobe.note, 70);
    EXPECT_GT (strobe.targetHz, target) << "a reference change of 0.001 Hz retunes";

    strobe.tick (*ring, { 0.0f, 440.0f, -60.0f });
    EXPECT_FALSE (strobe.locked);
}

TEST (StrobeDisplay, WithoutPitchItKeepsTurningButDrawsNothing)
{
    auto rig = strobeRig();
    rig.run (30, sine (440.0, 48000.0, 0.0001));   // under the tuner floor: no pitch

    EXPECT_FALSE (rig.strobe->running);
    EXPECT_EQ (rig.strobe->note, -1);
    // The reader has kept up with the writer, so no backlog waits for it when a pitch appears.
    EXPECT_EQ (rig.strobe->readerPosition, rig.ring->written());
}
