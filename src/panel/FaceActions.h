#pragma once

#include "core/state/SnapshotManager.h"
#include "panel/TapTempo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{
/** The UNDO and REDO keys: end a tap sequence, then step the history (a busy manager does nothing). */
void undoKey (TapTempo& tap, SnapshotManager& snapshots);
void redoKey (TapTempo& tap, SnapshotManager& snapshots);
/** Slot key j: ends a tap sequence, then switches to slot j unless the
    manager is busy, j is no slot or already the current one. */
void slotKey (TapTempo& tap, SnapshotManager& snapshots, int slot);

/** The drive knob's popup: "DRIVE TURNS", the two ways (the present one
    ticked), a separator and the capture save item. */
juce::PopupMenu driveMenu (bool stepped, std::function<void (bool stepped)> setStepped,
                           std::function<void()> saveCapture);

/** The capture set's step rounding: the stepped value of v × steps. */
struct CaptureSteps
{
    /** The loaded capture set's step count; 0 or less when none is loaded. */
    int count = 0;
    std::function<double (double)> round;
};

/** The drive knob's value map: unchanged when the drive turns smoothly;
    else within 0..1 and, with a capture set loaded, on its steps. */
float driveValue (float value, bool stepped, const CaptureSteps& steps);

/** A switch key's tip: its text with "ON" or "OFF" when enabled; with the
    note for disabled keys when it is disabled but bound; else nothing. */
juce::String switchKeyTip (const juce::String& tip, bool enabled, bool lit, bool boundWhileDisabled,
                           const juce::String& disabledNote);
} // namespace tamsvik::face
