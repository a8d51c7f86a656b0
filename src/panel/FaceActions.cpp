/*
 * The history and slot keys first end the tap sequence and then act on the snapshots, while the
 * drive and tip functions keep no state and work from the values and callbacks passed in.
 */
#include "panel/FaceActions.h"
#include "panel/FaceMenus.h"

namespace tamsvik::face
{
void undoKey (TapTempo& tap, SnapshotManager& snapshots)
{
    tap.end();
    snapshots.undo();
}

void redoKey (TapTempo& tap, SnapshotManager& snapshots)
{
    tap.end();
    snapshots.redo();
}

void slotKey (TapTempo& tap, SnapshotManager& snapshots, int slot)
{
    // Ends the tap sequence even when the slot is then refused.
    tap.end();

    if (snapshots.isBusy() || slot < 0 || slot >= snapshots.getSlotCount() || slot == snapshots.getActiveSlot())
        return;

    snapshots.switchTo (slot);
}

juce::PopupMenu driveMenu (bool stepped, std::function<void (bool)> setStepped, std::function<void()> saveCapture)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("DRIVE TURNS");
    const auto& names = driveTurnNames();

    for (int i = 0; i < names.size(); ++i)
    {
        juce::PopupMenu::Item item (names[i]);
        item.itemID = i + 1;
        item.isTicked = i == (stepped ? 1 : 0);
        // Holds its own copy of the callback, as it runs after this function has returned.
        item.action = [setStepped, i] { if (setStepped != nullptr) setStepped (i == 1); };
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    juce::PopupMenu::Item save (stepped ? "Save the current sound as .nam..." : "Save the nearest capture as .nam...");
    save.itemID = names.size() + 1;
    save.action = std::move (saveCapture);
    menu.addItem (std::move (save));
    return menu;
}

// With 10 steps 0.33 becomes 3.3, and if round gives 3 the result is 0.3. Without a step count or
// a rounding function the stepped value is only clamped; the smooth one is not even that.
float driveValue (float value, bool stepped, const CaptureSteps& steps)
{
    if (! stepped)
        return value;

    const auto limited = juce::jlimit (0.0f, 1.0f, value);

    if (steps.count <= 0 || steps.round == nullptr)
        return limited;

    return (float) (steps.round ((double) limited * steps.count) / steps.count);
}

juce::String switchKeyTip (const juce::String& tip, bool enabled, bool lit, bool boundWhileDisabled,
                           const juce::String& disabledNote)
{
    if (enabled)
        return tip + "  " + (lit ? "ON" : "OFF");

    if (boundWhileDisabled)
        return tip + "  " + disabledNote;

    return {};
}
} // namespace tamsvik::face
