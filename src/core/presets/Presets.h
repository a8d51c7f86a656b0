#pragma once

#include "core/channels/Channels.h"

namespace tamsvik::channels
{

/** What the user presets need of their processor beyond the channel host. */
class PresetHost
{
public:
    virtual ~PresetHost() = default;

    /** The product's build name (the extension is its lower-case form). */
    virtual juce::String productName() const = 0;

    /** An old per-state property that does not count as sound; empty when none. */
    virtual juce::String inputZeroProperty() const = 0;

    /** The live state as a preset holds it: models synchronised, labels
        refreshed, embedded impulse responses and product tags added. */
    virtual juce::ValueTree presetState() = 0;

    /** Prepares a loaded preset tree for use: takes its embedded impulse
        responses into the store and migrates old properties. */
    virtual void prepareLoadedState (juce::ValueTree& tree) = 0;

    /** Makes a tree the current state as one undo step with this label. */
    virtual void loadAsCurrent (const juce::ValueTree& tree, const juce::String& label) = 0;
};

/** User presets: the live sound saved as a named file in the user's
    "Presets" folder, loaded back as one undo step, renamed, and compared with
    the live sound. The current preset's name and sound fingerprint live in
    the channel node. A preset name is a label: every file it reaches is built
    by the file-name rule and lies directly in the "Presets" folder. */
class Presets
{
public:
    Presets (ChannelHost& channelHost, PresetHost& presetHost, Channels& channels);

    juce::File folder() const;

    struct Extension
    {
        juce::String productName, extension;
    };

    Extension extension() const;

    /** The preset file of a name; an invalid file when the name gives no file in the folder. */
    juce::File fileFor (const juce::String& name) const;
    bool exists (const juce::String& name) const;

    /** The names of the presets in the folder, in natural order ignoring case. */
    juce::StringArray list() const;

    juce::String currentName() const;
    juce::String soundOf() const;
    bool isChanged() const;
    void markCurrent (const juce::String& name);

    bool load (const juce::String& name);
    bool save (const juce::String& name);
    bool renameCurrent (const juce::String& newName);

    /** Why the last load, save or rename failed, as a sentence for the user;
        empty when it did not say. */
    juce::String problem() const { return lastProblem; }

    /** Why a preset cannot be saved under this name: its file would be hidden
        from the list, or would replace a different preset. Empty when it can. */
    juce::String nameProblem (const juce::String& name) const;

    /** Sets "value" of the parameter child with this id; nothing when there is none. */
    static void setValueProperty (juce::ValueTree& tree, const juce::String& parameterId, const juce::var& value);

private:
    void setPresetProperties (const juce::var& name, const juce::var& sound);

    ChannelHost& channelHost;
    PresetHost& presetHost;
    Channels& channels;
    juce::String lastProblem;
};

/** A state tree read from XML text, or an invalid tree for text that does
    not parse, nests too deeply or carries an implausible binary size. */
juce::ValueTree stateTreeFromXml (const juce::String& text);

} // namespace tamsvik::channels
