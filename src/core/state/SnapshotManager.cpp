/*
 * Keeps undo and redo by comparing whole parameter trees: the producer gives the live state, and a
 * difference from the active slot's committed tree becomes a history entry. Public operations set
 * the busy flag and then call the "Now" methods, which don't test it and so can call one another.
 * Edits reach the history by standing still over several ticks, by ending a gesture, or at once
 * when another operation needs a settled starting point. The active slot's entry in slots stays
 * empty, since its state is the live one. Observers run while busy is set, so an operation they
 * call back does nothing.
 */
#include "core/state/SnapshotManager.h"

#include "core/state/StateIds.h"

namespace tamsvik
{
/** Marks the manager busy for one operation, also when a callback throws. */
struct SnapshotManager::BusyScope
{
    // The destructor clears the flag rather than restoring it, so open this scope where busy is
    // known to be false.
    explicit BusyScope (SnapshotManager& m) : manager (m) { manager.busy = true; }
    ~BusyScope() { manager.busy = false; }
    SnapshotManager& manager;
};

namespace
{
// An invalid holder has no children, so a missing "live" or "snaps" entry gives false here without
// a test of its own.
bool holdsLiveState (const juce::ValueTree& holder)
{
    return holder.getNumChildren() > 0 && holder.getChild (0).hasType (stateIds::state);
}
} // namespace

SnapshotManager::SnapshotManager (Producer producerToUse, Consumer consumerToUse)
    : SnapshotManager (std::move (producerToUse), std::move (consumerToUse), Limits())
{
}

SnapshotManager::SnapshotManager (Producer producerToUse, Consumer consumerToUse, Limits limitsToUse)
    : producer (std::move (producerToUse)), consumer (std::move (consumerToUse)), limits (limitsToUse)
{
    // At least one slot must exist because current() indexes histories with active, which starts
    // at 0.
    limits.slotCount = std::max (1, limits.slotCount);
    limits.historyLimit = std::max (1, limits.historyLimit);
    limits.settleTicks = std::max (1, limits.settleTicks);
    slots.resize ((size_t) limits.slotCount);
    histories.resize ((size_t) limits.slotCount);
    // The producer already runs during construction. If it gives an invalid tree, the first tick()
    // that gets a valid one sets the starting point.
    captureLiveNow();
}

juce::ValueTree SnapshotManager::getSlot (int slot) const
{
    return isSlot (slot) ? slots[(size_t) slot] : juce::ValueTree();
}

//==============================================================================
void SnapshotManager::trimHistory (std::vector<HistoryEntry>& list) const
{
    if (list.size() > (size_t) limits.historyLimit)
        list.erase (list.begin(), list.end() - limits.historyLimit);
}

// A new step makes the redo entries unreachable, as they followed from a state that has now been
// left.
void SnapshotManager::pushHistory (SlotHistory& history, HistoryEntry entry)
{
    history.undo.push_back (std::move (entry));
    trimHistory (history.undo);
    history.redo.clear();
}

void SnapshotManager::recordChange()
{
    ++generation;

    if (onChanged)
        onChanged();
}

// Makes the live state the new reference without an undo step. ValueTree is a shared handle, so
// the producer must return a detached copy; a tree that went on changing would compare equal to
// itself.
void SnapshotManager::captureLiveNow()
{
    auto& h = current();
    h.committed = h.lastSeen = producer();
    h.stableTicks = 0;
}

// Turns a pending edit into a step without waiting for it to settle. The entry holds the old
// committed state, the one undo goes back to. Inside a batch it does nothing.
bool SnapshotManager::commitLiveNow()
{
    auto& h = current();

    if (batchDepth > 0 || ! h.committed.isValid())
        return false;

    auto live = producer();

    if (live.isEquivalentTo (h.committed))
        return false;

    pushHistory (h, { h.committed, {} });
    h.committed = h.lastSeen = live;
    h.stableTicks = 0;
    recordChange();
    return true;
}

void SnapshotManager::commitGestureNow()
{
    auto& h = current();

    if (batchDepth == 0)
    {
        auto live = producer();

        if (! live.isEquivalentTo (h.committed))
        {
            pushHistory (h, { h.committed, gestureLabel });
            h.committed = h.lastSeen = live;
            h.stableTicks = 0;
            recordChange();
        }
    }

    gestureLabel.clear();
}

// Ends a gesture at any nesting depth. The endGesture() calls still to come then find a count of 0
// and return.
void SnapshotManager::finishGestureNow()
{
    if (gestureCount != 0)
    {
        gestureCount = 0;
        commitGestureNow();
    }

    gestureLabel.clear();
}

//==============================================================================
void SnapshotManager::captureLive()
{
    if (! busy)
        captureLiveNow();
}

bool SnapshotManager::commitLive()
{
    if (busy)
        return false;

    const BusyScope scope (*this);
    return commitLiveNow();
}

void SnapshotManager::finishGesture()
{
    if (busy)
        return;

    const BusyScope scope (*this);
    finishGestureNow();
}

void SnapshotManager::beginGesture (const juce::String& label)
{
    if (busy)
        return;

    const BusyScope scope (*this);

    // Nested gestures share the outermost one's label and step. An edit still settling is
    // committed first, so that it gets its own step; the capture then sets the starting point also
    // where the commit made none.
    if (gestureCount++ == 0)
    {
        commitLiveNow();
        captureLiveNow();
        gestureLabel = label;
    }
}

void SnapshotManager::endGesture()
{
    if (busy || gestureCount <= 0)
        return;

    const BusyScope scope (*this);

    if (--gestureCount == 0)
        commitGestureNow();
}

void SnapshotManager::tick()
{
    if (busy)
        return;

    const BusyScope scope (*this);
    auto live = producer();
    auto& h = current();

    if (! h.committed.isValid())
    {
        h.committed = h.lastSeen = live;
        h.stableTicks = 0;
    }
    else if (batchDepth == 0 && gestureCount > 0)
    {
        // The committed state stays at the gesture's start, so the whole movement becomes one step
        // when it ends.
        h.lastSeen = live;
    }
    else if (batchDepth == 0)
    {
        if (! live.isEquivalentTo (h.lastSeen))
        {
            h.lastSeen = live;
            // Each new difference restarts the wait. With settleTicks at 12, a change first seen
            // on tick 1 and then unchanged counts 1 on tick 2 and reaches 12 on tick 13, where the
            // step is pushed.
            h.stableTicks = 0;
        }
        else if (! live.isEquivalentTo (h.committed) && ++h.stableTicks >= limits.settleTicks)
        {
            pushHistory (h, { h.committed, {} });
            h.committed = live;
            h.stableTicks = 0;
            recordChange();
        }
    }
    else if (gestureCount == 0)
    {
        // An open batch takes in whatever changed, so none of it looks like a pending edit
        // afterwards.
        h.committed = h.lastSeen = live;
        h.stableTicks = 0;
    }
}

void SnapshotManager::undo()
{
    stepHistory (true);
}

void SnapshotManager::redo()
{
    stepHistory (false);
}

// Pending edits are committed before the lists are looked at: undo then reverts that edit first,
// and redo finds its list emptied by it.
void SnapshotManager::stepHistory (bool backwards)
{
    if (busy)
        return;

    const BusyScope scope (*this);
    finishGestureNow();
    commitLiveNow();

    auto& h = current();
    auto& from = backwards ? h.undo : h.redo;
    auto& to = backwards ? h.redo : h.undo;

    if (from.empty())
        return;

    // The label travels with the step between the lists. With states A, B, C and C live, undo
    // holds A and B; one undo moves C to redo under B's label and makes B live.
    auto entry = std::move (from.back());
    from.pop_back();
    // The other list is trimmed by dropping its oldest entries, not cleared.
    to.push_back ({ producer(), entry.label });
    trimHistory (to);
    consumer (entry.state);
    // Reads the state back instead of keeping entry.state, so that a consumer that adjusts values
    // doesn't cause a new step on the next tick.
    captureLiveNow();
    ++generation;

    if (onEvent)
        onEvent (backwards ? undone : redone);

    if (onChanged)
        onChanged();
}

void SnapshotManager::switchTo (int slot)
{
    if (busy || ! isSlot (slot) || slot == active)
        return;

    const BusyScope scope (*this);
    // Both calls work on the active slot's history, so they must come before active changes.
    finishGestureNow();
    commitLiveNow();
    slots[(size_t) active] = producer();
    active = slot;

    // A slot switched to while empty keeps the current live state.
    if (auto target = std::exchange (slots[(size_t) slot], {}); target.isValid())
        consumer (target);

    captureLiveNow();
    ++generation;

    if (onEvent)
        onEvent (slotSwitched);

    if (onChanged)
        onChanged();
}

void SnapshotManager::storeAtNow (int slot, const juce::ValueTree& state, const juce::String& label)
{
    if (! isSlot (slot) || ! state.isValid())
        return;

    commitLiveNow();

    if (slot == active)
    {
        // The states around the consumer call are compared, not the tree passed in, so a store
        // with no effect on the live state leaves no step.
        auto before = producer();
        consumer (state);
        auto after = producer();

        if (after.isEquivalentTo (before))
            return;

        auto& h = current();
        h.committed = h.lastSeen = after;
        h.stableTicks = 0;

        if (batchDepth > 0)
            return;

        pushHistory (h, { before, label });
    }
    else
    {
        auto& held = slots[(size_t) slot];

        if (held.isValid() && held.isEquivalentTo (state))
            return;

        if (batchDepth > 0)
        {
            // No step is kept inside a batch, but the redo entries no longer follow from the new
            // state. closeBatch() clears redo for the active slot alone, so it is done here; the
            // change is announced when the batch closes.
            histories[(size_t) slot].redo.clear();
            held = state.createCopy();
            return;
        }

        // Filling an empty slot gives no undo step, as there is no earlier state to return to.
        if (held.isValid())
            pushHistory (histories[(size_t) slot], { held, label });

        held = state.createCopy();
    }

    ++generation;

    if (onEvent)
        onEvent (stored);

    if (onChanged)
        onChanged();
}

void SnapshotManager::storeAt (int slot, const juce::ValueTree& state, const juce::String& label)
{
    if (busy)
        return;

    const BusyScope scope (*this);
    storeAtNow (slot, state, label);
}

// Differs from storeAt() in ending an open gesture first. The active slot stays the same,
// whichever slot is given.
void SnapshotManager::loadAsCurrent (int slot, const juce::ValueTree& state, const juce::String& label)
{
    if (busy)
        return;

    const BusyScope scope (*this);
    finishGestureNow();
    storeAtNow (slot, state, label);
}

// The live parameters are left alone and become slot 0's starting point. A Batch still open finds
// a depth of 0 when it closes and does nothing.
void SnapshotManager::reset()
{
    if (busy)
        return;

    const BusyScope scope (*this);
    gestureCount = 0;
    batchDepth = 0;
    gestureLabel.clear();
    active = 0;
    std::fill (slots.begin(), slots.end(), juce::ValueTree());
    std::fill (histories.begin(), histories.end(), SlotHistory());
    captureLiveNow();
    recordChange();
}

//==============================================================================
SnapshotManager::Batch::Batch (SnapshotManager& managerToUse)
    : manager (managerToUse), opened (! managerToUse.busy)
{
    if (opened)
        manager.openBatch();
}

SnapshotManager::Batch::~Batch()
{
    // A batch that opened always closes, so that the depth cannot stay raised.
    if (opened)
        manager.closeBatch();
}

void SnapshotManager::openBatch()
{
    const BusyScope scope (*this);

    if (batchDepth == 0)
    {
        // A commit during a gesture would split its movement into an unlabelled step and a
        // labelled one.
        if (gestureCount == 0)
            commitLiveNow();

        batchStartLive = producer();
        batchStartWorkspace = writeTree();
    }

    ++batchDepth;
}

void SnapshotManager::closeBatch()
{
    if (batchDepth <= 0)
        return;

    // Restores the earlier value, because a batch can close while another operation is running and
    // must not clear that one's flag.
    const juce::ScopedValueSetter<bool> scope (busy, true, busy);

    if (--batchDepth > 0)
        return;

    if (! producer().isEquivalentTo (batchStartLive))
        current().redo.clear();

    // However many changes the batch made, observers hear of them once, and not at all if the
    // workspace ended as it began.
    if (! writeTree().isEquivalentTo (batchStartWorkspace))
        recordChange();

    // With a gesture still open the committed state is left at its old value, so the gesture's
    // step includes the batch's changes.
    if (gestureCount == 0)
        captureLiveNow();

    batchStartLive = {};
    batchStartWorkspace = {};
}

//==============================================================================
SnapshotManager::Derived::Derived (SnapshotManager& managerToUse)
    : manager (managerToUse), opened (! managerToUse.busy)
{
    if (opened)
        manager.openDerived();
}

SnapshotManager::Derived::~Derived()
{
    if (opened)
        manager.closeDerived();
}

void SnapshotManager::openDerived()
{
    if (derivedDepth++ == 0)
    {
        const BusyScope scope (*this);
        derivedStartLive = producer();
    }
}

void SnapshotManager::closeDerived()
{
    if (derivedDepth <= 0 || --derivedDepth > 0)
        return;

    const juce::ScopedValueSetter<bool> scope (busy, true, busy);
    const auto before = std::exchange (derivedStartLive, {});
    auto& h = current();

    // An open batch absorbs the writes when it closes; an open gesture's step
    // takes them; before the first tick there is nothing to keep them from.
    if (batchDepth > 0 || gestureCount > 0 || ! h.committed.isValid() || ! before.isValid())
        return;

    auto after = producer();

    if (after.isEquivalentTo (before))
        return;

    if (before.isEquivalentTo (h.committed))
    {
        // Nothing of the user's is pending: the derived values are part of what
        // the history stands on.
        h.committed = h.lastSeen = after;
        h.stableTicks = 0;
    }
    else if (before.isEquivalentTo (h.lastSeen))
    {
        // An edit is settling: it goes on settling with the derived values in it.
        h.lastSeen = after;
    }
}

//==============================================================================
juce::ValueTree SnapshotManager::writeTree() const
{
    // The tree also serves openBatch() and closeBatch() as a picture of the workspace to compare.
    juce::ValueTree workspace (stateIds::workspace);
    workspace.setProperty (stateIds::schema, stateIds::currentSchema, nullptr);
    workspace.setProperty (stateIds::count, limits.slotCount, nullptr);
    workspace.setProperty (stateIds::active, juce::jlimit (0, limits.slotCount - 1, active), nullptr);

    juce::ValueTree live (stateIds::live);
    live.appendChild (producer(), nullptr);
    workspace.appendChild (live, nullptr);

    juce::ValueTree snaps (stateIds::snaps);

    for (int i = 0; i < limits.slotCount; ++i)
    {
        juce::ValueTree snap (stateIds::snap);
        snap.setProperty (stateIds::index, i, nullptr);

        // The active slot is written as an empty snap, its state being under "live". The others
        // are copied because a ValueTree can have one parent at a time.
        if (i != active && slots[(size_t) i].isValid())
            snap.appendChild (slots[(size_t) i].createCopy(), nullptr);

        snaps.appendChild (snap, nullptr);
    }

    workspace.appendChild (snaps, nullptr);
    return workspace;
}

void SnapshotManager::readTreeNow (const juce::ValueTree& workspace)
{
    active = workspace.getProperty (stateIds::active, 0);

    // A saved index of 6 with 4 slots falls back to 0. The live state then belongs to slot 0, and
    // a snapshot saved for slot 0 is skipped below.
    if (! isSlot (active))
        active = 0;

    std::fill (slots.begin(), slots.end(), juce::ValueTree());

    for (const auto& snap : workspace.getChildWithName (stateIds::snaps))
    {
        const int i = snap.getProperty (stateIds::index, -1);

        // A later snapshot with the same index overwrites an earlier one.
        if (isSlot (i) && i != active && holdsLiveState (snap))
            slots[(size_t) i] = snap.getChild (0).createCopy();
    }

    slots[(size_t) active] = {};

    if (const auto live = workspace.getChildWithName (stateIds::live); holdsLiveState (live))
        consumer (live.getChild (0).createCopy());
}

// Unlike readSavedWorkspace(), this leaves histories, generation and open gestures as they are and
// calls no observer.
void SnapshotManager::readTree (const juce::ValueTree& workspace)
{
    if (busy || ! workspace.hasType (stateIds::workspace))
        return;

    const BusyScope scope (*this);
    readTreeNow (workspace);
}

bool SnapshotManager::readSavedWorkspace (const juce::ValueTree& workspace)
{
    if (busy)
        return false;

    if (! workspace.hasType (stateIds::workspace) || ! holdsLiveState (workspace.getChildWithName (stateIds::live)))
        return true;

    const BusyScope scope (*this);
    gestureCount = 0;
    batchDepth = 0;
    gestureLabel.clear();

    const auto snaps = workspace.getChildWithName (stateIds::snaps);
    // Without a count the number of snaps stands in, and without those the own count, which
    // reports no mismatch. A workspace of 8 read into 4 slots loses indices 4 to 7 and reports (8,
    // 4).
    const int savedCount = workspace.hasProperty (stateIds::count) ? (int) workspace[stateIds::count]
                         : snaps.isValid()                         ? snaps.getNumChildren()
                                                                   : limits.slotCount;
    readTreeNow (workspace);
    // Histories are emptied before the capture, which writes the new committed state into the
    // active one.
    std::fill (histories.begin(), histories.end(), SlotHistory());
    captureLiveNow();

    if (onEvent)
        onEvent (workspaceRead);

    if (onChanged)
        onChanged();

    if (savedCount != limits.slotCount && onCountMismatch)
        onCountMismatch (savedCount, limits.slotCount);

    cleanGeneration = generation;
    return true;
}
} // namespace tamsvik
