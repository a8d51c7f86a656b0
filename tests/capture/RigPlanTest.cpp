/*
 * Tests how a rig's controls and captures become a playback plan. chooseOperatingPoint picks the
 * control to move along, resolvePlan finds the neighbouring captures with their mix and gain, and
 * slotModels places that pair in two slots. snapToOneCapture reduces a plan to a single capture
 * and updates the caller's remembered index. Model numbers are indices into the capture list, with
 * -1 for none.
 */
#include "capture/block/RigPlan.h"

#include <gtest/gtest.h>

using namespace quorvane::rigplayer;

namespace
{
/** A rig with a gain knob captured at 2, 5 and 8 and a two-way channel switch. */
struct GainRig
{
    std::vector<PlanControl> controls { { "Gain", 1, 10, { "2", "5", "8" } }, { "Channel", 0, 0, { "Clean", "Lead" } } };
    // The expected model numbers are indices into this list, so reordering it breaks the tables
    // below. Sorted by gain, the lead points 2, 5 and 8 have the indices 1, 2 and 0.
    std::vector<PlanCapture> captures {
        { { { "Gain", "8" }, { "Channel", "Lead" } }, -3.0 },
        { { { "Gain", "2" }, { "Channel", "Lead" } }, 1.0 },
        { { { "Gain", "5" }, { "Channel", "Lead" } }, 2.0 },
        { { { "Gain", "5" }, { "Channel", "Clean" } }, 0.0 },
        { { { "Gain", "2" }, { "Channel", "Lead" } }, 9.0 }, // a second capture at 2: the first wins
    };
    std::map<std::string, std::string> selection { { "Gain", "5" }, { "Channel", "Lead" } };

    RigPlan planAt (double value, double width, double split = 0.5) const
    {
        return resolvePlan (controls, captures, selection, { "Gain", 10, value }, { split, width, 0.05 });
    }
};
} // namespace

TEST (RigPlan, OperatingPointIsTheFirstNumericGainControl)
{
    struct Case
    {
        std::vector<PlanControl> controls;
        std::string expected;
    };

    // Tone comes first but is passed over: it differs from Drive in its name and second value.
    // Spaces around a label are trimmed, and 12 counts although it exceeds the maximum of 10.
    const Case cases[] {
        { { { "Drive", 1, 10, { "2", "5" } } }, "Drive" },
        { { { "Tone", 4, 10, { "2", "5" } }, { "Drive", 1, 10, { "2", "5" } } }, "Drive" },
        { { { "Drive", 1, 0, { "2", "5" } } }, "" },                     // no sweep
        { { { "Drive", 1, 10, { "2", "hot" } } }, "" },                  // one label is no number
        { { { "Drive", 1, 10, { "2", "1234567" } } }, "" },              // seven digits are no number
        { { { "Drive", 1, 10, { " 12 ", "5" } }, { "Gain", 1, 10, { "1" } } }, "Drive" },
        { { { "Drive", 1, 10, {} } }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chooseOperatingPoint (c.controls, {}).name, c.expected);

    const std::vector<PlanControl> knob { { "Drive", 1, 10, { "2", "5" } } };
    const auto point = chooseOperatingPoint (knob, { { "Drive", "5" } });
    EXPECT_EQ (point.maximum, 10);
    EXPECT_EQ (point.value, 5.0);
    EXPECT_EQ (chooseOperatingPoint (knob, { { "Drive", "hot" } }).value, 0.0);
}

TEST (RigPlan, CapturesAndCrossfadeAlongTheOperatingPoint)
{
    // With width 0 the mix switches at the split: 3.4 lies at (3.4 - 2) / 3 = 0.467 and stays on
    // the lower capture, 3.5 lies at 0.5 and takes the upper. With width 1 the mix equals that
    // fraction. Beyond the outer captures one model fills both roles and the gain changes by 0.05
    // dB a unit.
    struct Case
    {
        double value, width;
        int modelA, modelB;
        double mix, gainDb;
    };

    // Files: 1 is the capture at 2, 2 at 5, 0 at 8 (the clean capture at 5 is not on the lead channel).
    const Case cases[] {
        { 3.4, 0.0, 1, 2, 0.0, 0.0 },
        { 3.5, 0.0, 1, 2, 1.0, 0.0 },
        { 10.0, 0.0, 0, 0, 0.0, 2.0 * 0.05 },
        { 0.0, 0.0, 1, 1, 0.0, -2.0 * 0.05 },
        { 2.0, 1.0, 1, 1, 0.0, 0.0 },
        { 3.5, 1.0, 1, 2, 0.5, 0.0 },
        { 4.999, 1.0, 1, 2, 0.9997, 0.0 },
        { 6.5, 1.0, 2, 0, 0.5, 0.0 },
    };

    const GainRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << " width " << c.width);
        const auto plan = rig.planAt (c.value, c.width);
        EXPECT_EQ (plan.points.size(), 3u);
        EXPECT_EQ (plan.modelA, c.modelA);
        EXPECT_EQ (plan.modelB, c.modelB);
        EXPECT_NEAR (plan.mix, c.mix, 1e-3);
        EXPECT_NEAR (plan.gainDb, c.gainDb, 1e-12);
    }
}

TEST (RigPlan, WithoutAnOperatingPointTheExactCapturePlays)
{
    GainRig rig;
    const auto exact = resolvePlan (rig.controls, rig.captures, { { "Gain", "5" }, { "Channel", "Clean" } }, {}, {});
    EXPECT_EQ (exact.modelA, 3);
    EXPECT_EQ (exact.modelB, 3);
    EXPECT_EQ (exact.lower, -1);

    // No capture has Gain at 7, and without an operating point no neighbour is sought, so
    // slotModels passes the -1 on.
    const auto none = resolvePlan (rig.controls, rig.captures, { { "Gain", "7" } }, {}, {});
    EXPECT_EQ (none.modelA, -1);
    EXPECT_EQ (slotModels (none, rig.captures).fileA, -1);
}

TEST (RigPlan, TheCaptureBeingCrossedKeepsItsSlot)
{
    const GainRig rig;
    const auto below = slotModels (rig.planAt (4.9, 1.0), rig.captures);
    const auto above = slotModels (rig.planAt (5.1, 1.0), rig.captures);

    // The capture at 5 (file 2) is the upper model of the even segment 2..5 and
    // the lower model of the odd segment 5..8: it stays in slot B.
    EXPECT_EQ (below.fileB, 2);
    EXPECT_EQ (above.fileB, 2);
    EXPECT_EQ (below.fileA, 1);
    EXPECT_EQ (above.fileA, 0);
    EXPECT_GT (below.mix, 0.9);
    // 5.1 lies at 0.1 / 3 = 0.033 in its segment, but the slots are swapped there, so the slot mix
    // is 1 - 0.033 = 0.967.
    EXPECT_GT (above.mix, 0.9);
    EXPECT_EQ (above.positionB, 5.0);
    EXPECT_EQ (above.levelA, -3.0);
    EXPECT_EQ (above.levelB, 2.0);
}

TEST (RigPlan, SnapKeepsTheChosenCaptureNearTheMiddle)
{
    // The remembered capture holds a little past the midpoint: at 0.55 file 1 stays, at 0.65 it
    // yields. A remembered index of -1, or one outside the pair such as 0, is ignored and the
    // nearer capture is taken.
    struct Case
    {
        double fraction;
        int remembered, expected;
    };

    // Between the captures at 2 (file 1) and 5 (file 2).
    const Case cases[] {
        { 0.55, 1, 1 }, { 0.45, 2, 2 }, { 0.65, 1, 2 }, { 0.35, 2, 1 }, { 0.55, -1, 2 }, { 0.45, 0, 1 },
    };

    const GainRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fraction " << c.fraction << " remembered " << c.remembered);
        auto plan = rig.planAt (2.0 + 3.0 * c.fraction, 1.0);
        ASSERT_NEAR (plan.fraction, c.fraction, 1e-9);
        int remembered = c.remembered;
        snapToOneCapture (plan, remembered);
        EXPECT_EQ (plan.modelA, c.expected);
        EXPECT_EQ (plan.modelB, c.expected);
        EXPECT_EQ (plan.mix, 0.0);
        EXPECT_EQ (remembered, c.expected);
    }
}

TEST (RigPlan, NearestLabelAndLevels)
{
    const PlanControl knob { "Gain", 1, 10, { "2", "x", "5", "1234567", "8" } };
    // 3.5 is as far from 2 as from 5, and the lower label wins the tie.
    EXPECT_EQ (nearestLabel (knob, 3.5), "2");
    EXPECT_EQ (nearestLabel (knob, 3.6), "5");
    // 1234567 would be nearer to 1e6 than 8 is, but a label of seven digits is skipped.
    EXPECT_EQ (nearestLabel (knob, 1e6), "8");
    EXPECT_EQ (nearestLabel ({ "Gain", 1, 10, { "x" } }, 1.0), "");

    EXPECT_EQ (gainOfDecibels (0.0004), 1.0f);
    EXPECT_EQ (gainOfDecibels (-0.0004), 1.0f);
    EXPECT_NEAR (gainOfDecibels (-6.0), 0.501187f, 1e-6f);
    EXPECT_NEAR (gainOfDecibels (20.0), 10.0f, 1e-5f);
}
