/*
 * Turns the choices of the preset menu into file and state actions. show reads the state once,
 * builds the menu from it and hands the same copy to handleResult, so an id still means the name
 * the user saw. Prompts and the delete question answer through weak references and lead to save,
 * rename or remove, which warn on failure and then refresh. init goes its own way: it fills a tree
 * with reset values, loads it as the current snapshot and settles the channels.
 */
#include "panel/PresetMenu.h"

#include "core/ChannelSet.h"
#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/presets/Presets.h"

namespace tamsvik::face
{
namespace
{
juce::String withReason (const juce::String& name, const juce::String& reason)
{
    return reason.isEmpty() ? name : name + "\n\n" + reason;
}
} // namespace

PresetMenu::PresetMenu (EditorSurface& s, channels::Presets& p, Dialogs& d, MenuPresenter& m)
    : surface (s), presets (p), dialogs (d), presenter (m)
{
}

PresetMenuState PresetMenu::readState() const
{
    PresetMenuState state;
    state.names = presets.list();
    state.current = presets.currentName();
    state.changed = presets.isChanged();
    // This flag enables Rename and Delete, and decides whether Save writes straight away or asks
    // for a name first.
    state.hasFile = presets.exists (state.current);
    return state;
}

juce::PopupMenu PresetMenu::build (const PresetMenuState& state) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (state.current.isEmpty() ? juce::String ("No preset")
                                                   : state.current + (state.changed ? "  (changed)" : ""));

    // The ids count up from firstPresetId, so the third name gets 102 and handleResult finds it
    // again by subtracting 100. Ids below that belong to the fixed actions.
    for (int i = 0; i < state.names.size(); ++i)
        menu.addItem (firstPresetId + i, state.names[i], true, state.names[i] == state.current);

    menu.addSeparator();
    menu.addItem (saveId, "Save");
    menu.addItem (saveAsId, juce::String::fromUTF8 ("Save as\xe2\x80\xa6"));
    menu.addItem (renameId, juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), state.hasFile);
    menu.addItem (deleteId, "Delete", state.hasFile);
    menu.addSeparator();
    menu.addItem (initId, "Init");
    return menu;
}

void PresetMenu::show (juce::Component* target)
{
    auto state = readState();
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    // The answer may come after this menu object is gone, so the callback holds a weak reference
    // and its own copy of the state.
    presenter.show ({ build (state), options,
                      [weak = juce::WeakReference<PresetMenu> (this), state] (int result)
                      {
                          if (auto* self = weak.get())
                              self->handleResult (state, result);
                      } });
}

juce::String PresetMenu::typedName (const juce::String& typed)
{
    // The second trim removes blanks that stood behind the dots: " .. Lead" becomes ".. Lead",
    // then " Lead", then "Lead". Text made only of dots ends up empty, which save and rename
    // ignore.
    return typed.trim().trimCharactersAtStart (".").trim();
}

void PresetMenu::finished()
{
    if (refresh)
        refresh();
}

void PresetMenu::handleResult (const PresetMenuState& state, int result)
{
    // A dismissed menu gives 0 and must leave the pending batch open, so this test comes before
    // the batch is closed.
    if (result <= 0)
        return;

    if (closePendingBatch)
        closePendingBatch();

    juce::WeakReference<PresetMenu> weak (this);

    if (result >= firstPresetId)
    {
        // An id past the end of the list yields an empty string from StringArray, and nothing is
        // loaded.
        const auto name = state.names[result - firstPresetId];

        if (name.isNotEmpty() && ! presets.load (name))
            dialogs.warn ("Not loaded", withReason (name, presets.problem()));
    }
    else if (result == saveId && state.hasFile)
    {
        save (state.current);
    }
    else if (result == saveId || result == saveAsId)
    {
        dialogs.prompt ("Save preset", state.current,
                        [weak] (const juce::String& typed)
                        {
                            if (auto* self = weak.get())
                                self->save (typedName (typed));
                        });
    }
    else if (result == renameId)
    {
        const auto current = state.current;
        dialogs.prompt ("Rename preset", current,
                        [weak, current] (const juce::String& typed)
                        {
                            if (auto* self = weak.get())
                                self->rename (current, typedName (typed));
                        });
    }
    else if (result == deleteId)
    {
        // The name is copied so that the question and the deletion speak of the same preset,
        // whatever happens while the dialog is open.
        const auto current = state.current;
        dialogs.confirm ("Delete preset", "Delete \"" + current + "\"? Its file is removed for good.", "Delete", "Cancel",
                         [weak, current] (bool yes)
                         {
                             if (auto* self = weak.get(); self != nullptr && yes)
                                 self->remove (current);
                         });
    }
    else if (result == initId)
    {
        init();
    }

    // A direct save has refreshed once already, and a prompt's answer refreshes again later, so
    // refresh must bear repeated calls.
    finished();
}

void PresetMenu::save (const juce::String& name)
{
    if (name.isNotEmpty() && ! presets.save (name))
        dialogs.warn ("Not saved", withReason (name, presets.problem()));

    finished();
}

// renameCurrent works on whichever preset is current when it runs. If another one became current
// while the prompt was open, the rename is dropped without a message.
void PresetMenu::rename (const juce::String& current, const juce::String& newName)
{
    // Keeping the same name is no rename and no failure.
    if (newName.isNotEmpty() && newName != current && presets.currentName() == current && ! presets.renameCurrent (newName))
        dialogs.warn ("Not renamed", withReason (newName, presets.problem()));

    finished();
}

void PresetMenu::remove (const juce::String& current)
{
    const auto file = presets.fileFor (current);

    // An empty name or a file that has already gone ends quietly, with the refresh but no warning.
    if (current.isEmpty() || file == juce::File() || ! file.existsAsFile())
    {
        finished();
        return;
    }

    if (file.deleteFile())
        presets.markCurrent ({});
    else
        dialogs.warn ("Not deleted", current);

    finished();
}

// Does not call finished itself: handleResult does that after it, and a direct caller must refresh
// on its own.
void PresetMenu::init()
{
    juce::ValueTree tree;
    surface.presetExtras (tree, true);

    // The tree starts out invalid, so if presetExtras leaves it that way the live state stays
    // untouched.
    if (! tree.isValid())
        return;

    for (auto* p : surface.getParameterState().processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        // The input trim gets no reset value here, and a parameter that is not ranged has no
        // conversion to use.
        if (parameter == nullptr || parameter->getParameterID() == ids::inTrim)
            continue;

        // Reset values come as 0 to 1 while the tree holds values in the parameter's own range.
        // The second trip through 0 to 1 stores a number the parameter can really take.
        const auto reset = parameter->convertFrom0to1 (surface.resetValueFor (*parameter));
        const auto snapped = parameter->convertFrom0to1 (parameter->convertTo0to1 (reset));
        channels::Presets::setValueProperty (tree, parameter->getParameterID(), snapped);
    }

    if (auto* engine = surface.getChannelEngine())
        if (const auto* type = engine->getChannels().getChannelSet().treeType; type != nullptr && *type != 0)
            tree.removeChild (tree.getChildWithName (type), nullptr);

    // This works on the tree, so it has to come before the tree is loaded.
    surface.restoreUserCab (tree);

    auto& snapshots = surface.getSnapshots();
    snapshots.loadAsCurrent (snapshots.getActiveSlot(), tree, "Init");

    // Without its channel node the engine builds the channels again and lays the
    // first channel's row over the live values. That happens here, at once, and
    // Init's own values are put back as part of the same step, rather than at
    // whichever timer tick comes first.
    if (auto* engine = surface.getChannelEngine())
    {
        const SnapshotManager::Batch batch (snapshots);
        engine->sync();

        // The tree holds values in the parameter's own range, but the host is told 0 to 1, hence
        // the conversion. An id missing from the tree is left alone.
        for (const auto* id : { ids::reverbMix, ids::delayMix })
            if (auto* parameter = surface.getParameterState().getParameter (id))
                if (const auto child = tree.getChildWithProperty ("id", id); child.isValid())
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) child["value"]));
    }

    // The batch above ended with its block, so the clean mark covers the state after the engine's
    // sync and the restored mixes.
    if (! snapshots.isBusy())
        snapshots.markClean();
}

} // namespace tamsvik::face
