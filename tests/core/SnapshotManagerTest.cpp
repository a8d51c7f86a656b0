/*
 * Drives a SnapshotManager over a small live tree and checks its undo steps, slots, events and
 * saved form. The manager has no clock here: each tick compares the live state with the last one,
 * and enough unchanged ticks turn an edit into a step. Workspace supplies the callbacks that copy
 * the live tree out and in, and records events. Gestures, batches and derived values change when,
 * or whether, a step is made, and the last tests write and read the whole workspace.
 */
#include "core/state/SnapshotManager.h"

#include <gtest/gtest.h>

namespace
{
using tamsvik::SnapshotManager;

/** A live "state" tree with one value, and a manager over it. */
struct Workspace
{
    // Declared before the manager, so the tree exists before the callbacks that use it are handed
    // over and is destroyed after them.
    juce::ValueTree live { "state" };
    std::vector<int> events;
    int changes = 0;
    // A ValueTree is a handle to shared data, so both callbacks copy; otherwise a later edit would
    // also change the states in the history. The numbers are four slots, 64 undo steps per slot
    // and twelve unchanged ticks until an edit counts as settled.
    SnapshotManager manager {
        [this] { return live.createCopy(); },
        [this] (const juce::ValueTree& tree) { live = tree.createCopy(); },
        { 4, 64, 12 }
    };

    // The first value is set before reset, which makes it the starting point rather than an edit.
    // The event callbacks come last, so events from the setup are not recorded.
    Workspace()
    {
        set (0.0);
        manager.reset();
        manager.onEvent = [this] (int e) { events.push_back (e); };
        manager.onChanged = [this] { ++changes; };
    }

    void set (double value) { live.setProperty ("gain", value, nullptr); }
    double value() const { return live["gain"]; }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            manager.tick();
    }

    /** One settled edit: an undo step. */
    void edit (double value)
    {
        // The first of the 13 ticks notices the new value and the other twelve are the rest that
        // settles it.
        set (value);
        ticks (13);
    }

    static juce::ValueTree stateWith (double value)
    {
        juce::ValueTree tree ("state");
        tree.setProperty ("gain", value, nullptr);
        return tree;
    }
};

TEST (SnapshotManager, ContinuousEditBecomesOneStepOnceSettled)
{
    Workspace w;

    // Two seconds of turning at 30 Hz, then rest.
    for (int i = 1; i <= 60; ++i)
    {
        // Each tick sees another value, so the count of unchanged ticks starts over and the whole
        // turn stays one pending edit.
        w.set (i / 60.0);
        w.manager.tick();
    }

    w.ticks (11);
    EXPECT_FALSE (w.manager.canUndo());
    w.ticks (1);
    ASSERT_TRUE (w.manager.canUndo());
    EXPECT_EQ (w.manager.getHistory (0).undo.size(), 1u);

    // Goes back to the value from before the turn, 0.0, not to the previous position of 59/60.
    w.manager.undo();
    EXPECT_EQ (w.value(), 0.0);
    EXPECT_EQ (w.events, std::vector<int> { SnapshotManager::undone });
}

TEST (SnapshotManager, UndoRedoRestoreExactlyAndNewEditClearsRedo)
{
    Workspace w;
    w.edit (0.3);
    w.edit (0.6);

    w.manager.undo();
    EXPECT_EQ (w.value(), 0.3);
    w.manager.redo();
    EXPECT_EQ (w.value(), 0.6);
    EXPECT_FALSE (w.manager.canRedo());

    w.manager.undo();
    EXPECT_TRUE (w.manager.canRedo());
    w.edit (0.9);
    EXPECT_FALSE (w.manager.canRedo());

    // An edit not yet settled is committed by undo, so it can be redone.
    w.set (0.95);
    w.manager.undo();
    EXPECT_EQ (w.value(), 0.9);
    w.manager.redo();
    EXPECT_EQ (w.value(), 0.95);
}

TEST (SnapshotManager, HistoryKeepsTheNewestSixtyFourSteps)
{
    Workspace w;

    for (int i = 1; i <= 65; ++i)
        w.edit (i);

    // 65 edits leave the states 0 to 64 behind them, one more than fits. State 0 is dropped, so
    // the oldest one kept is 1.
    EXPECT_EQ (w.manager.getHistory (0).undo.size(), 64u);
    EXPECT_EQ ((double) w.manager.getHistory (0).undo.front().state["gain"], 1.0);
}

TEST (SnapshotManager, SlotsKeepTheirOwnStateAndHistory)
{
    Workspace w;
    w.edit (0.4);

    w.manager.switchTo (2); // empty: the live state stays
    EXPECT_EQ (w.value(), 0.4);
    EXPECT_FALSE (w.manager.canUndo());
    EXPECT_TRUE (w.manager.getSlot (0).isValid());
    EXPECT_FALSE (w.manager.getSlot (2).isValid()); // the active slot is always empty

    // Belongs to slot 2 alone. Switching back stores 0.7 there and brings back 0.4 together with
    // slot 0's own undo step.
    w.edit (0.7);
    w.manager.switchTo (0);
    EXPECT_EQ (w.value(), 0.4);
    EXPECT_TRUE (w.manager.canUndo()); // slot 0's own history
    EXPECT_EQ ((double) w.manager.getSlot (2)["gain"], 0.7);

    // Neither the slot that is already active nor an index outside 0 to 3 does anything, so the
    // event list holds the two earlier switches and no more.
    w.manager.switchTo (0);
    w.manager.switchTo (7);
    EXPECT_EQ (w.manager.getActiveSlot(), 0);
    EXPECT_EQ (w.events, (std::vector<int> { SnapshotManager::slotSwitched, SnapshotManager::slotSwitched }));
}

TEST (SnapshotManager, BatchedChangeLeavesNoStepAndEmptiesRedo)
{
    Workspace w;
    w.edit (0.2);
    w.manager.undo();
    ASSERT_TRUE (w.manager.canRedo());

    {
        SnapshotManager::Batch batch (w.manager);
        w.set (0.5);
        w.ticks (20);
    }

    // Enough rest for a step if the change were still pending. None appears, so the end of the
    // batch has taken 0.5 into the committed state.
    w.ticks (20);
    EXPECT_FALSE (w.manager.canUndo());
    EXPECT_FALSE (w.manager.canRedo());
    EXPECT_EQ (w.value(), 0.5);
    EXPECT_EQ (w.manager.getBatchDepth(), 0);
}

// What the owner derives as a load settles (here a "label") never makes a step:
// with nothing pending it joins the committed state, otherwise the pending edit.
TEST (SnapshotManager, DerivedValuesJoinThePendingEditOrTheCommittedStateAndMakeNoStep)
{
    struct Case
    {
        const char* what;
        bool edit, gesture;
        int ticksBefore, ticksAfter;
        size_t steps;
    };

    // In the second case five ticks are one that notices the edit and four of rest; eight more
    // make twelve, so the step appears just in time. If the derived value restarted the count,
    // eight would not be enough. The third case has settled before the derived value arrives, and
    // in the last one the step waits for endGesture.
    for (const auto& c : { Case { "nothing pending", false, false, 0, 20, 0 },
                           Case { "an edit settling", true, false, 5, 8, 1 },
                           Case { "an edit that settled first", true, false, 13, 20, 1 },
                           Case { "a gesture", true, true, 3, 20, 1 } })
    {
        Workspace w;
        // Leaves one redo entry and a clean mark at value 0.0. A derived value alone must disturb
        // neither, while a real edit clears the redo entry and the mark.
        w.edit (0.1);
        w.manager.undo();
        w.manager.markClean();

        if (c.gesture)
            w.manager.beginGesture ("Turn");
        if (c.edit)
            w.set (0.3);

        w.ticks (c.ticksBefore);

        {
            const SnapshotManager::Derived derived (w.manager);
            w.live.setProperty ("label", "derived", nullptr);
        }

        // The rest counted before the derived value arrived still counts.
        w.ticks (c.ticksAfter);

        if (c.gesture)
            w.manager.endGesture();

        const auto& history = w.manager.getHistory (0);
        ASSERT_EQ (history.undo.size(), c.steps) << c.what;
        EXPECT_EQ (history.redo.size(), c.edit ? 0u : 1u) << c.what;
        EXPECT_EQ (w.manager.isClean(), ! c.edit) << c.what;

        if (c.steps > 0)
        {
            EXPECT_EQ (history.undo.back().label, c.gesture ? "Turn" : "") << c.what;
            // The state before the edit has no label yet, so undo removes the label along with the
            // edit.
            w.manager.undo();
            EXPECT_EQ (w.value(), 0.0) << c.what;
            EXPECT_FALSE (w.live.hasProperty ("label")) << c.what << ": the step took the derived value with it";
        }
    }
}

TEST (SnapshotManager, GestureMakesOneLabelledStep)
{
    Workspace w;
    w.manager.beginGesture ("Tap tempo");
    w.manager.beginGesture ("inner");

    for (int i = 1; i <= 5; ++i)
    {
        w.set (i);
        // Longer than the rest that would normally make a step, yet an open gesture holds it back.
        w.ticks (20);
    }

    // Closes the inner gesture. The step comes with the outermost end and carries the outermost
    // label.
    w.manager.endGesture();
    EXPECT_FALSE (w.manager.canUndo());
    w.manager.endGesture();
    ASSERT_EQ (w.manager.getHistory (0).undo.size(), 1u);
    EXPECT_EQ (w.manager.getHistory (0).undo.back().label, "Tap tempo");
}

TEST (SnapshotManager, StoringRecordsOnlyRealChanges)
{
    Workspace w;
    // Slot 0 is active and already holds 0.0, so there is neither an event nor a step.
    w.manager.storeAt (0, Workspace::stateWith (0.0), "Load same");
    EXPECT_TRUE (w.events.empty());
    EXPECT_FALSE (w.manager.canUndo());

    w.manager.loadAsCurrent (0, Workspace::stateWith (0.8), "Init");
    EXPECT_EQ (w.value(), 0.8);
    ASSERT_TRUE (w.manager.canUndo());
    EXPECT_EQ (w.manager.getHistory (0).undo.back().label, "Init");

    // Into another slot: the content it replaces becomes that slot's history.
    w.manager.storeAt (1, Workspace::stateWith (0.1), {});
    w.manager.storeAt (1, Workspace::stateWith (0.1), {});
    w.manager.storeAt (1, Workspace::stateWith (0.2), "copy");
    EXPECT_EQ ((double) w.manager.getSlot (1)["gain"], 0.2);
    // The first store found slot 1 empty and the second brought equal content, so neither left a
    // step. The third replaced 0.1 with 0.2, and 0.1 became the history.
    ASSERT_EQ (w.manager.getHistory (1).undo.size(), 1u);
    EXPECT_EQ ((double) w.manager.getHistory (1).undo.back().state["gain"], 0.1);
    EXPECT_EQ (w.events, (std::vector<int> (3, SnapshotManager::stored)));

    // An index outside the slots and an invalid tree are both ignored, so the count stays at
    // three.
    w.manager.storeAt (9, Workspace::stateWith (0.3), {});
    w.manager.storeAt (1, juce::ValueTree(), {});
    EXPECT_EQ (w.events.size(), 3u);
}

TEST (SnapshotManager, CallbacksCannotReenter)
{
    Workspace w;
    w.edit (0.5);
    // Runs while the manager is still inside undo. Both calls are refused, so slot 0 stays active,
    // and the busy state ends once the outer call returns.
    w.manager.onEvent = [&w] (int) { w.manager.switchTo (3); w.manager.undo(); };
    w.manager.undo();

    EXPECT_EQ (w.manager.getActiveSlot(), 0);
    EXPECT_TRUE (w.manager.canRedo());
    EXPECT_FALSE (w.manager.isBusy());
}

TEST (SnapshotManager, WritesAndReadsTheWorkspaceTree)
{
    Workspace w;
    w.manager.storeAt (1, Workspace::stateWith (0.1), {});
    w.manager.storeAt (3, Workspace::stateWith (0.3), {});
    w.manager.switchTo (1);

    const auto tree = w.manager.writeTree();
    // Slot 1 is active, so its state stands under "Live" and its entry in "Snaps" has no child.
    // Slot 0 was stored when the switch left it.
    EXPECT_EQ ((int) tree["schema"], 1);
    EXPECT_EQ ((int) tree["count"], 4);
    EXPECT_EQ ((int) tree["active"], 1);
    EXPECT_EQ ((double) tree.getChildWithName ("Live").getChild (0)["gain"], 0.1);
    const auto snaps = tree.getChildWithName ("Snaps");
    ASSERT_EQ (snaps.getNumChildren(), 4);
    EXPECT_EQ (snaps.getChild (0).getNumChildren(), 1); // the state left behind
    EXPECT_EQ (snaps.getChild (1).getNumChildren(), 0); // active
    EXPECT_EQ ((int) snaps.getChild (3)["i"], 3);

    Workspace other;
    other.manager.readTree (tree);
    EXPECT_EQ (other.manager.getActiveSlot(), 1);
    EXPECT_EQ (other.value(), 0.1);
    EXPECT_TRUE (other.manager.writeTree().isEquivalentTo (tree));
}

TEST (SnapshotManager, ReadingSkipsWhatDoesNotFit)
{
    auto snap = [] (int i, const juce::ValueTree& content)
    {
        juce::ValueTree s ("Snap");
        s.setProperty ("i", i, nullptr);

        if (content.isValid())
            s.appendChild (content, nullptr);

        return s;
    };

    juce::ValueTree tree ("Workspace"), snaps ("Snaps"), live ("Live");
    tree.setProperty ("count", 6, nullptr);
    tree.setProperty ("active", 7, nullptr); // outside the slots: slot 0
    live.appendChild (Workspace::stateWith (0.9), nullptr);
    tree.appendChild (live, nullptr);
    snaps.appendChild (snap (0, Workspace::stateWith (0.5)), nullptr); // the active slot stays empty
    snaps.appendChild (snap (1, Workspace::stateWith (0.1)), nullptr);
    snaps.appendChild (snap (1, Workspace::stateWith (0.11)), nullptr); // a later one wins
    snaps.appendChild (snap (2, juce::ValueTree ("bass")), nullptr); // not a parameter tree
    snaps.appendChild (snap (5, Workspace::stateWith (0.5)), nullptr); // beyond the slots
    tree.appendChild (snaps, nullptr);

    Workspace w;
    // Gives the manager an undo step, so the later check shows that reading a workspace empties
    // the history.
    w.edit (0.4);
    std::pair<int, int> mismatch;
    // The tree claims six slots and the manager has four. The callback reports both numbers, and
    // reading goes on with the entries that fit.
    w.manager.onCountMismatch = [&] (int saved, int own) { mismatch = { saved, own }; };

    EXPECT_TRUE (w.manager.readSavedWorkspace (tree));
    EXPECT_EQ (w.manager.getActiveSlot(), 0);
    EXPECT_EQ (w.value(), 0.9);
    EXPECT_FALSE (w.manager.getSlot (0).isValid());
    EXPECT_EQ ((double) w.manager.getSlot (1)["gain"], 0.11);
    EXPECT_FALSE (w.manager.getSlot (2).isValid());
    EXPECT_FALSE (w.manager.canUndo()); // histories start empty
    EXPECT_EQ (mismatch, std::make_pair (6, 4));
    EXPECT_EQ (w.events.back(), SnapshotManager::workspaceRead);
    EXPECT_TRUE (w.manager.isClean());

    // A live tree of another type is never handed to the consumer.
    juce::ValueTree foreign ("Workspace"), foreignLive ("Live");
    foreignLive.appendChild (juce::ValueTree ("bass"), nullptr);
    foreign.appendChild (foreignLive, nullptr);
    w.manager.readSavedWorkspace (foreign);
    EXPECT_TRUE (w.live.hasType ("state"));
    EXPECT_EQ (w.value(), 0.9);
}

TEST (SnapshotManager, BusyManagerRefusesToReadAWorkspace)
{
    Workspace w;
    bool refused = false;
    // Taken before the edit. The same tree is refused during the event and accepted afterwards, so
    // the refusal depends on the moment and not on the content.
    const auto saved = w.manager.writeTree();
    w.edit (0.5);
    w.manager.onEvent = [&] (int) { refused = ! w.manager.readSavedWorkspace (saved); };
    w.manager.undo();
    EXPECT_TRUE (refused);
    EXPECT_TRUE (w.manager.readSavedWorkspace (saved));
}
} // namespace
