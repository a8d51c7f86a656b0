#include "core/state/PluginState.h"

#include "core/Choices.h"
#include "core/state/StateIds.h"

namespace tamsvik
{
namespace
{
void collectIrKeys (const juce::ValueTree& tree, juce::StringArray& keys)
{
    if (tree.hasType (stateIds::state))
    {
        if (const auto key = tree[stateIds::cabIrUser].toString(); key.isNotEmpty())
            keys.addIfNotAlreadyThere (key);

        return;
    }

    for (const auto& child : tree)
        collectIrKeys (child, keys);
}

bool holdsLiveState (const juce::ValueTree& live)
{
    return live.getNumChildren() > 0 && live.getChild (0).hasType (stateIds::state);
}
} // namespace

/** Holds one accepted load in the pending count for as long as the load is
    on its way: the count drops when the ticket goes, however that happens
    (applied, a post that failed, a message never delivered, an exception). */
class PluginState::LoadTicket
{
public:
    explicit LoadTicket (std::shared_ptr<std::atomic<int>> counterToUse) : counter (std::move (counterToUse))
    {
        counter->fetch_add (1);
    }

    ~LoadTicket() { counter->fetch_sub (1); }

private:
    std::shared_ptr<std::atomic<int>> counter;
    JUCE_DECLARE_NON_COPYABLE (LoadTicket)
};

PluginState::PluginState (StateOwner& ownerToUse, SnapshotManager& snapshotsToUse, EmbeddedIrStore& irStoreToUse)
    : PluginState (ownerToUse, snapshotsToUse, irStoreToUse, Limits())
{
}

PluginState::PluginState (StateOwner& ownerToUse, SnapshotManager& snapshotsToUse, EmbeddedIrStore& irStoreToUse,
                          Limits limitsToUse)
    : owner (ownerToUse), snapshots (snapshotsToUse), irStore (irStoreToUse), limits (limitsToUse)
{
    // Made here, on the constructing thread, so that host threads only ever copy it.
    self = this;
}

PluginState::~PluginState() = default;

//==============================================================================
juce::String PluginState::inputModeName (int mode)
{
    return choices::inputKeys[juce::jlimit (0, choices::inputKeys.size() - 1, mode)];
}

juce::StringArray PluginState::namedIrKeys (const juce::ValueTree& tree)
{
    juce::StringArray keys;
    collectIrKeys (tree, keys);
    return keys;
}

void PluginState::restoreEmbeddedIrs (juce::ValueTree& tree)
{
    const auto named = namedIrKeys (tree);

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        if (const auto child = tree.getChild (i); child.hasType (irStoreIds::embeddedIrs))
        {
            irStore.readTree (child, named);
            tree.removeChild (i, nullptr);
        }
    }
}

void PluginState::tagWithProduct (juce::ValueTree& tree) const
{
    tree.setProperty (stateIds::product, owner.getProductName(), nullptr);
    tree.setProperty (stateIds::chain, owner.isBassProduct() ? "bass" : "guitar", nullptr);
}

void PluginState::stripProductTags (juce::ValueTree& tree)
{
    tree.removeProperty (stateIds::product, nullptr);
    tree.removeProperty (stateIds::chain, nullptr);
}

bool PluginState::accepts (const juce::ValueTree& tree) const
{
    // A workspace is taken only with a live parameter tree in it, never with
    // a tree of some other type that would then replace the parameters.
    if (tree.hasType (stateIds::workspace))
    {
        if (! holdsLiveState (tree.getChildWithName (stateIds::live)))
            return false;
    }
    else if (! tree.hasType (stateIds::state))
    {
        return false;
    }

    if ((tree[stateIds::chain].toString() == "bass") != owner.isBassProduct())
        return false;

    int embedded = 0;

    for (const auto& child : tree)
        if (child.hasType (irStoreIds::embeddedIrs))
            embedded += child.getNumChildren();

    return embedded <= limits.maxEmbeddedIrs;
}

//==============================================================================
juce::MemoryBlock PluginState::writeState()
{
    auto tree = snapshots.writeTree();

    if (auto embedded = irStore.writeTree (namedIrKeys (tree)); embedded.isValid())
        tree.appendChild (embedded, nullptr);

    tagWithProduct (tree);
    tree.setProperty (stateIds::input, inputModeName (owner.getInputMode()), nullptr);
    return StateBytes::write (tree);
}

juce::MemoryBlock PluginState::copyCache() const
{
    const juce::ScopedLock sl (cacheLock);
    return cache;
}

void PluginState::refreshStateCache (bool forced)
{
    if (loadsPending->load() > 0)
        return;

    rebuildAge = std::min (rebuildAge + 1, limits.rebuildTicks);

    // Identity, not content: one pointer comparison per slot.
    bool workspaceDiffers = snapshots.getActiveSlot() != cachedActive
                         || snapshots.getSlotCount() != (int) cachedSlots.size();

    for (int i = 0; ! workspaceDiffers && i < snapshots.getSlotCount(); ++i)
        workspaceDiffers = snapshots.getSlot (i) != cachedSlots[(size_t) i];

    if (! forced && ((! changed.load() && ! workspaceDiffers) || rebuildAge < limits.rebuildTicks))
        return;

    const auto serial = loadSerial.load();
    changed.store (false);
    juce::MemoryBlock bytes;

    try
    {
        bytes = writeState();
    }
    catch (const std::bad_alloc&)
    {
        changed.store (true);
        return;
    }

    rebuildAge = 0;
    cachedActive = snapshots.getActiveSlot();
    cachedSlots.resize ((size_t) snapshots.getSlotCount());

    for (int i = 0; i < snapshots.getSlotCount(); ++i)
        cachedSlots[(size_t) i] = snapshots.getSlot (i);

    const juce::ScopedLock sl (cacheLock);

    // A host thread may have accepted a load while the bytes were built: its bytes win.
    if (loadsPending->load() == 0 && loadSerial.load() == serial)
        cache = std::move (bytes);
}

void PluginState::getStateInformation (juce::MemoryBlock& dest)
{
    if (juce::MessageManager::existsAndIsCurrentThread() && loadsPending->load() <= 0)
    {
        owner.prepareStateWrite();
        refreshStateCache (true);
    }

    const juce::ScopedLock sl (cacheLock);
    dest = cache;
}

bool PluginState::setStateInformation (const void* data, int size)
{
    stateReceived.store (true);

    if (data == nullptr || size <= 0)
        return false;

    try
    {
        auto tree = StateBytes::read (data, (size_t) size, limits.bytes);

        if (! tree.isValid() || ! accepts (tree))
            return false;

        if (const auto mode = choices::inputKeys.indexOf (tree[stateIds::input].toString()); mode >= 0)
            owner.setInputMode (mode);

        auto ticket = std::make_shared<LoadTicket> (loadsPending);
        loadSerial.fetch_add (1);

        {
            const juce::ScopedLock sl (cacheLock);
            cache.replaceAll (data, (size_t) size);
        }

        // A host reads its parameters as soon as the call returns, often on this
        // same thread; the application proper waits for the message thread.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            owner.takeParameterValues (tree.hasType (stateIds::workspace)
                                           ? tree.getChildWithName (stateIds::live).getChild (0)
                                           : tree);

        applyOrPost (std::move (tree), std::move (ticket));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Too large to hold: ignored like any unreadable state.
    }

    return false;
}

//==============================================================================
void PluginState::applyOrPost (juce::ValueTree tree, Ticket ticket)
{
    // A load that meets a busy workspace waits for it rather than being lost.
    if (! juce::MessageManager::existsAndIsCurrentThread() || snapshots.isBusy())
    {
        post (std::move (tree), std::move (ticket));
        return;
    }

    bool applied = true;

    try
    {
        applied = apply (tree);
    }
    catch (...)
    {
        // A failed application must not hold the cache back forever; the
        // rebuild below then shows whatever did get applied.
    }

    if (! applied)
    {
        post (std::move (tree), std::move (ticket));
        return;
    }

    ticket.reset();
    refreshStateCache (true);
}

void PluginState::post (juce::ValueTree tree, Ticket ticket)
{
    // When the message cannot be posted, or is dropped undelivered, the
    // function is destroyed with its ticket and the pending count drops.
    juce::MessageManager::callAsync ([weak = self, tree = std::move (tree), ticket = std::move (ticket)]() mutable
    {
        if (auto* state = weak.get())
            state->applyOrPost (std::move (tree), std::move (ticket));
    });
}

bool PluginState::apply (juce::ValueTree& tree)
{
    restoreEmbeddedIrs (tree);
    stripProductTags (tree);
    owner.migrateLoadedTree (tree);

    if (tree.hasType (stateIds::workspace))
    {
        if (! snapshots.readSavedWorkspace (tree))
            return false;

        if ((int) tree.getProperty (stateIds::schema, 0) <= stateIds::currentSchema)
            owner.syncFromState();
    }
    else if (tree.hasType (stateIds::state))
    {
        owner.replaceLiveState (tree);
        snapshots.reset();
        owner.syncFromState();
    }

    owner.pollDeviceRestore();
    return true;
}
} // namespace tamsvik
