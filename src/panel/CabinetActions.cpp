/*
 * Carries out the face's cabinet commands on the channel store, the cabinet switch parameter and
 * files on disk. Commands close the pending edit batch before they touch the store. Those that
 * need an answer open a chooser or dialog and finish in its callback, which holds a weak reference
 * because the answer can come after this object is gone; rename and remove then pass to a second
 * method that looks the cabinet up again. Edits of the cabinet list end in changed(), so the face
 * can follow, and both saves write through the same helper.
 */
#include "panel/CabinetActions.h"

#include "core/ParameterIds.h"
#include "core/cabinets/CabinetImport.h"
#include "core/cabinets/UserIrFiles.h"
#include "core/channels/Channels.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"
#include "files/JuceFileReading.h"
#include "panel/FaceMenus.h"

namespace tamsvik::face
{
namespace
{
// Counted in characters, with the extension included.
constexpr int longestSuggestedName = 120;

/** Writes through a temporary file beside the target, so a failed write leaves the target as it was. */
bool writeWhole (const juce::File& target, const void* data, size_t size)
{
    // An early return below destroys this object, which deletes the temporary file, so a failed
    // write leaves no stray file behind.
    juce::TemporaryFile temporary (target);

    {
        // The inner scope closes the stream before the swap: an open handle can stop the file from
        // being moved, notably on Windows.
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (data, size))
            return false;

        // The stream buffers, so a full disk may show only when the buffer is flushed; the status
        // is read after that and not straight after write().
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool copyWhole (const juce::File& source, const juce::File& target)
{
    // The source is read completely before the target is touched, and a refused read ends the
    // chain, so an existing target keeps its content.
    juce::MemoryBlock bytes;
    return files::readReportingRefusal (source, files::FileKind::impulseResponse, bytes)
        && writeWhole (target, bytes.getData(), bytes.getSize());
}
} // namespace

juce::String captureClockSuffix (double clockHours)
{
    // Written as a negated comparison so that NaN, as well as zero and negative values, gives no
    // suffix.
    if (! (clockHours > 0.0))
        return {};

    // Rounding to whole minutes before splitting keeps the parts consistent: 2.9999 becomes 180
    // minutes and "-3h", never 2 hours and 60 minutes. 3.5 becomes 210 minutes and "-3h30".
    const auto minutes = juce::roundToInt (clockHours * 60.0);
    auto hour = (minutes / 60) % 12;

    // A clock face has no hour 0, so 0.25 gives "-12h15" and 12.0 gives "-12h".
    if (hour == 0)
        hour = 12;

    auto suffix = "-" + juce::String (hour) + "h";

    // Padding keeps 3 hours 5 minutes as "-3h05"; a full hour has no minutes part.
    if (minutes % 60 != 0)
        suffix << juce::String (minutes % 60).paddedLeft ('0', 2);

    return suffix;
}

juce::String legalSuggestedName (const juce::String& name)
{
    // Control characters are dropped here, before createLegalFileName takes out the separators and
    // other reserved characters.
    juce::String printable;

    for (auto c : name)
        if (c >= 0x20 && c != 0x7f)
            printable << juce::String::charToString (c);

    auto legal = juce::File::createLegalFileName (printable).trim();

    // A name of only dots would name the folder itself or its parent.
    while (legal.startsWithChar ('.'))
        legal = legal.substring (1);

    if (legal.length() > longestSuggestedName)
    {
        // The cut is made in the stem so the file type survives: with ".nam", 116 characters of
        // stem and 4 of extension make 120. A tail of 12 or more characters is not taken for an
        // extension. Without a dot the whole name comes back here, which is also too long to keep,
        // so the name is simply cut at 120.
        const auto extension = legal.fromLastOccurrenceOf (".", true, false);
        const auto keep = extension.length() < 12 ? extension : juce::String();
        legal = legal.substring (0, longestSuggestedName - keep.length()) + keep;
    }

    return legal;
}

juce::String suggestedCaptureName (const juce::String& buildName, const CaptureExport& capture)
{
    // Only the build name loses its spaces; the capture's name keeps its own. "My Amp" with
    // capture "Lead" at 3.5 gives "MyAmp-NamA2-Lead-3h30.nam".
    return legalSuggestedName (buildName.removeCharacters (" ") + "-NamA2-" + capture.name + captureClockSuffix (capture.clockHours)
                               + ".nam");
}

juce::String suggestedCabinetName (const juce::String& buildName, const juce::File& cabinetFile)
{
    // getFileExtension() brings its own dot, so none is added.
    return legalSuggestedName (buildName.removeCharacters (" ") + "-IR-" + cabFileStem (cabinetFile)
                               + cabinetFile.getFileExtension());
}

juce::File folderOrDocuments (const juce::String& storedPath)
{
    // The absolute check comes first because juce::File expects a full path. A relative path, or a
    // folder deleted since it was stored, falls through to the documents folder.
    if (juce::File::isAbsolutePath (storedPath) && juce::File (storedPath).isDirectory())
        return juce::File (storedPath);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::String notSavedCaptureText (const juce::String& captureName)
{
    return captureName + "\n\nIts capture file does not read as a .nam model.";
}

juce::String notAddedText (const juce::StringArray& names)
{
    return names.joinIntoString ("\n") + "\n\nA cabinet is kept inside the session it plays in, and an IR over "
           + juce::String (largestIrFileBytes / (1024 * 1024)) + " MB does not fit.";
}

//==============================================================================
CabinetActions::CabinetActions (channels::Channels& store, juce::AudioProcessorValueTreeState& state, Services s,
                                juce::String name)
    : channels (store), parameters (state), services (s), buildName (std::move (name))
{
}

void CabinetActions::closeBatch()
{
    // The callbacks are optional; calling an empty std::function would throw.
    if (closePendingBatch)
        closePendingBatch();
}

void CabinetActions::changed()
{
    if (cabinetsChanged)
        cabinetsChanged();
}

int CabinetActions::currentUserCabinet()
{
    return channels.currentUserCab();
}

void CabinetActions::chooseCab (int index)
{
    closeBatch();
    channels.chooseCab (index);

    // Choosing a cabinet also switches the cabinet on, so the choice is heard. The parameter is
    // written only when it is off, which spares a needless change.
    if (! isSwitchOn (parameters, ids::cabOn))
        setRealValue (parameters, ids::cabOn, 1.0f);

    if (rebindToneKnobs)
        rebindToneKnobs();
}

void CabinetActions::toggleCab()
{
    closeBatch();
    toggleSwitch (parameters, ids::cabOn);
}

void CabinetActions::chooseCabsToAdd()
{
    closeBatch();
    juce::WeakReference<CabinetActions> weak (this);
    services.choosers.chooseFilesToOpen ("Add cabinets", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                         "*.wav;*.aif;*.aiff;*.zip",
                                         [weak] (const juce::Array<juce::File>& files)
                                         {
                                             if (auto* self = weak.get())
                                                 self->addCabinets (files);
                                         });
}

void CabinetActions::addCabinets (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return;

    closeBatch();
    // Files over the size limit come back by name. If nothing was added and none was too large,
    // every file handed in is named as refused; once at least one was added, only the too-large
    // ones are.
    const auto result = channels.addCabFiles (files);
    auto refused = result.tooLarge;

    if (result.added == 0 && refused.isEmpty())
        for (const auto& file : files)
            refused.add (file.getFileName());

    // Runs before the warning, so the face is already in line with the list when the box opens.
    changed();

    if (! refused.isEmpty())
        services.dialogs.warn ("Not added", notAddedText (refused));
}

bool CabinetActions::acceptsDrag (const juce::StringArray& paths, bool drawnCabinets)
{
    if (drawnCabinets)
        return false;

    // One suitable path is enough to accept the whole drag. A folder counts without a look inside,
    // and paths that are not absolute are skipped because juce::File expects full ones.
    for (const auto& path : paths)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if ((file.existsAsFile() && isAudioFile (file)) || file.isDirectory() || (file.existsAsFile() && file.hasFileExtension ("zip")))
            return true;
    }

    return false;
}

int CabinetActions::currentOwnCabinet()
{
    const auto current = currentUserCabinet();
    // Factory cabinets come first in the list, so with 10 of them and 13 files only 10 to 12 are
    // the user's own. The upper bound also keeps callers from indexing past the end of cabFiles().
    return current >= channels.factoryCabCount() && current < channels.cabFiles().size() ? current : -1;
}

void CabinetActions::renameCab()
{
    closeBatch();
    const auto current = currentOwnCabinet();

    if (current < 0)
        return;

    juce::WeakReference<CabinetActions> weak (this);
    services.dialogs.prompt ("Rename the cabinet", channels.cabFiles()[current].getFileNameWithoutExtension(),
                             [weak] (const juce::String& name)
                             {
                                 if (auto* self = weak.get())
                                     self->renameCurrentTo (name);
                             });
}

void CabinetActions::renameCurrentTo (const juce::String& newName)
{
    closeBatch();
    // Looked up afresh because the list or the choice may have changed while the prompt was open;
    // an index kept from then could be stale.
    const auto current = currentOwnCabinet();

    if (current < 0)
        return;

    if (! channels.renameCab (current, newName))
    {
        services.dialogs.warn ("Not renamed", newName + "\n\nThere is a cabinet of that name already, or the file would not move.");
        return;
    }

    changed();
}

void CabinetActions::removeCab()
{
    closeBatch();
    const auto current = currentOwnCabinet();

    if (current < 0)
        return;

    juce::WeakReference<CabinetActions> weak (this);
    services.dialogs.confirm ("Remove the cabinet?", channels.cabFiles()[current].getFileName() + "\n\nIts file goes to the Trash.",
                              "Remove", "Cancel",
                              [weak] (bool remove)
                              {
                                  if (auto* self = weak.get(); self != nullptr && remove)
                                      self->removeCurrent();
                              });
}

void CabinetActions::removeCurrent()
{
    closeBatch();
    const auto current = currentOwnCabinet();

    if (current < 0)
        return;

    // Taken as a copy, since the list is refreshed below.
    const auto file = channels.cabFiles()[current];

    // When the move fails, the list is left as it is and the face is not told of a change.
    if (! services.trash.moveToTrash (file))
    {
        services.dialogs.warn ("Not removed", file.getFullPathName());
        return;
    }

    // The store must be refreshed before changed(), or the face would read a list that still holds
    // the removed file.
    channels.refreshCabFiles();
    changed();
}

void CabinetActions::saveCab()
{
    closeBatch();
    // Factory cabinets can be saved too, so this does not use currentOwnCabinet() and checks the
    // upper bound itself.
    const auto current = currentUserCabinet();

    if (current < 0 || current >= channels.cabFiles().size())
        return;

    const auto source = channels.cabFiles()[current];
    const auto folder = folderOrDocuments (services.settings.read (prefs::keys::cabFolder, {}).toString());
    juce::WeakReference<CabinetActions> weak (this);

    // The source file is captured by value, so choosing another cabinet while the chooser is open
    // does not alter what gets saved.
    services.choosers.chooseFileToSave ("Save the cabinet", folder.getChildFile (suggestedCabinetName (buildName, source)),
                                        "*" + source.getFileExtension(),
                                        [weak, source] (const juce::File& chosen)
                                        {
                                            auto* self = weak.get();

                                            // An empty File means that the chooser was cancelled;
                                            // neither the remembered folder nor the disk is
                                            // touched.
                                            if (self == nullptr || chosen == juce::File())
                                                return;

                                            // The folder is remembered before the copy, so it is
                                            // kept even when the copy fails.
                                            self->services.settings.set (prefs::keys::cabFolder,
                                                                         chosen.getParentDirectory().getFullPathName());

                                            if (! copyWhole (source, chosen))
                                                self->services.dialogs.warn ("Not saved", chosen.getFullPathName());
                                        });
}

void CabinetActions::saveCapture()
{
    closeBatch();

    if (! captureExport)
        return;

    auto capture = captureExport();

    // A capture that could not be made .nam is not written as if it were one.
    if (capture.failed)
    {
        services.dialogs.warn ("Not saved", notSavedCaptureText (capture.name));
        return;
    }

    // Nothing is playing, so this ends without a message. The failure test stands before it so
    // that a failed capture without bytes still gets its warning.
    if (capture.bytes.isEmpty())
        return;

    const auto folder = folderOrDocuments (services.settings.read (prefs::keys::captureFolder, {}).toString());
    const auto suggested = folder.getChildFile (suggestedCaptureName (buildName, capture));
    juce::WeakReference<CabinetActions> weak (this);
    // The bytes are taken now, so the file holds the capture as it was when the command ran. The
    // shared pointer lets the callback be copied, as std::function requires, without copying the
    // data.
    auto bytes = std::make_shared<juce::MemoryBlock> (std::move (capture.bytes));

    services.choosers.chooseFileToSave ("Save the capture", suggested, "*.nam",
                                        [weak, bytes] (const juce::File& chosen)
                                        {
                                            auto* self = weak.get();

                                            if (self == nullptr || chosen == juce::File())
                                                return;

                                            self->services.settings.set (prefs::keys::captureFolder,
                                                                         chosen.getParentDirectory().getFullPathName());

                                            if (! writeWhole (chosen, bytes->getData(), bytes->getSize()))
                                                self->services.dialogs.warn ("Not saved", chosen.getFullPathName());
                                        });
}

} // namespace tamsvik::face
