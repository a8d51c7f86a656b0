#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tamsvik
{
/** Workspace snapshots with their undo history.
    Stand-in: keeps its limits and callbacks; takes no snapshots yet. */
class SnapshotManager
{
public:
    using Producer = std::function<juce::ValueTree()>;
    using Consumer = std::function<void (const juce::ValueTree&)>;

    SnapshotManager (int slotCount, int historyLimit, int settleTicks, Producer producer, Consumer consumer)
        : slots (slotCount), history (historyLimit), settle (settleTicks),
          produce (std::move (producer)), consume (std::move (consumer))
    {
    }

    void reset() {}

private:
    int slots, history, settle;
    Producer produce;
    Consumer consume;
};
} // namespace tamsvik
