#pragma once

#include "face/PushButton.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace tamsvik
{
class StandaloneHolder;
}

namespace tamsvik::face
{
/** One laid-out line of the MIDI commands text. */
struct CommandItem
{
    enum Kind : int { gap = 0, heading = 1, paragraph = 2, tableRow = 3 };

    int kind = gap;
    /** A heading's text; a table row's key. */
    juce::String first;
    /** A table row's description. */
    juce::String second;
    /** A paragraph's word-wrapped text. */
    juce::TextLayout layout;
    /** Position within the commands area; x is a table row's column (0 or 184). */
    int x = 0, y = 0, height = 0;
};

/** The commands text laid out: headings, paragraphs (lines that end in a
    full stop) and runs of tab lines as two-column tables. */
struct CommandLayout
{
    std::vector<CommandItem> items;
    int height = 0;
};

CommandLayout layoutCommands (const juce::String& commands);

/** The program's MIDI inputs as the panel lists and switches them. */
class MidiInputs
{
public:
    virtual ~MidiInputs() = default;
    virtual juce::Array<juce::MidiDeviceInfo> available() const = 0;
    virtual bool isEnabled (const juce::String& identifier) const = 0;
    /** Switches one input and keeps the device setup in the program's settings. */
    virtual void setEnabledAndSave (const juce::String& identifier, bool enabled) = 0;
};

/** The MIDI inputs of the stand-alone holder's device manager, saved as its "audioSetup". */
class HolderMidiInputs : public MidiInputs
{
public:
    explicit HolderMidiInputs (StandaloneHolder& holder);

    juce::Array<juce::MidiDeviceInfo> available() const override;
    bool isEnabled (const juce::String& identifier) const override;
    void setEnabledAndSave (const juce::String& identifier, bool enabled) override;

private:
    StandaloneHolder& holder;
};

/** Asks where to save a text file. */
class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;
    /** Calls done later with the chosen file, or with none when the user cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& pattern,
                                   std::function<void (const juce::File&)> done) = 0;
};

/** The system's save dialog, warning before it overwrites. */
class NativeSaveFileChooser : public SaveFileChooser
{
public:
    void chooseFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& pattern,
                           std::function<void (const juce::File&)> done) override;

private:
    /** The open dialog, replaced by the next one. */
    std::unique_ptr<juce::FileChooser> chooser;
};

/** The stand-alone program's MIDI sheet: the MIDI inputs on the left, each
    switched on or off by a click and kept in the program's settings; the
    commands the amp answers on the right, with Copy and Save. Without a
    holder (inside a plug-in) the input half is left out. */
class MidiPanel : public juce::Component, private juce::Timer
{
public:
    /** Lists the inputs of the running holder, if any, and saves through the system's dialog. */
    MidiPanel (juce::String productName, juce::String commands);
    /** inputs: null for no device half. */
    MidiPanel (juce::String productName, juce::String commands, std::unique_ptr<MidiInputs> inputs,
               std::unique_ptr<SaveFileChooser> chooser);
    ~MidiPanel() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Reads the inputs again; resizes and repaints when they changed. */
    void refreshInputs();
    /** Offers the commands text to be saved as a file. */
    void saveCommands();
    void copyCommands();

    /** The row of the device list at a point; -1 for none. */
    int rowAt (juce::Point<int> point) const;

    /** Where the copied text goes; the system clipboard unless replaced. */
    std::function<void (const juce::String&)> toClipboard;

    const juce::Array<juce::MidiDeviceInfo>& getDevices() const noexcept { return devices; }
    const juce::Array<bool>& getEnabled() const noexcept { return enabled; }
    int getHoverRow() const noexcept { return hoverRow; }
    const CommandLayout& getLayout() const noexcept { return layout; }
    WordKey& getCopyKey() noexcept { return copyKey; }
    WordKey& getSaveKey() noexcept { return saveKey; }

private:
    void timerCallback() override;
    bool hasDeviceHalf() const noexcept { return inputs != nullptr; }
    void showNotice (WordKey& key, const juce::String& text);

    std::unique_ptr<MidiInputs> inputs;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::Array<bool> enabled;
    int hoverRow = -1;
    juce::String productName;
    juce::String commands;
    CommandLayout layout;
    WordKey copyKey { "Copy" }, saveKey { "Save" };
    // Last, so that an open dialog goes first when the panel does.
    std::unique_ptr<SaveFileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPanel)
};
} // namespace tamsvik::face
