#pragma once

#include "core/EditorSurface.h"
#include "panel/FileServices.h"
#include "panel/MenuPresenter.h"

namespace tamsvik::channels
{
class Presets;
}

namespace tamsvik::face
{

/** The preset menu as it stood when it opened: the list, the current name
    and whether its file exists. The result action works on this copy. */
struct PresetMenuState
{
    juce::StringArray names;
    juce::String current;
    bool changed = false;
    bool hasFile = false;
};

/** The PRESET legend's menu: the presets of the "Presets" folder in
    natural order, and Save, Save as…, Rename…, Delete and Init. Names are
    labels; every file they reach is the presets' own file for the name,
    directly inside the folder. A failed file action says so. */
class PresetMenu
{
public:
    enum Result { saveId = 1, saveAsId = 2, renameId = 3, deleteId = 4, initId = 5, firstPresetId = 100 };

    PresetMenu (EditorSurface& surface, channels::Presets& presets, Dialogs& dialogs, MenuPresenter& presenter);

    /** Run before each result: the face's pending edit batch closes. */
    std::function<void()> closePendingBatch;
    /** Run after each result: the face's periodic refresh. */
    std::function<void()> refresh;

    PresetMenuState readState() const;
    juce::PopupMenu build (const PresetMenuState& state) const;

    /** Builds the menu afresh and shows it under the target (the PRESET legend). */
    void show (juce::Component* target);

    /** What a result id does with the state the menu opened with. */
    void handleResult (const PresetMenuState& state, int result);

    /** The name a typed text is kept under: trimmed, and without leading
        dots, whose file the list would not show. */
    static juce::String typedName (const juce::String& typed);

    /** Builds the starting state and makes it the live one, labelled "Init". */
    void init();

    void save (const juce::String& name);
    void rename (const juce::String& current, const juce::String& newName);
    void remove (const juce::String& current);

private:
    void finished();

    EditorSurface& surface;
    channels::Presets& presets;
    Dialogs& dialogs;
    MenuPresenter& presenter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetMenu)
};

} // namespace tamsvik::face
