/*
 * Checks a load panel against fake per-stage figures: which slots it lists, how a load turns into
 * inks and bar lengths, the text it reports and what its two buttons do. Each test fills a
 * FakeLoadRecords, builds the panel on it, then reads the panel back or sends it mouse presses.
 * The panel reads the fake live and resets it, so the fake is declared first and has to outlive
 * the panel.
 */
#include "core/ParameterIds.h"
#include "face/LoadBreakdown.h"
#include "face/Palette.h"
#include "face/WidgetEvents.h"

#include "face/PaintedImage.h"
#include "support/FakeLoadRecords.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamsvik;

using FakeLoad = test::FakeLoadRecords;

TEST (LoadBreakdown, ListsTheStagesTheProductHasWithTheAmpOnTwoSlots)
{
    FakeLoad guitar;
    LoadBreakdown panel (guitar);
    // The whole chunk, tuner, gate, amp model and its EQ, delay, reverb, cabinet, limiter, output.
    EXPECT_EQ (panel.slots(), (std::vector<int> { 0, 1, 2, 7, 8, 11, 12, 13, 14, 15 }));
    EXPECT_EQ (panel.getWidth(), 360);
    // Ten slots are listed above, so the height is 164 + 220 = 384; a stage added to the default
    // list changes this figure too.
    EXPECT_EQ (panel.getHeight(), 164 + 22 * 10);
    // Slots and stages are numbered apart: slots 7 and 8 share the amp stage, and slot 0, the
    // whole chunk, belongs to no stage and gives -1.
    EXPECT_EQ (LoadBreakdown::rowOfSlot (7), (int) dsp::stageAmp);
    EXPECT_EQ (LoadBreakdown::rowOfSlot (8), (int) dsp::stageAmp);
    EXPECT_EQ (LoadBreakdown::rowOfSlot (0), -1);

    FakeLoad withDrive;
    withDrive.stages.hasDrive = withDrive.stages.hasPhaser = true;
    // Against the ten default slots the two flags add exactly 6 and 10.
    EXPECT_EQ (LoadBreakdown::listedSlots (withDrive.stages), (std::vector<int> { 0, 1, 2, 6, 7, 8, 10, 11, 12, 13, 14, 15 }));

    FakeLoad bass;
    bass.stages.kind = 1;   // every stage but the drive and the phaser
    // Kind 1 adds slots 3, 4, 5 and 9 without any flag set, while 6 and 10 stay out.
    EXPECT_EQ (LoadBreakdown::listedSlots (bass.stages), (std::vector<int> { 0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15 }));

    // The report lines its figures up in columns, so a label longer than eight characters would
    // shift the figures of its row.
    for (const int slot : panel.slots())
        EXPECT_LE (std::strlen (LoadBreakdown::stageLabels()[(size_t) slot].report), 8u) << slot;
}

TEST (LoadBreakdown, InksAndFillsFollowSwitchesAndThresholds)
{
    FakeLoad load;
    LoadBreakdown panel (load);
    EXPECT_EQ (panel.rowInk (0), face::paperInk);
    EXPECT_EQ (panel.rowInk (7), panel.activeInk) << "amp on";
    EXPECT_EQ (panel.rowInk (11), panel.bypassedInk) << "delay off";
    EXPECT_EQ (panel.rowInk (15), panel.activeInk) << "the output has no switch";
    // Erasing the id is not the same as switching it off. The panel already exists here, so rowInk
    // has to look the switch up at each call.
    load.switches.erase (ids::reverbOn);
    EXPECT_EQ (panel.rowInk (12), panel.activeInk) << "a switch the layout lacks counts as on";

    struct Case
    {
        float load;
        bool warmMean, warmWorst;
        float fill;
    };
    // Both limits are exclusive: a mean of 50.0 keeps its ink and 50.1 turns warm, a worst of
    // 100.0 keeps it and 100.5 turns warm. The fill is load / 100 held to 0..1, so 50.1 gives
    // 0.501 and -4 gives 0. NaN must come out as an empty bar in a normal ink.
    for (const auto& c : { Case { 50.0f, false, false, 0.5f }, { 50.1f, true, false, 0.501f }, { 100.0f, true, false, 1.0f },
                           { 100.5f, true, true, 1.0f }, { -4.0f, false, false, 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), false, false, 0.0f } })
    {
        SCOPED_TRACE (c.load);
        EXPECT_EQ (panel.meanInk (c.load, panel.activeInk) == face::warm, c.warmMean);
        EXPECT_EQ (panel.worstInk (c.load) == face::warm, c.warmWorst);
        EXPECT_NEAR (LoadBreakdown::barFill (c.load), c.fill, 1e-4f);
    }

    EXPECT_EQ (LoadBreakdown::historyInk (100.0f), face::accent.withAlpha (0.75f));
    EXPECT_EQ (LoadBreakdown::historyInk (100.1f), face::warm);
    // The hook answers only for slot 11 outside the report. An empty answer falls back to the
    // built-in label, which is why the same slot still reads DELAY in the report.
    panel.stageName = [] (int slot, bool report) { return slot == 11 && ! report ? juce::String ("ECHO") : juce::String(); };
    EXPECT_EQ (panel.labelFor (11, false), "ECHO");
    EXPECT_EQ (panel.labelFor (11, true), "DELAY");
    EXPECT_EQ (panel.labelFor (13, true), "CAB IR");
}

TEST (LoadBreakdown, ReportTextAndOverruns)
{
    FakeLoad load;
    load.mean[0] = 23.456f;
    load.worst[0] = 61.6f;
    // 17.25 is exact in binary and so a true tie at one decimal; the report is expected to show
    // 17.2, not 17.3.
    load.mean[7] = 17.25f;
    load.worst[7] = 140.0f;
    load.mean[12] = -3.0f;                                     // never negative
    load.worst[12] = std::numeric_limits<float>::quiet_NaN();  // shown as 0
    load.overruns = 3;
    LoadBreakdown panel (load);

    const auto lines = juce::StringArray::fromLines (panel.reportText());
    EXPECT_EQ (lines[0], "Sorrelwick Amp DSP report  |  48.0 kHz  |  block 256  |  Stereo");
    EXPECT_EQ (lines[1], "STAGE        MEAN    WORST");
    EXPECT_EQ (lines[2], "TOTAL       23.5%      62%");
    EXPECT_EQ (lines[5], "AMP         17.2%     140%");
    EXPECT_EQ (lines[8], "REVERB       0.0%       0%");
    EXPECT_EQ (lines[12], "OVERRUNS 3");

    juce::String copied;
    panel.toClipboard = [&] (const juce::String& text) { copied = text; };
    test::Mouse { panel }.down ({ 120.0f, (float) panel.getHeight() - 20.0f });
    EXPECT_EQ (copied, panel.reportText());
    EXPECT_EQ (panel.copiedTicks(), 24);

    // The copied notice counts down one per tick: 23 ticks take 24 to 1, and the next one ends it.
    for (int t = 0; t < 23; ++t)
        panel.tick();
    EXPECT_EQ (panel.copiedTicks(), 1);
    panel.tick();
    EXPECT_EQ (panel.copiedTicks(), 0);
}

TEST (LoadBreakdown, ResetClearsByTheButtonOnly)
{
    FakeLoad load;
    load.overruns = 2;
    load.worst[1] = 90.0f;
    load.history[10] = 300.0f;
    LoadBreakdown panel (load);

    test::Mouse { panel }.down ({ 50.0f, 20.0f });
    test::Mouse { panel }.down ({ 94.0f, (float) panel.getHeight() - 20.0f });   // between the buttons
    EXPECT_EQ (load.resets, 0);

    // The reset has to reach the records themselves, as the counts are read from the fake and not
    // from the panel.
    test::Mouse { panel }.down ({ 12.0f, (float) panel.getHeight() - 32.0f });
    EXPECT_EQ (load.resets, 1);
    EXPECT_EQ (load.overruns, 0);
    EXPECT_EQ (load.worst[1], 0.0f);
}

TEST (LoadBreakdown, HeadlessCopyToleratesTheMissingClipboard)
{
    FakeLoad load;
    LoadBreakdown panel (load);
    panel.copy();   // the default clipboard: nothing to own without a display
    EXPECT_EQ (panel.copiedTicks(), 24);
}

TEST (LoadBreakdown, PaintsFiguresOutOfRangeWithoutFault)
{
    FakeLoad load;
    for (size_t i = 0; i < load.history.size(); ++i)
        load.history[i] = i % 3 == 0 ? 0.01f : (i % 3 == 1 ? 400.0f : std::numeric_limits<float>::infinity());
    load.mean.fill (std::numeric_limits<float>::infinity());
    // With infinite means and negative worsts, each worst lies below its mean, an order real
    // figures would not have.
    load.worst.fill (-50.0f);
    load.newest = 9999;   // outside the ring
    load.overruns = 1;
    LoadBreakdown panel (load);
    EXPECT_NO_FATAL_FAILURE (test::paintedImage (panel, panel.getWidth(), panel.getHeight()));

    // A height of 30 is less than the 164 the panel needs before any row, so the space for rows
    // runs out while painting.
    panel.setSize (40, 30);   // smaller than its rows
    EXPECT_NO_FATAL_FAILURE (test::paintedImage (panel, panel.getWidth(), panel.getHeight()));
}
