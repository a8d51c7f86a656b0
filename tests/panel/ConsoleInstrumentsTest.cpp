// The Console's learn glass and load panel on the real processor: the gate
// learner fed by a test's level and ticked by hand, the load caption's sheet.
#include "CabinetFixture.h"
#include "MenuFixture.h"
#include "TestFace.h"

#include "core/ParameterIds.h"
#include "face/GateLearner.h"
#include "face/LearnGlass.h"
#include "face/LoadBreakdown.h"
#include "face/WidgetEvents.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using face::Console;

/** A Console whose gate learner hears a level the test sets and counts time in the test's ticks. */
struct GateLearning : ::testing::Test
{
    GateLearning()
    {
        console().useServices (presenter, choosers, trash, dialogs);
        // From here the learner reads the test's own level, so its input is exactly what tick
        // stores.
        learner().listenTo (level);
        gateOn().setValueNotifyingHost (0.0f);
        threshold().setValueNotifyingHost (threshold().convertTo0to1 (-50.0f));

        auto& snapshots = rig.processor->getSnapshots();
        // The set-up edits above are committed before the count is taken; otherwise they could be
        // mistaken for a step written by the learner.
        snapshots.commitLive();
        historyBefore = snapshots.getHistory (snapshots.getActiveSlot()).undo.size();

        // What the face hears: whether the learner runs, at each change.
        levels().onLearningChange = [this] { heard.push_back (levels().isLearningGate()); };
    }

    // The destructor body runs before the members are destroyed, so calls and timers still pending
    // get their turn while the rig and the fakes exist.
    ~GateLearning() override { juce::MessageManager::getInstance()->runDispatchLoopUntil (400); }

    Console& console() { return *rig.console; }
    face::LevelsSection& levels() { return *console().findSection<face::LevelsSection>(); }
    GateLearner& learner() { return *levels().getGateLearner(); }
    face::LearnGlass& glass() { return *levels().getLearnGlass(); }
    juce::RangedAudioParameter& gateOn() { return rig.parameter (ids::gateOn); }
    juce::RangedAudioParameter& threshold() { return rig.parameter (ids::gateThreshold); }
    float thresholdDb() { return threshold().convertFrom0to1 (threshold().getValue()); }
    // The count is unsigned and belongs to the active slot, so it is meaningful only while the
    // test stays on that slot and does not undo past the starting point.
    size_t historySteps()
    {
        auto& snapshots = rig.processor->getSnapshots();
        return snapshots.getHistory (snapshots.getActiveSlot()).undo.size() - historyBefore;
    }

    /** Ticks the learner with the level at `db`, as its 30 Hz timer would. */
    void tick (int count, float db)
    {
        for (int i = 0; i < count; ++i)
        {
            level.store (db);
            learner().tick();
        }
    }

    /** The gate menu's line after its header: "Learn", or "Learn *" when ticked. */
    juce::String learnLine()
    {
        // Opening the menu is the only way to get a fresh description, as the presenter keeps the
        // menu as it was when shown. Index 0 is the header.
        console().showGateMenu();
        return test::describe (presenter.last().menu)[1];
    }

    test::ConsoleRig rig;
    test::RecordingPresenter presenter;
    test::FakeChoosers choosers;
    test::FakeTrash trash;
    test::RecordingDialogs dialogs;
    std::atomic<float> level { -120.0f };
    std::vector<bool> heard;
    size_t historyBefore = 0;
};

TEST_F (GateLearning, ARunShowsTheGlassAndWritesTheLearnedGateAsOneUndoStep)
{
    // The glass() helper dereferences this pointer, so the test must stop here if it is null.
    ASSERT_NE (levels().getLearnGlass(), nullptr);
    EXPECT_EQ (glass().getParentComponent(), &console().getCanvas());
    EXPECT_EQ (glass().getBounds(), test::testPlaces().learnGlassRect.toNearestInt());
    EXPECT_FALSE (glass().isShown());
    EXPECT_FALSE (glass().isVisible()) << "the glass waits off the face";
    EXPECT_EQ (learnLine(), "Learn");

    console().findSection<face::LevelsSection>()->learnGate();
    EXPECT_TRUE (levels().isLearningGate());
    EXPECT_TRUE (glass().isShown());
    EXPECT_TRUE (glass().isVisible());
    EXPECT_EQ (learnLine(), "Learn *");
    EXPECT_EQ (heard, std::vector<bool> { true });

    // Half a second of settling (a loud start is ignored), then the noise, then the tail.
    tick (15, -20.0f);
    // At 30 ticks a second this is two seconds of noise at -70 dB, and the learned threshold comes
    // out 6 dB above it, at -64. If the -20 dB start or the -30 dB tail counted, the result would
    // be far higher.
    tick (60, -70.0f);
    tick (14, -30.0f);
    EXPECT_TRUE (levels().isLearningGate());
    EXPECT_EQ (historySteps(), 0u) << "nothing is written before the run ends";

    // This is tick 15 + 60 + 14 + 1 = 90, the end of a three-second run; one tick earlier the
    // learner was still running with nothing written.
    tick (1, -120.0f);
    EXPECT_FALSE (levels().isLearningGate());
    EXPECT_EQ (learnLine(), "Learn");
    // The extra parentheses are needed because braces do not shield a comma from the macro's
    // argument list.
    EXPECT_EQ (heard, (std::vector<bool> { true, false }));
    EXPECT_EQ (glass().getMessage(), "-64 dB");
    // The threshold passes through the 0 to 1 range and back, so it is compared with a small
    // tolerance.
    EXPECT_NEAR (thresholdDb(), -64.0f, 0.05f);
    EXPECT_GT (gateOn().getValue(), 0.5f);
    EXPECT_EQ (historySteps(), 1u);

    // One undo takes back both the switch and the threshold.
    EXPECT_TRUE (test::pressKey (console(), juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_LT (gateOn().getValue(), 0.5f);
    EXPECT_NEAR (thresholdDb(), -50.0f, 0.05f);
}

TEST_F (GateLearning, EveryWayOfStoppingLeavesTheGateAsItWas)
{
    struct Case
    {
        const char* how;
        std::function<void (GateLearning&)> stop;
        const char* message;
    };

    const std::vector<Case> cases {
        { "the menu's Learn again",
          [] (GateLearning& t)
          {
              // The menu is opened again during the run so that the item triggered belongs to the
              // learner's present state.
              t.console().showGateMenu();
              EXPECT_TRUE (face::triggerMenuItem (t.presenter.last().menu, "Learn"));
          },
          "CANCELLED" },
        { "a click on the glass", [] (GateLearning& t) { test::Mouse { t.glass() }.down ({ 10.0f, 10.0f }); }, "CANCELLED" },
        { "silence to the end", [] (GateLearning& t) { t.tick (90, -100.0f); }, "NOTHING HEARD" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // All cases share one fixture, so the record is emptied for each run; the history count
        // needs no reset because none of them writes a step.
        heard.clear();
        console().findSection<face::LevelsSection>()->learnGate();
        tick (10, -40.0f); // still settling: no peak yet
        // Ten ticks have passed out of the fifteen that are ignored, so the -40 dB level leaves no
        // peak. In the silence case the run ends after 80 of its 90 ticks, and the last ten find
        // the learner already stopped.
        c.stop (*this);

        EXPECT_FALSE (levels().isLearningGate());
        EXPECT_EQ (glass().getMessage(), c.message);
        EXPECT_LT (gateOn().getValue(), 0.5f);
        EXPECT_NEAR (thresholdDb(), -50.0f, 0.05f);
        EXPECT_EQ (historySteps(), 0u);
        EXPECT_EQ (heard, (std::vector<bool> { true, false })) << "one start and one end per run";
    }

    // After a result the next click on the glass closes it; hidden, it lets clicks through.
    EXPECT_TRUE (glass().hitTest (5, 5));
    test::Mouse { glass() }.down ({ 10.0f, 10.0f });
    EXPECT_FALSE (glass().isShown());
    EXPECT_FALSE (glass().isVisible());
    EXPECT_FALSE (glass().hitTest (5, 5));
}

TEST_F (GateLearning, TheUsersOwnEditDuringARunWinsAndTheGatesDoubleClickStartsOne)
{
    test::Mouse { levels().getGateLegend() }.doubleClick ({ 4.0f, 4.0f });
    ASSERT_TRUE (levels().isLearningGate());
    tick (30, -60.0f);

    threshold().setValueNotifyingHost (threshold().convertTo0to1 (-45.0f));
    // This is only tick 31 of 90, so the run stops because of the edit and not because its time is
    // up. One tick is enough for the learner to notice it.
    tick (1, -60.0f);
    EXPECT_FALSE (levels().isLearningGate());
    EXPECT_EQ (glass().getMessage(), "CANCELLED");
    // A finished run at -60 dB would have written about -54 dB, so -45 shows that the learner did
    // not write over the edit.
    EXPECT_NEAR (thresholdDb(), -45.0f, 0.05f) << "the user's value stays";
}

//==============================================================================
TEST (ConsoleLoadPanel, TheLoadCaptionOpensThePanelAsASheetAndAClickBesideItClosesIt)
{
    test::ConsoleRig rig;
    auto& console = *rig.console;
    // At the canvas size the scale is 1 and there is no letterbox, so the face is laid out at its
    // design size.
    console.setSize (face::CanvasSize::width, face::CanvasSize::height);

    auto& caption = console.findSection<face::StatusSection>()->getLoadLegend();
    test::Mouse mouse { caption };
    mouse.down ({ 3.0f, 3.0f });
    // The press and the release are both sent at the same point, making a complete click on the
    // caption.
    caption.mouseUp (mouse.at ({ 3.0f, 3.0f }));

    auto* sheet = test::sheetOf (console);
    ASSERT_NE (sheet, nullptr);
    auto* panel = dynamic_cast<LoadBreakdown*> (&sheet->getContent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 360);
    // The height is a fixed 164 plus one row for each slot, so it follows the number of slots
    // listed.
    EXPECT_EQ (panel->getHeight(), 164 + LoadBreakdown::rowHeight * (int) panel->slots().size());
    EXPECT_TRUE (sheet->panelBounds().contains (panel->getBounds()));

    const auto face = face::Look {}.textColour;
    EXPECT_EQ (panel->activeInk, face.withAlpha (0.85f));
    EXPECT_EQ (panel->bypassedInk, face.withAlpha (0.45f));

    // The sheet covers the face; a click where the caption sits closes it again.
    const auto captionCentre = console.getLocalPoint (&caption, caption.getLocalBounds().getCentre());
    // Only a click outside the panel closes the sheet, so the test first makes sure that the
    // caption is not behind the panel.
    ASSERT_FALSE (sheet->panelBounds().contains (captionCentre));
    test::Mouse { *sheet }.down (captionCentre.toFloat());
    // The close is posted, so the sheet goes only once the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (test::sheetOf (console), nullptr);

    // Anything still pending runs here, before the rig is destroyed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

} // namespace
