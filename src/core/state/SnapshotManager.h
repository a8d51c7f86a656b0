#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace tamsvik
{
/** The user's workspace: a few snapshot slots of whole parameter states, the
    active slot (whose state is the live one), and for every slot an undo and
    a redo history.

    It never touches parameters itself: it reads the live state through the
    producer and replaces it through the consumer. Message thread only. While
    an operation runs the manager is busy, and every public operation called
    meanwhile (from a consumer or an observer) returns without effect. */
class SnapshotManager
{
public:
    using Producer = std::function<juce::ValueTree()>;
    using Consumer = std::function<void (const juce::ValueTree&)>;

    struct Limits
    {
        int slotCount = 4;
        /** Entries per undo or per redo list. */
        int historyLimit = 64;
        /** Timer ticks a changed state must stand still before it becomes an undo step. */
        int settleTicks = 12;
    };

    /** Event codes passed to onEvent. */
    enum Event : int { slotSwitched = 1, undone = 2, redone = 3, stored = 4, workspaceRead = 5 };

    struct HistoryEntry
    {
        juce::ValueTree state;
        juce::String label; // empty for automatic steps
    };

    struct SlotHistory
    {
        std::vector<HistoryEntry> undo, redo; // oldest first
        juce::ValueTree committed;            // the state at the last history point
        juce::ValueTree lastSeen;
        int stableTicks = 0;
    };

    /** A programmatic change: what happens while one is open becomes part of
        the committed state and leaves no undo step. */
    class Batch
    {
    public:
        explicit Batch (SnapshotManager& managerToUse);
        ~Batch();

    private:
        SnapshotManager& manager;
        bool opened;
        JUCE_DECLARE_NON_COPYABLE (Batch)
    };

    /** What the processor derives from the state it holds while a load settles
        (the device key, position labels, a restored device or measurement, a
        rendered cabinet): no edit of the user's. It commits nothing and makes no
        step of its own. With no edit pending it joins the committed state; a
        pending edit or open gesture takes it into its own step. The redo list,
        the generation and so the clean mark stay as they are. Opened while the
        manager is busy it does nothing: the running operation takes the state
        as it finds it. */
    class Derived
    {
    public:
        explicit Derived (SnapshotManager& managerToUse);
        ~Derived();

    private:
        SnapshotManager& manager;
        bool opened;
        JUCE_DECLARE_NON_COPYABLE (Derived)
    };

    std::function<void (int)> onEvent;
    std::function<void()> onChanged;
    std::function<void (int savedCount, int ownCount)> onCountMismatch;

    SnapshotManager (Producer producer, Consumer consumer);
    SnapshotManager (Producer producer, Consumer consumer, Limits limits);

    juce::ValueTree writeTree() const;
    void readTree (const juce::ValueTree& workspace);

    /** Puts a saved "Workspace" in place as a load does: slots and live state
        from the tree, every history emptied, observers told. Returns false,
        doing nothing, when the manager is busy; true otherwise, also when the
        tree is not a workspace with a live "state" (nothing is read then). */
    bool readSavedWorkspace (const juce::ValueTree& workspace);

    void reset();
    void captureLive();
    bool commitLive();
    void finishGesture();
    void beginGesture (const juce::String& label);
    void endGesture();
    void tick();
    void undo();
    void redo();
    void switchTo (int slot);
    void storeAt (int slot, const juce::ValueTree& state, const juce::String& label);
    void loadAsCurrent (int slot, const juce::ValueTree& state, const juce::String& label);

    bool isBusy() const noexcept { return busy; }
    int getSlotCount() const noexcept { return limits.slotCount; }
    int getActiveSlot() const noexcept { return active; }
    /** The state stored in a slot; invalid for an empty slot and the active one. */
    juce::ValueTree getSlot (int slot) const;
    const SlotHistory& getHistory (int slot) const { return histories[(size_t) slot]; }
    bool canUndo() const { return ! current().undo.empty(); }
    bool canRedo() const { return ! current().redo.empty(); }
    juce::uint64 getGeneration() const noexcept { return generation; }
    bool isClean() const noexcept { return cleanGeneration == generation; }
    /** Takes the present workspace as saved: no unsaved change is left. */
    void markClean() noexcept { cleanGeneration = generation; }
    int getGestureCount() const noexcept { return gestureCount; }
    int getBatchDepth() const noexcept { return batchDepth; }
    /** Whether a Derived scope is open: the values changing now are no edit of the user's. */
    bool isDeriving() const noexcept { return derivedDepth > 0; }

private:
    struct BusyScope;

    SlotHistory& current() { return histories[(size_t) active]; }
    const SlotHistory& current() const { return histories[(size_t) active]; }
    bool isSlot (int slot) const noexcept { return slot >= 0 && slot < limits.slotCount; }

    void pushHistory (SlotHistory& history, HistoryEntry entry);
    void trimHistory (std::vector<HistoryEntry>& list) const;
    void recordChange();
    void stepHistory (bool backwards);
    void captureLiveNow();
    bool commitLiveNow();
    void commitGestureNow();
    void finishGestureNow();
    void readTreeNow (const juce::ValueTree& workspace);
    void storeAtNow (int slot, const juce::ValueTree& state, const juce::String& label);
    void openBatch();
    void closeBatch();
    void openDerived();
    void closeDerived();

    Producer producer;
    Consumer consumer;
    Limits limits;
    std::vector<juce::ValueTree> slots;
    int active = 0;
    std::vector<SlotHistory> histories;
    int gestureCount = 0;
    int batchDepth = 0;
    juce::String gestureLabel;
    juce::ValueTree batchStartLive, batchStartWorkspace;
    int derivedDepth = 0;
    juce::ValueTree derivedStartLive;
    bool busy = false;
    juce::uint64 generation = 0, cleanGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (SnapshotManager)
};
} // namespace tamsvik
