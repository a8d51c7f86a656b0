#pragma once

#include "appkit/TextPrompt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamsvik::face
{

/** The file choosers of the face's file actions. Each answer comes later,
    on the message thread; a cancelled chooser answers with nothing. */
class FileChoosers
{
public:
    virtual ~FileChoosers() = default;

    virtual void chooseFilesToOpen (const juce::String& title, const juce::File& folder, const juce::String& patterns,
                                    std::function<void (const juce::Array<juce::File>&)> chosen) = 0;
    /** Asks before overwriting; the answer is an invalid file when cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& suggested, const juce::String& patterns,
                                   std::function<void (const juce::File&)> chosen) = 0;
};

/** JUCE's native choosers; opening one destroys the one it replaces. */
class NativeFileChoosers : public FileChoosers
{
public:
    void chooseFilesToOpen (const juce::String& title, const juce::File& folder, const juce::String& patterns,
                            std::function<void (const juce::Array<juce::File>&)> chosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& suggested, const juce::String& patterns,
                           std::function<void (const juce::File&)> chosen) override;

private:
    std::unique_ptr<juce::FileChooser> opener, saver;
};

/** Where removed files go. */
class Trash
{
public:
    virtual ~Trash() = default;
    /** False when the file is still where it was. */
    virtual bool moveToTrash (const juce::File& file) = 0;
};

/** The desktop's trash: JUCE's move first; where that fails, the
    freedesktop layout (files/ and info/ with a .trashinfo record) under the
    given trash folder, by default ${XDG_DATA_HOME:-~/.local/share}/Trash. */
class DesktopTrash : public Trash
{
public:
    using SystemMove = std::function<bool (const juce::File&)>;

    DesktopTrash();
    DesktopTrash (SystemMove systemMove, juce::File trashFolder);

    bool moveToTrash (const juce::File& file) override;

    static juce::File defaultTrashFolder();

private:
    SystemMove systemMove;
    juce::File trashFolder;
};

/** Moves a file into a freedesktop trash folder with its .trashinfo; false,
    with nothing left behind, when it cannot. */
bool moveToFreedesktopTrash (const juce::File& file, const juce::File& trashFolder, juce::Time deletionTime);

/** The .trashinfo text of a file trashed at a time (local time, no zone). */
juce::String trashInfoText (const juce::File& file, juce::Time deletionTime);

/** The message boxes and prompts of the face's actions. */
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    /** A warning box with one "OK" button. */
    virtual void warn (const juce::String& title, const juce::String& text) = 0;
    /** A question with two buttons; true for the first. */
    virtual void confirm (const juce::String& title, const juce::String& text, const juce::String& yes,
                          const juce::String& no, std::function<void (bool)> answer) = 0;
    /** A one-line text prompt; the answer comes only for a confirmed, non-blank text. */
    virtual void prompt (const juce::String& title, const juce::String& initialText,
                         std::function<void (const juce::String&)> answer) = 0;
};

/** Asynchronous JUCE message boxes over a component, and the app kit's prompt in the face's colours. */
class FaceDialogs : public Dialogs
{
public:
    /** Boxes take the associated component's look; the prompt takes `look` (kept alive by the caller). */
    explicit FaceDialogs (juce::Component* associatedComponent = nullptr, juce::LookAndFeel* look = nullptr);

    void warn (const juce::String& title, const juce::String& text) override;
    void confirm (const juce::String& title, const juce::String& text, const juce::String& yes, const juce::String& no,
                  std::function<void (bool)> answer) override;
    void prompt (const juce::String& title, const juce::String& initialText,
                 std::function<void (const juce::String&)> answer) override;

    static quorvane::appkit::TextPromptStyle promptStyle (juce::LookAndFeel* look = nullptr);

private:
    juce::Component::SafePointer<juce::Component> associated;
    juce::LookAndFeel* look;
};

} // namespace tamsvik::face
