#pragma once

#include "cabinet/EmbeddedIrStore.h"
#include "core/state/SnapshotManager.h"
#include "core/state/StateBytes.h"

#include <atomic>
#include <memory>

namespace tamsvik
{
/** What the saved state needs from the processor that owns it. */
class StateOwner
{
public:
    virtual ~StateOwner() = default;

    /** Any thread; constant for the owner's life. */
    virtual bool isBassProduct() const = 0;
    virtual juce::String getProductName() const = 0;

    /** The input router's mode: 0 left, 1 right, 2 both. Read on the message
        thread; set from whatever thread loads a state. */
    virtual int getInputMode() const = 0;
    virtual void setInputMode (int mode) = 0;

    /** Any thread, while setStateInformation runs: gives each host parameter the
        value a loaded live parameter tree holds, so that a host reading its
        parameters right after the load reads the loaded ones. */
    virtual void takeParameterValues (const juce::ValueTree& live) = 0;

    // Message thread only from here on.
    /** Brings derived values into the tree before a host save (models, labels). */
    virtual void prepareStateWrite() = 0;
    /** Migrations of older trees and the product's own restore work, run on
        an accepted tree before it is put in place. */
    virtual void migrateLoadedTree (juce::ValueTree& tree) = 0;
    /** Makes a bare "state" tree the live parameter state. */
    virtual void replaceLiveState (const juce::ValueTree& tree) = 0;
    /** Brings derived values in line with a new live state. */
    virtual void syncFromState() = 0;
    /** One poll of the saved device key and measurement labels. */
    virtual void pollDeviceRestore() = 0;
};

/** The processor's saved state: the cached bytes that every host save
    returns, the building of fresh bytes from the workspace, and the loading
    of bytes from any thread, applied on the message thread.

    The cache is guarded by its own lock, held only to copy or replace the
    bytes. While an accepted state waits to be applied the cache holds the
    bytes given and is not rebuilt, so a host that saves right after a load
    gets back exactly what it gave. */
class PluginState
{
public:
    struct Limits
    {
        StateBytes::Limits bytes;
        /** "IR" children a state may carry; a workspace names at most one per slot. */
        int maxEmbeddedIrs = 64;
        /** Timer calls between two rebuilds that were not forced. */
        int rebuildTicks = 10;
    };

    PluginState (StateOwner& owner, SnapshotManager& snapshots, EmbeddedIrStore& irStore);
    PluginState (StateOwner& owner, SnapshotManager& snapshots, EmbeddedIrStore& irStore, Limits limits);
    ~PluginState();

    /** Host save, any thread. On the message thread with no load pending it
        first brings the cache up to date. */
    void getStateInformation (juce::MemoryBlock& dest);

    /** Host load, any thread. Unreadable, foreign or mismatched data changes
        nothing and gives false. Off the message thread the parameters take their
        loaded values before it returns; the rest follows on the message thread. */
    bool setStateInformation (const void* data, int size);

    /** Fresh bytes from the workspace, the embedded impulse responses it
        names, the product tags and the input mode. Message thread. */
    juce::MemoryBlock writeState();

    /** Rebuilds the cache when something changed and enough calls have passed
        since the last rebuild, or at once when forced; never while a load is
        pending. Message thread (the processor's timer, loads, saves). */
    void refreshStateCache (bool forced);

    /** Marks the live state changed; any thread. */
    void markChanged() noexcept { changed.store (true); }

    bool wasStateReceived() const noexcept { return stateReceived.load(); }
    bool isLoadPending() const noexcept { return loadsPending->load() > 0; }

    /** A copy of the cached bytes (what getStateInformation returns off the message thread). */
    juce::MemoryBlock copyCache() const;

    /** Whether a tree read from state bytes is one this product takes. */
    bool accepts (const juce::ValueTree& tree) const;

    /** The distinct "cab_ir_user" keys of the parameter trees inside tree, depth
        first (a "state" tree is not searched further). */
    static juce::StringArray namedIrKeys (const juce::ValueTree& tree);

    /** Adds the embedded impulse responses that tree names to the store and
        removes every "EmbeddedIRs" child from it. */
    void restoreEmbeddedIrs (juce::ValueTree& tree);
    void tagWithProduct (juce::ValueTree& tree) const;
    static void stripProductTags (juce::ValueTree& tree);

    static juce::String inputModeName (int mode);

private:
    class LoadTicket;
    using Ticket = std::shared_ptr<LoadTicket>;

    void applyOrPost (juce::ValueTree tree, Ticket ticket);
    void post (juce::ValueTree tree, Ticket ticket);
    /** Puts an accepted tree in place; false when the workspace was busy and nothing was read. */
    bool apply (juce::ValueTree& tree);
    void replaceCache (juce::MemoryBlock bytes);

    StateOwner& owner;
    SnapshotManager& snapshots;
    EmbeddedIrStore& irStore;
    const Limits limits;

    juce::CriticalSection cacheLock;
    juce::MemoryBlock cache;
    /** Accepted loads not yet applied; shared with their tickets, which may outlive this object. */
    std::shared_ptr<std::atomic<int>> loadsPending = std::make_shared<std::atomic<int>> (0);
    /** Counts accepted loads, so that a rebuild that a load overtook is thrown away. */
    std::atomic<juce::uint32> loadSerial { 0 };
    std::atomic<bool> changed { false };
    std::atomic<bool> stateReceived { false };

    // Message thread: what the workspace looked like at the last rebuild.
    int rebuildAge = 0;
    int cachedActive = -1;
    std::vector<juce::ValueTree> cachedSlots;

    juce::WeakReference<PluginState> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginState)
    JUCE_DECLARE_NON_COPYABLE (PluginState)
};
} // namespace tamsvik
