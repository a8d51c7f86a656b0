#pragma once

#include "core/state/SnapshotManager.h"

#include <juce_events/juce_events.h>

namespace tamsvik::face
{

/** The face's pending edit batch: a run of quick edits (wheel steps, key
    nudges, MIDI turns) that becomes one labelled undo step. It opens with the
    first edit, and closes when the edits rest for a moment or, at once,
    before any menu or file action of the face, so an action never lands in
    the middle of someone else's undo step. Message thread only. */
class PendingEditBatch : private juce::Timer
{
public:
    explicit PendingEditBatch (SnapshotManager& snapshots, int restMilliseconds = 600);
    ~PendingEditBatch() override;

    /** Notes one edit of the batch, opening it (with this label) when none is pending. */
    void note (const juce::String& parameterId, float value, const juce::String& label);

    /** Ends the batch: the edits since it opened become one history entry
        when the live state differs. Nothing happens when none is pending. */
    void close();

    bool isPending() const noexcept { return pending; }
    /** The values noted since the batch opened, latest per parameter. */
    const juce::NamedValueSet& pendingValues() const noexcept { return values; }

private:
    void timerCallback() override;
    bool finish();

    SnapshotManager& snapshots;
    int restMs;
    bool pending = false;
    bool endDue = false;
    juce::NamedValueSet values;
};

} // namespace tamsvik::face
