/*
 * Provides the face's file choosers, its way of moving files to the trash, and its message,
 * question and text prompts. Choosers and dialogs return at once and deliver their result later
 * through a callback. Trashing is synchronous: the system's own move is tried first, and if the
 * file is still there it is moved by hand into a freedesktop trash folder, with a record beside it
 * that says where it came from.
 */
#include "panel/FileServices.h"

#include "face/Palette.h"

namespace tamsvik::face
{
namespace
{
juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

/** The path as the trash record keeps it: percent-encoded, "/" kept. */
juce::String encodedPath (const juce::String& path)
{
    juce::String encoded;
    const auto* utf8 = path.toRawUTF8();

    // Works on UTF-8 bytes, not characters, so a letter outside ASCII becomes several escapes: "/a
    // b/é" turns into "/a%20b/%C3%A9". The test for c below 128 keeps such bytes from passing as
    // letters.
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            encoded << (char) c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded << (char) c;
        else
            encoded << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}
} // namespace

//==============================================================================
void NativeFileChoosers::chooseFilesToOpen (const juce::String& title, const juce::File& folder, const juce::String& patterns,
                                            std::function<void (const juce::Array<juce::File>&)> chosen)
{
    // The chooser is held in a member because it has to live until its callback runs; a local one
    // would be destroyed on return. A new call replaces the previous chooser. On cancel the
    // callback gets an empty array.
    opener = std::make_unique<juce::FileChooser> (title, folder, patterns);
    opener->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::canSelectMultipleItems,
                         [chosen = std::move (chosen)] (const juce::FileChooser& chooser)
                         {
                             if (chosen)
                                 chosen (chooser.getResults());
                         });
}

void NativeFileChoosers::chooseFileToSave (const juce::String& title, const juce::File& suggested, const juce::String& patterns,
                                           std::function<void (const juce::File&)> chosen)
{
    // Kept in its own member, so saving does not replace an open chooser started by
    // chooseFilesToOpen. Cancelling gives the callback an empty File, which the receiver has to
    // check for.
    saver = std::make_unique<juce::FileChooser> (title, suggested, patterns);
    saver->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting,
                        [chosen = std::move (chosen)] (const juce::FileChooser& chooser)
                        {
                            if (chosen)
                                chosen (chooser.getResult());
                        });
}

//==============================================================================
DesktopTrash::DesktopTrash()
    : DesktopTrash ([] (const juce::File& f) { return f.moveToTrash(); }, defaultTrashFolder())
{
}

DesktopTrash::DesktopTrash (SystemMove move, juce::File folder) : systemMove (std::move (move)), trashFolder (std::move (folder))
{
}

juce::File DesktopTrash::defaultTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // Only an absolute XDG_DATA_HOME counts, as the base-directory rules say.
    if (dataHome.startsWithChar ('/'))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File ("~/.local/share/Trash");
}

bool DesktopTrash::moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return false;

    // A success reported by the system move counts only if the file has really gone; otherwise the
    // manual route gets its turn. An empty systemMove goes straight there.
    if (systemMove != nullptr && systemMove (file) && ! file.exists())
        return true;

    return moveToFreedesktopTrash (file, trashFolder, juce::Time::getCurrentTime());
}

juce::String trashInfoText (const juce::File& file, juce::Time t)
{
    // JUCE counts months from 0, hence the + 1: March comes as 2 and is written as 03. The time
    // fields are local time, padded to two digits.
    const auto date = juce::String (t.getYear()) + "-" + twoDigits (t.getMonth() + 1) + "-" + twoDigits (t.getDayOfMonth()) + "T"
                      + twoDigits (t.getHours()) + ":" + twoDigits (t.getMinutes()) + ":" + twoDigits (t.getSeconds());
    return "[Trash Info]\nPath=" + encodedPath (file.getFullPathName()) + "\nDeletionDate=" + date + "\n";
}

bool moveToFreedesktopTrash (const juce::File& file, const juce::File& trashFolder, juce::Time deletionTime)
{
    const auto files = trashFolder.getChildFile ("files");
    const auto info = trashFolder.getChildFile ("info");

    // Both folders are created if absent, and an existing one counts as success, so repeated
    // trashing passes here.
    if (! file.exists() || ! files.createDirectory() || ! info.createDirectory())
        return false;

    // The record is made first, and claims the name: a second trashing of the same name gets another.
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        // The number goes before the extension: "take.wav" is tried first, then "take.2.wav", up
        // to "take.999.wav".
        const auto name = attempt == 1 ? file.getFileName()
                                       : file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
        const auto record = info.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);

        // Either half being present rules the name out, since a leftover record or a leftover file
        // would otherwise be overwritten or paired with the wrong partner.
        if (record.exists() || target.exists())
            continue;

        if (! record.create())
            return false;

        // Written as UTF-8 with plain "\n" line ends, overriding JUCE's default of "\r\n".
        if (! record.replaceWithText (trashInfoText (file, deletionTime), false, false, "\n"))
        {
            record.deleteFile();
            return false;
        }

        if (file.moveFileTo (target))
            return true;

        // A record without its file would describe something that is not in the trash, so it is
        // removed again. No other name is tried after a failed move.
        record.deleteFile();
        return false;
    }

    return false;
}

//==============================================================================
FaceDialogs::FaceDialogs (juce::Component* component, juce::LookAndFeel* lookToUse) : associated (component), look (lookToUse)
{
}

void FaceDialogs::warn (const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton ("OK")
                                      .withAssociatedComponent (associated.getComponent()),
                                  nullptr);
}

// Only result 1, the first button, counts as yes; every other result reaches the callback as
// false. The answer arrives after this call has returned, so whatever the callback captures has to
// live until then.
void FaceDialogs::confirm (const juce::String& title, const juce::String& text, const juce::String& yes, const juce::String& no,
                           std::function<void (bool)> answer)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton (yes)
                                      .withButton (no)
                                      .withAssociatedComponent (associated.getComponent()),
                                  [answer = std::move (answer)] (int result)
                                  {
                                      if (answer)
                                          answer (result == 1);
                                  });
}

quorvane::appkit::TextPromptStyle FaceDialogs::promptStyle (juce::LookAndFeel* look)
{
    quorvane::appkit::TextPromptStyle style;
    style.lookAndFeel = look;
    style.outline = faintInk;
    style.focusedOutline = accent;
    style.text = paperInk;
    return style;
}

void FaceDialogs::prompt (const juce::String& title, const juce::String& initialText,
                          std::function<void (const juce::String&)> answer)
{
    // The answer is moved on to textPrompt, which is given the stored look together with the
    // palette's outline and text colours.
    quorvane::appkit::textPrompt (title, initialText, std::move (answer), promptStyle (look));
}

} // namespace tamsvik::face
