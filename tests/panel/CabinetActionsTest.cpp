// The cabinet actions: adding by chooser or drop, renaming, removing to the
// trash, and the two saves with their suggested names and folders.
#include "CabinetFixture.h"

#include "core/ParameterIds.h"
#include "core/prefs/Preferences.h"

using namespace tamsvik;
using namespace tamsvik::face;
using test::CabinetActionsFixture;

namespace
{
TEST (CabinetSaveNames, SuggestedNamesAreLegalAndLoseTheLeadingNumber)
{
    struct Case
    {
        const char *file, *expected;
    };

    // One leading number goes, together with the separators after it. It stays when nothing else
    // would be left (123) or when a letter follows it directly (2x12). Only the first number is
    // taken: 01-4x10 gives 4x10, and 3.14 wide loses the 3 and its dot but keeps 14.
    const Case cases[] = { { "123.wav", "SorrelwickAmp-IR-123.wav" },
                           { "02-blue.wav", "SorrelwickAmp-IR-blue.wav" },
                           { "07_ _Boxy.aiff", "SorrelwickAmp-IR-Boxy.aiff" },
                           { "3.14 wide.wav", "SorrelwickAmp-IR-14 wide.wav" },
                           { "Plain.wav", "SorrelwickAmp-IR-Plain.wav" },
                           { "2x12 Room Air.wav", "SorrelwickAmp-IR-2x12 Room Air.wav" },
                           { "01-4x10.aif", "SorrelwickAmp-IR-4x10.aif" } };

    for (const auto& c : cases)
        EXPECT_EQ (suggestedCabinetName ("SorrelwickAmp", juce::File ("/irs").getChildFile (c.file)), c.expected) << c.file;

    // The space in the product name is dropped, and 9.5 hours becomes 9h30.
    EXPECT_EQ (suggestedCaptureName ("Sorrelwick Amp", { "Plexi", {}, 9.5 }), "SorrelwickAmp-NamA2-Plexi-9h30.nam");
    EXPECT_EQ (suggestedCaptureName ("SorrelwickAmp", { "Plexi", {}, 0.0 }), "SorrelwickAmp-NamA2-Plexi.nam");
    // Slashes and the line break are removed and the dots stay, so the result is a single file
    // name that cannot lead into another folder.
    EXPECT_EQ (suggestedCaptureName ("SorrelwickAmp", { "../../etc/evil\n", {}, 0.0 }), "SorrelwickAmp-NamA2-....etcevil.nam");
    // The limit of 120 covers the whole name. The next check shows that the long middle part is
    // cut and not the extension.
    EXPECT_LE (suggestedCaptureName ("SorrelwickAmp", { juce::String::repeatedString ("x", 500), {}, 0.0 }).length(), 120);
    EXPECT_TRUE (suggestedCaptureName ("SorrelwickAmp", { juce::String::repeatedString ("x", 500), {}, 0.0 }).endsWith (".nam"));
}

TEST (CabinetSaveNames, ClockSuffixes)
{
    struct Case
    {
        double hours;
        const char* suffix;
    };

    // Zero and negative hours give no suffix. Hours read as on a twelve-hour clock: 0.25 is shown
    // as 12h15 and 13.08 as 1h05. Minutes are rounded, not cut: 0.0833333 x 60 is just under 5 and
    // must still give 05.
    const Case cases[] = { { 0.0, "" }, { -2.0, "" }, { 9.0, "-9h" }, { 9.5, "-9h30" }, { 12.0, "-12h" }, { 0.25, "-12h15" },
                           { 13.0833333, "-1h05" } };

    for (const auto& c : cases)
        EXPECT_EQ (captureClockSuffix (c.hours), c.suffix) << c.hours;
}

TEST_F (CabinetActionsFixture, DropsAreTakenForAudioFilesFoldersAndZipsOnlyWithoutDrawnCabinets)
{
    writeIrAt ("in.wav");
    elsewhere.get().getChildFile ("notes.txt").replaceWithText ("x");
    // The file holds plain text, so a zip is accepted here without its content being a valid
    // archive.
    elsewhere.get().getChildFile ("pack.zip").replaceWithText ("x");
    elsewhere.get().getChildFile ("folder").createDirectory();

    struct Case
    {
        const char* path;
        bool accepted;
    };

    // The last case has a fitting extension but no file behind it, so the name alone is not
    // enough.
    const Case cases[] = { { "in.wav", true }, { "notes.txt", false }, { "pack.zip", true }, { "folder", true }, { "missing.wav", false } };

    for (const auto& c : cases)
    {
        const auto path = elsewhere.get().getChildFile (c.path).getFullPathName();
        EXPECT_EQ (CabinetActions::acceptsDrag ({ path }, false), c.accepted) << c.path;
        // The second argument says that the cabinets are drawn, and it turns down even the paths
        // that were accepted above.
        EXPECT_FALSE (CabinetActions::acceptsDrag ({ path }, true)) << c.path;
    }

    // One fitting file among those dragged is enough to take the whole drop.
    EXPECT_TRUE (CabinetActions::acceptsDrag ({ elsewhere.get().getChildFile ("notes.txt").getFullPathName(),
                                                elsewhere.get().getChildFile ("in.wav").getFullPathName() },
                                              false));
    // A path that is not absolute is refused even though its extension fits.
    EXPECT_FALSE (CabinetActions::acceptsDrag ({ "relative.wav" }, false));
}

TEST_F (CabinetActionsFixture, AddingByChooserTakesTheFilesAndReportsWhatDoesNotFit)
{
    // This only places a request with the fake chooser. Nothing is added until the test calls the
    // stored answer.
    actions.chooseCabsToAdd();
    EXPECT_EQ (choosers.titles[0], "Add cabinets");
    EXPECT_EQ (choosers.patterns[0], "*.wav;*.aif;*.aiff;*.zip");

    const auto before = store.cabFiles().size();
    // An empty selection is a cancelled chooser: no file is added and cabinetsChanged is not
    // called.
    choosers.openAnswer ({});
    EXPECT_EQ (store.cabFiles().size(), before);
    EXPECT_EQ (changes, 0);

    test::writeIr (elsewhere.get().getChildFile ("fits.wav"), "fits");
    test::writeIr (elsewhere.get().getChildFile ("huge.wav"), "huge", largestIrFileBytes);
    // The two files are judged one by one: the one that does not fit is named in a warning and
    // does not hold back the other.
    choosers.openAnswer ({ elsewhere.get().getChildFile ("fits.wav"), elsewhere.get().getChildFile ("huge.wav") });

    // An added file belongs to the user, so its index lies after the factory cabinets.
    EXPECT_GE (indexOf ("fits.wav"), store.factoryCabCount());
    EXPECT_EQ (indexOf ("huge.wav"), -1);
    // One change is reported for the whole selection.
    EXPECT_EQ (changes, 1);
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not added");
    EXPECT_EQ (dialogs.warnings[0].text,
               "huge.wav\n\nA cabinet is kept inside the session it plays in, and an IR over 8 MB does not fit.");
}

TEST_F (CabinetActionsFixture, RenameIsForTheUsersOwnCabinetsAndAClashSaysSo)
{
    // A factory cabinet is in use, so the request ends without a prompt.
    store.chooseCab (indexOf ("02-blue.wav"));
    actions.renameCab();
    EXPECT_TRUE (dialogs.prompts.empty());

    store.chooseCab (indexOf ("amp.wav"));
    actions.renameCab();
    ASSERT_EQ (dialogs.prompts.size(), 1u);
    EXPECT_EQ (dialogs.prompts[0].title, "Rename the cabinet");
    // The prompt offers the name without its extension.
    EXPECT_EQ (dialogs.prompts[0].text, "amp");

    // The fixture has written 07_Boxy.wav already, so the new name clashes. The file stays where
    // it is and no change is reported.
    dialogs.answerPrompt ("07_Boxy");
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not renamed");
    EXPECT_TRUE (dialogs.warnings[0].text.endsWith ("\n\nThere is a cabinet of that name already, or the file would not move."));
    EXPECT_EQ (changes, 0);

    // A name that leads out of the folder, or would hide the file, moves nothing.
    dialogs.answerPrompt ("../Stack");
    EXPECT_EQ (dialogs.warnings.size(), 2u);
    EXPECT_FALSE (user.getParentDirectory().getChildFile ("Stack.wav").exists());
    EXPECT_TRUE (user.getChildFile ("amp.wav").existsAsFile());

    // The slash is dropped and the extension put back, so Stack/Big becomes StackBig.wav in the
    // user's folder and no subfolder is made.
    dialogs.answerPrompt ("Stack/Big");
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (user.getChildFile ("StackBig.wav").existsAsFile());
    // The renamed cabinet stays the one in use. Its index may have moved with the new name, so it
    // is looked up again.
    EXPECT_EQ (store.currentUserCab(), indexOf ("StackBig.wav"));
}

TEST_F (CabinetActionsFixture, RemovingAsksThenTrashesAndAFailedTrashKeepsTheList)
{
    store.chooseCab (indexOf ("amp.wav"));
    actions.removeCab();
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (dialogs.questions[0].title, "Remove the cabinet?");
    EXPECT_EQ (dialogs.questions[0].text, "amp.wav\n\nIts file goes to the Trash.|Remove|Cancel");

    // A refusal ends before the trash is called: the fake notes each call, and its list is still
    // empty.
    dialogs.answerQuestion (false);
    EXPECT_TRUE (trash.trashed.isEmpty());

    // The fake now notes the call but moves nothing. The file must then stay in the list, and the
    // warning gives its full path.
    trash.works = false;
    dialogs.answerQuestion (true);
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not removed");
    EXPECT_EQ (dialogs.warnings[0].text, user.getChildFile ("amp.wav").getFullPathName());
    EXPECT_GE (indexOf ("amp.wav"), 0);
    EXPECT_EQ (changes, 0);

    trash.works = true;
    // The same stored question is answered again, this time with a trash that works, so the file
    // leaves the list and lands in the bin.
    dialogs.answerQuestion (true);
    EXPECT_EQ (indexOf ("amp.wav"), -1);
    EXPECT_TRUE (trash.bin.get().getChildFile ("amp.wav").existsAsFile());
    EXPECT_EQ (changes, 1);

    // A factory cabinet is never offered for removal.
    store.chooseCab (indexOf ("02-blue.wav"));
    actions.removeCab();
    // The count is still the one question from above, so the request ended before asking.
    EXPECT_EQ (dialogs.questions.size(), 1u);
}

TEST_F (CabinetActionsFixture, SavingTheCabinetSuggestsAFolderAndCopiesTheFile)
{
    // No cabinet has been chosen yet, so there is nothing to save and no chooser opens.
    actions.saveCab();
    EXPECT_TRUE (choosers.titles.isEmpty());

    store.chooseCab (indexOf ("07_Boxy.wav"));
    // The remembered folder does not exist, so the suggestion falls back to the documents folder.
    settings.set (prefs::keys::cabFolder, elsewhere.get().getChildFile ("gone").getFullPathName());
    actions.saveCab();
    ASSERT_EQ (choosers.titles.size(), 1);
    EXPECT_EQ (choosers.titles[0], "Save the cabinet");
    EXPECT_EQ (choosers.patterns[0], "*.wav");
    EXPECT_EQ (choosers.suggested[0],
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("SorrelwickAmp-IR-Boxy.wav"));

    // Cancelled: no setting changes.
    choosers.saveAnswer ({});
    // The fallback was used for the suggestion alone. Cancelling leaves the remembered folder as
    // it was, even though it is gone.
    EXPECT_EQ (settings.read (prefs::keys::cabFolder, {}).toString(), elsewhere.get().getChildFile ("gone").getFullPathName());

    const auto target = elsewhere.get().getChildFile ("mine/Boxy copy.wav");
    target.getParentDirectory().createDirectory();
    // A completed save copies the file's content and remembers the folder of the chosen target,
    // not the one suggested.
    choosers.saveAnswer (target);
    EXPECT_EQ (target.loadFileAsString(), user.getChildFile ("07_Boxy.wav").loadFileAsString());
    EXPECT_EQ (settings.read (prefs::keys::cabFolder, {}).toString(), target.getParentDirectory().getFullPathName());

    // The remembered folder exists now, so the second suggestion starts there.
    actions.saveCab();
    EXPECT_EQ (choosers.suggested[1].getParentDirectory(), target.getParentDirectory());

    // A target that cannot be written says so.
    const auto blocked = elsewhere.get().getChildFile ("blocked.wav");
    // Creating a file below blocked.wav makes blocked.wav itself a folder, so a file of that name
    // cannot be written.
    blocked.getChildFile ("inside").create();
    choosers.saveAnswer (blocked);
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not saved");
    EXPECT_EQ (dialogs.warnings[0].text, blocked.getFullPathName());
}

TEST_F (CabinetActionsFixture, SavingTheCaptureWritesItsBytesUnderTheSuggestedName)
{
    // captureExport is not set yet, and the save must end quietly instead of calling an empty
    // function.
    actions.saveCapture();
    EXPECT_TRUE (choosers.titles.isEmpty());

    // An export without bytes, and without the failed mark, also ends quietly: no chooser and no
    // warning.
    actions.captureExport = [] { return CaptureExport {}; };
    actions.saveCapture();
    EXPECT_TRUE (choosers.titles.isEmpty());

    actions.captureExport = []
    {
        CaptureExport capture { "Plexi/../Lead", {}, 3.0 };
        // The length of 19 counts the text without its closing zero, so the file read back below
        // can be compared with the same text.
        capture.bytes.append ("{\"version\":\"0.5.4\"}", 19);
        return capture;
    };
    actions.saveCapture();
    ASSERT_EQ (choosers.titles.size(), 1);
    EXPECT_EQ (choosers.titles[0], "Save the capture");
    EXPECT_EQ (choosers.patterns[0], "*.nam");
    // The slashes go and the two dots stay, and 3.0 hours adds -3h.
    EXPECT_EQ (choosers.suggested[0].getFileName(), "SorrelwickAmp-NamA2-Plexi..Lead-3h.nam");
    // No capture folder has been remembered in these fresh settings, so the documents folder is
    // offered.
    EXPECT_EQ (choosers.suggested[0].getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    const auto target = elsewhere.get().getChildFile ("Lead.nam");
    choosers.saveAnswer (target);
    EXPECT_EQ (target.loadFileAsString(), "{\"version\":\"0.5.4\"}");
    EXPECT_EQ (settings.read (prefs::keys::captureFolder, {}).toString(), elsewhere.get().getFullPathName());
    EXPECT_TRUE (dialogs.warnings.empty());
}

TEST_F (CabinetActionsFixture, ACaptureThatIsNotNamIsNotSavedAndTheBoxSaysSo)
{
    actions.captureExport = []
    {
        CaptureExport capture { "Broken amp", {}, 0.0 };
        // The failed mark is what sets this apart from an empty export: both lack bytes, but this
        // one brings up a warning.
        capture.failed = true;
        return capture;
    };
    actions.saveCapture();
    EXPECT_TRUE (choosers.titles.isEmpty()) << "nothing is offered for saving";
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not saved");
    EXPECT_EQ (dialogs.warnings[0].text, notSavedCaptureText ("Broken amp"));
    EXPECT_TRUE (dialogs.warnings[0].text.startsWith ("Broken amp"));
}

TEST_F (CabinetActionsFixture, ChoosingACabinetSwitchesItOn)
{
    int rebinds = 0;
    actions.rebindToneKnobs = [&rebinds] { ++rebinds; };
    // The cabinet is switched off first, so the check below can pass only if choosing one switches
    // it on.
    host.set (ids::cabOn, 0.0f);
    actions.chooseCab (indexOf ("amp.wav"));
    EXPECT_EQ (store.currentUserCab(), indexOf ("amp.wav"));
    EXPECT_GT (host.value (ids::cabOn), 0.5f);
    EXPECT_EQ (rebinds, 1);
    actions.toggleCab();
    EXPECT_LT (host.value (ids::cabOn), 0.5f);
    // The pending batch is closed once by chooseCab and once by toggleCab.
    EXPECT_EQ (closes, 2);
}

//==============================================================================
TEST (DesktopTrash, JucesMoveComesFirstAndTheFreedesktopLayoutTakesOverWhenItFails)
{
    test::TemporaryFolder folder;
    const auto trashFolder = folder / "Trash";
    const auto file = folder / "Odd name %.wav";
    ASSERT_TRUE (file.replaceWithText ("ir"));

    int systemCalls = 0;
    // The system's move is handed in as a function, so the test can watch it or make it fail
    // without touching the real trash. When it succeeds, the trash folder given as second argument
    // is not even created.
    DesktopTrash viaSystem ([&systemCalls, &folder] (const juce::File& f) { ++systemCalls; return f.moveFileTo (folder / "system.wav"); },
                            trashFolder);
    ASSERT_TRUE (viaSystem.moveToTrash (file));
    EXPECT_EQ (systemCalls, 1);
    EXPECT_TRUE ((folder / "system.wav").existsAsFile());
    EXPECT_FALSE (trashFolder.exists());

    // The system's move always fails here, which forces the folder layout with its files and info
    // parts.
    DesktopTrash ownLayout ([] (const juce::File&) { return false; }, trashFolder);

    // The same name goes in twice. The second file must not replace the first, so it gets .2
    // before its extension, and its info record follows that name.
    for (int round = 1; round <= 2; ++round)
    {
        ASSERT_TRUE (file.replaceWithText ("ir " + juce::String (round)));
        ASSERT_TRUE (ownLayout.moveToTrash (file));
        EXPECT_FALSE (file.exists());
    }

    EXPECT_EQ (trashFolder.getChildFile ("files/Odd name %.wav").loadFileAsString(), "ir 1");
    EXPECT_EQ (trashFolder.getChildFile ("files/Odd name %.2.wav").loadFileAsString(), "ir 2");
    const auto info = trashFolder.getChildFile ("info/Odd name %.wav.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=/"));
    // The path in the record is percent-encoded, a space as %20 and the percent sign as %25, while
    // the file under files keeps its plain name.
    EXPECT_TRUE (info.contains ("/Odd%20name%20%25.wav\n"));
    // Only the start of the year is compared, so the check does not depend on the day it runs.
    EXPECT_TRUE (info.contains ("\nDeletionDate=20"));
    EXPECT_TRUE (trashFolder.getChildFile ("info/Odd name %.2.wav.trashinfo").existsAsFile());
}

TEST (DesktopTrash, AnUnwritableTrashLeavesTheFileAndNoRecord)
{
    test::TemporaryFolder folder;
    const auto trashFolder = folder / "Trash";
    const auto file = folder / "keep.wav";
    ASSERT_TRUE (file.replaceWithText ("ir"));

    // A plain file where the trash keeps its files: nothing can go in.
    ASSERT_TRUE (trashFolder.createDirectory());
    ASSERT_TRUE (trashFolder.getChildFile ("files").replaceWithText ("not a folder"));

    DesktopTrash trash ([] (const juce::File&) { return false; }, trashFolder);
    EXPECT_FALSE (trash.moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
    // A record left behind here would list a file that the trash does not hold, so a failed move
    // must leave neither.
    EXPECT_FALSE (trashFolder.getChildFile ("info/keep.wav.trashinfo").exists());
    EXPECT_FALSE (trash.moveToTrash (folder / "missing.wav"));
}

TEST (DesktopTrash, TheDefaultFolderFollowsAnAbsoluteXdgDataHome)
{
    // The environment belongs to the whole process, so the value is kept here and put back at the
    // end for the tests that follow.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    setenv ("XDG_DATA_HOME", "/tmp/data-home", 1);
    EXPECT_EQ (DesktopTrash::defaultTrashFolder(), juce::File ("/tmp/data-home/Trash"));
    // A relative path is ignored, and the default below the home folder is used as if the variable
    // were not set.
    setenv ("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ (DesktopTrash::defaultTrashFolder(), juce::File ("~/.local/share/Trash"));
    setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
}
} // namespace
