// The preset menu over a real processor: its items, prompts and boxes, the
// Init state, and names from a loaded state that must stay inside "Presets".
#include "MenuFixture.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/presets/Presets.h"
#include "panel/PendingEditBatch.h"
#include "panel/PresetMenu.h"

using namespace tamsvik;
using namespace tamsvik::face;
using test::describe;

namespace
{
/** A home folder of the test's own (the user folders lie below it), so
    tests run side by side do not share a "Presets" folder; the previous
    one comes back afterwards. */
struct OwnConfigHome
{
    // Both members are ready before this body runs, so the old HOME is already stored when the new
    // one is set.
    OwnConfigHome() { setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1); }
    // Runs before the folder member is destroyed, so HOME no longer points at the folder when it
    // goes.
    ~OwnConfigHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    test::TemporaryFolder folder;
};

// The menu over real presets on disk, with recorded dialogs and a recorded presenter: prompts,
// questions and popups are answered by the test and never wait for a user.
struct PresetMenuTest : ::testing::Test
{
    PresetMenuTest()
    {
        engine().getChannels().channelNode();
        // Cleared before as well as after each test, because the tests compare the complete list
        // of files in the folder.
        presets.folder().deleteRecursively();
        presets.folder();
        outside().deleteRecursively();
        // The menu's two hooks are only counted here, so a test can tell that a choice called each
        // of them once.
        menu.closePendingBatch = [this] { ++closes; };
        menu.refresh = [this] { ++refreshes; };
    }

    ~PresetMenuTest() override
    {
        presets.folder().deleteRecursively();
        outside().deleteRecursively();
    }

    channels::Engine& engine() { return *surface.getChannelEngine(); }
    juce::File folder() { return presets.folder(); }
    /** The product folder just above "Presets", where a "../" name would lead. */
    juce::File outside() { return presets.folder().getParentDirectory().getChildFile ("x.sorrelwickamp"); }
    // Lists folders as well as files, without going into them, so a folder with a preset's name
    // shows up too. Sorted because the file system gives no fixed order.
    juce::StringArray filesInFolder()
    {
        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
    // Sets the name in the channel state as a loaded state would: no file is made and the text is
    // not cleaned, so it may hold "../" or name a preset that does not exist.
    void setCurrentName (const juce::String& name) { engine().getChannels().channelNode().setProperty ("preset", name, nullptr); }
    // Reads the state at the moment of the choice. Tests about a menu that has been open for a
    // while keep an older state and call handleResult() themselves.
    void choose (int result) { menu.handleResult (menu.readState(), result); }

    // Must stay the first member: HOME has to point at the test's folder before the processor and
    // the presets are made, and until they are gone.
    OwnConfigHome configHome;
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor();
    EditorSurface& surface = editorSurfaceOf (*processor);
    // The engine's host is passed twice, once as each interface. The cast to a reference throws if
    // the host is no PresetHost, so a wrong host stops the test at once.
    channels::Presets presets { engine().getHost(), dynamic_cast<channels::PresetHost&> (engine().getHost()), engine().getChannels() };
    test::RecordingDialogs dialogs;
    test::RecordingPresenter presenter;
    PresetMenu menu { surface, presets, dialogs, presenter };
    int closes = 0, refreshes = 0;
};

TEST_F (PresetMenuTest, ListsInNaturalOrderAndGreysRenameAndDeleteWithoutAFile)
{
    // Saved out of order on purpose. Natural order puts "Lead 2" before "Lead 10"; plain text
    // order would do the opposite.
    for (auto name : { "Lead 10", "Lead 2", "Clean" })
        ASSERT_TRUE (presets.save (name));

    setCurrentName ("Lead 2");
    // In the described lines brackets mark the header, a star the ticked preset and a tilde a
    // greyed item.
    EXPECT_EQ (describe (menu.build (menu.readState())),
               (juce::StringArray { "[Lead 2]", "Clean", "Lead 2 *", "Lead 10", "-", "Save", juce::String::fromUTF8 ("Save as\xe2\x80\xa6"),
                                    juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), "Delete", "-", "Init" }));

    setCurrentName ({});
    const auto none = describe (menu.build (menu.readState()));
    EXPECT_EQ (none[0], "[No preset]");
    EXPECT_EQ (none[7], juce::String::fromUTF8 ("Rename\xe2\x80\xa6 ~"));
    EXPECT_EQ (none[8], "Delete ~");
    EXPECT_FALSE (none.joinIntoString ("|").contains ("*"));

    // A current preset whose file went away: Save prompts, the others are grey.
    setCurrentName ("Gone");
    const auto state = menu.readState();
    EXPECT_FALSE (state.hasFile);
    menu.handleResult (state, PresetMenu::saveId);
    ASSERT_EQ (dialogs.prompts.size(), 1u);
    EXPECT_EQ (dialogs.prompts[0].title, "Save preset");
    EXPECT_EQ (dialogs.prompts[0].text, "Gone");
    // Both hooks have run once although the prompt is still unanswered.
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (refreshes, 1);
}

TEST_F (PresetMenuTest, ItemIdsAndTheChangedHeader)
{
    ASSERT_TRUE (presets.save ("Lead"));
    // Changed after the save, which is what makes the header say so. The save itself made "Lead"
    // the current preset.
    surface.getParameterState().getParameter (ids::gateThreshold)->setValueNotifyingHost (0.9f);
    const auto lines = readMenu (menu.build (menu.readState()));
    EXPECT_EQ (lines[0].text, "Lead  (changed)");
    // Preset ids count up from here in list order. They lie apart from the fixed ids of Save and
    // Init, so a long list cannot run into those.
    EXPECT_EQ (lines[1].itemId, 100);
    EXPECT_EQ (lines[3].itemId, PresetMenu::saveId);
    EXPECT_EQ (lines.back().itemId, PresetMenu::initId);
}

TEST_F (PresetMenuTest, SaveAsTrimsTheTypedNameAndSaveWritesAtOnce)
{
    choose (PresetMenu::saveAsId);
    dialogs.answerPrompt ("  Crunch Lead  ");
    EXPECT_EQ (presets.currentName(), "Crunch Lead");
    EXPECT_TRUE (folder().getChildFile ("Crunch Lead.sorrelwickamp").existsAsFile());

    // The file now exists, so Save must write without a prompt; the count from before shows that
    // none was added.
    const auto prompts = dialogs.prompts.size();
    choose (PresetMenu::saveId);
    EXPECT_EQ (dialogs.prompts.size(), prompts);
    EXPECT_TRUE (dialogs.warnings.empty());

    // A leading dot would hide the file from the list: it is not kept in the name.
    choose (PresetMenu::saveAsId);
    dialogs.answerPrompt (".hidden");
    EXPECT_EQ (presets.currentName(), "hidden");
    EXPECT_TRUE (presets.list().contains ("hidden"));
}

TEST_F (PresetMenuTest, AFailedSaveOrRenameSaysSo)
{
    // A folder that holds a file, where the preset file would go: the write cannot replace it.
    ASSERT_TRUE (folder().getChildFile ("Blocked.sorrelwickamp").getChildFile ("inside").create());
    menu.save ("Blocked");
    ASSERT_EQ (dialogs.warnings.size(), 1u);
    EXPECT_EQ (dialogs.warnings[0].title, "Not saved");
    EXPECT_EQ (dialogs.warnings[0].text, "Blocked");

    // The last preset saved is the current one, so the rename below starts from "Rhythm" while
    // "Lead" is the name already taken.
    ASSERT_TRUE (presets.save ("Lead"));
    ASSERT_TRUE (presets.save ("Rhythm"));
    choose (PresetMenu::renameId);
    EXPECT_EQ (dialogs.prompts.back().title, "Rename preset");
    EXPECT_EQ (dialogs.prompts.back().text, "Rhythm");
    dialogs.answerPrompt ("Lead");
    // Renaming onto an existing preset is refused with a warning, so "Lead" is not overwritten.
    ASSERT_EQ (dialogs.warnings.size(), 2u);
    EXPECT_EQ (dialogs.warnings[1].title, "Not renamed");

    // The same name again is no rename and no failure.
    choose (PresetMenu::renameId);
    dialogs.answerPrompt ("Rhythm");
    EXPECT_EQ (dialogs.warnings.size(), 2u);

    choose (PresetMenu::renameId);
    dialogs.answerPrompt ("Rhythm 2");
    EXPECT_EQ (presets.currentName(), "Rhythm 2");
    // "Blocked" is the folder made above, still in place after the failed save. "Rhythm" is gone,
    // because a rename moves the file and leaves no copy.
    EXPECT_EQ (filesInFolder(), (juce::StringArray { "Blocked.sorrelwickamp", "Lead.sorrelwickamp", "Rhythm 2.sorrelwickamp" }));
}

TEST_F (PresetMenuTest, ANameFromALoadedStateReachesOnlyFilesDirectlyInPresets)
{
    // Bait at the very place "../x" would lead to from the presets folder. Its text is checked
    // after each operation that could reach it.
    ASSERT_TRUE (outside().replaceWithText ("not to be touched"));

    // Save with no file of that name prompts; the answer saves inside the folder.
    setCurrentName ("../x");
    choose (PresetMenu::saveId);
    dialogs.answerPrompt ("../x");
    EXPECT_EQ (outside().loadFileAsString(), "not to be touched");
    // The typed "../x" was cut down to "x", and the file lies in the folder itself.
    EXPECT_EQ (filesInFolder(), (juce::StringArray { "x.sorrelwickamp" }));

    // With its file present, Save writes that file, Rename moves it inside, Delete removes only it.
    const auto named = presets.fileFor ("a/../x");
    ASSERT_EQ (named.getParentDirectory(), folder());
    setCurrentName ("a/../x");
    // Written by hand so that the current name has a file and Save does not prompt. The odd
    // content shows afterwards whether Save really replaced it.
    ASSERT_TRUE (named.replaceWithText ("<old/>"));
    choose (PresetMenu::saveId);
    EXPECT_NE (named.loadFileAsString(), "<old/>");
    EXPECT_EQ (outside().loadFileAsString(), "not to be touched");

    choose (PresetMenu::renameId);
    dialogs.answerPrompt ("b/../../y");
    EXPECT_FALSE (named.exists());
    // "b/../../y" would climb out of the folder if it were used as a path, so the folders one and
    // two levels up are both checked.
    EXPECT_FALSE (folder().getParentDirectory().getChildFile ("y.sorrelwickamp").exists());
    EXPECT_FALSE (folder().getParentDirectory().getParentDirectory().getChildFile ("y.sorrelwickamp").exists());
    // The name is read back from the presets, because the cleaned form of the typed text need not
    // equal what was typed.
    const auto renamed = presets.fileFor (presets.currentName());
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (renamed.getParentDirectory(), folder());

    choose (PresetMenu::deleteId);
    EXPECT_EQ (dialogs.questions.back().title, "Delete preset");
    EXPECT_EQ (dialogs.questions.back().text, "Delete \"" + presets.currentName() + "\"? Its file is removed for good.|Delete|Cancel");
    // The file goes only after this answer; until then the choice has just put the question.
    dialogs.answerQuestion (true);
    EXPECT_FALSE (renamed.exists());
    EXPECT_TRUE (presets.currentName().isEmpty());
    EXPECT_EQ (outside().loadFileAsString(), "not to be touched");
    // The "x" from the first part is still there, so Delete removed the current preset's file and
    // no other.
    EXPECT_EQ (filesInFolder(), (juce::StringArray { "x.sorrelwickamp" }));
    EXPECT_TRUE (dialogs.warnings.empty());
}

TEST_F (PresetMenuTest, ACancelledDeleteKeepsTheFile)
{
    ASSERT_TRUE (presets.save ("Keep"));
    choose (PresetMenu::deleteId);
    dialogs.answerQuestion (false);
    EXPECT_TRUE (presets.exists ("Keep"));
    EXPECT_EQ (presets.currentName(), "Keep");
}

TEST_F (PresetMenuTest, APresetThatIsNotThisAmpsIsNotLoaded)
{
    ASSERT_TRUE (folder().getChildFile ("Foreign.sorrelwickamp").replaceWithText ("<OTHER><x/></OTHER>"));
    ASSERT_TRUE (presets.save ("Gone"));
    // Taken while "Gone" still has its file, which is deleted on the next line. This is a menu
    // that was open while the preset disappeared.
    const auto state = menu.readState();
    ASSERT_TRUE (presets.fileFor ("Gone").deleteFile());

    struct Case
    {
        const char *name, *reason;
    };

    for (const auto& c : { Case { "Foreign", "This is no preset at all, or it is damaged." },
                           Case { "Gone", "\"Gone.sorrelwickamp\" was not read: it does not exist." } })
    {
        // An item's id is firstPresetId plus its place in the state's names, so the old state
        // still leads to the preset that was listed.
        menu.handleResult (state, PresetMenu::firstPresetId + state.names.indexOf (c.name));
        ASSERT_FALSE (dialogs.warnings.empty());
        EXPECT_EQ (dialogs.warnings.back().title, "Not loaded");
        EXPECT_EQ (dialogs.warnings.back().text, juce::String (c.name) + "\n\n" + c.reason);
    }

    // A popup menu returns 0 when it is closed without a choice. That must do nothing, so the
    // count stays at the two warnings from above.
    menu.handleResult (state, 0);
    EXPECT_EQ (dialogs.warnings.size(), 2u);
}

TEST_F (PresetMenuTest, InitKeepsTheTrimClearsThePresetAndAddsOneUndoStep)
{
    auto& state = surface.getParameterState();
    ASSERT_TRUE (presets.save ("Lead"));
    face::setRealValue (state, ids::inTrim, 6.0f);
    face::setRealValue (state, ids::gateThreshold, -20.0f);
    face::setRealValue (state, ids::reverbMix, 80.0f);
    auto& snapshots = surface.getSnapshots();
    // Records the three edits now. Otherwise they would still be open when Init runs, and the
    // count below could not tell its step from theirs.
    snapshots.commitLive();
    const auto undoBefore = snapshots.getHistory (snapshots.getActiveSlot()).undo.size();

    choose (PresetMenu::initId);

    // The input trim keeps the 6 set above; the other values go to those of the Init state,
    // whatever they were before.
    EXPECT_FLOAT_EQ (realValueOf (state, ids::inTrim), 6.0f);
    EXPECT_FLOAT_EQ (realValueOf (state, ids::gateThreshold), -50.0f);
    EXPECT_FLOAT_EQ (realValueOf (state, ids::reverbMix), 30.0f);
    EXPECT_FLOAT_EQ (realValueOf (state, ids::reverbType), 3.0f);
    EXPECT_FLOAT_EQ (realValueOf (state, ids::stereoMode), 0.0f);
    EXPECT_TRUE (presets.currentName().isEmpty());
    const auto& history = snapshots.getHistory (snapshots.getActiveSlot()).undo;
    ASSERT_EQ (history.size(), undoBefore + 1);
    EXPECT_EQ (history.back().label, "Init");
    // Nothing may be left uncommitted, or a later commit would add a second step for the same
    // Init.
    EXPECT_TRUE (snapshots.isClean());
}

// Init from another channel than the first: the processor's own timers run
// meanwhile, and no channel re-apply brings the channel's effect levels back.
TEST_F (PresetMenuTest, InitHoldsItsValuesFromAnyChannelWhileTheTimersRun)
{
    auto& state = surface.getParameterState();

    // Each channel differs from the one before it, so every round really changes the channel.
    for (const int channel : { 2, 3, 5, 1, 4 })
    {
        SCOPED_TRACE (channel);
        face::setRealValue (state, ids::zurerChannel, (float) channel);
        // Gives the timers time to take up the new channel before Init is chosen.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
        choose (PresetMenu::initId);

        // Checked six times over 300 ms and not just once, because a late timer could bring the
        // channel's levels back after a first good reading.
        for (int wait = 0; wait < 6; ++wait)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_FLOAT_EQ (realValueOf (state, ids::reverbMix), 30.0f) << wait;
            EXPECT_FLOAT_EQ (realValueOf (state, ids::delayMix), 0.0f) << wait;
        }
    }
}

TEST_F (PresetMenuTest, ShowingHoldsTheListAsItWasWhenTheMenuOpened)
{
    ASSERT_TRUE (presets.save ("One"));
    juce::Component legend;
    menu.show (&legend);
    ASSERT_EQ (presenter.shown.size(), 1u);
    EXPECT_EQ (presenter.last().options.getTargetComponent(), &legend);

    // "Another" sorts before "One" and becomes the current preset. If the list were read again,
    // the first id would now load "Another"; ending on "One" shows that the id was resolved in the
    // old list and that the preset was loaded.
    ASSERT_TRUE (presets.save ("Another"));
    presenter.last().onResult (PresetMenu::firstPresetId);
    EXPECT_EQ (presets.currentName(), "One");
    EXPECT_TRUE (dialogs.warnings.empty());
}

TEST (PendingEditBatch, QuickEditsBecomeOneLabelledUndoStep)
{
    auto processor = test::makeProcessor();
    auto& surface = editorSurfaceOf (*processor);
    auto& snapshots = surface.getSnapshots();
    auto& state = surface.getParameterState();
    snapshots.commitLive();
    const auto undoBefore = snapshots.getHistory (0).undo.size();

    PendingEditBatch batch (snapshots);
    // Closing a batch without edits is allowed and leaves it empty.
    batch.close();
    EXPECT_FALSE (batch.isPending());

    for (auto value : { -40.0f, -35.0f, -30.0f })
    {
        batch.note (ids::gateThreshold, value, "Gate");
        face::setRealValue (state, ids::gateThreshold, value);
    }

    EXPECT_TRUE (batch.isPending());
    // Three notes for the same parameter count as one pending value, since they are kept by
    // parameter and not by edit.
    EXPECT_EQ (batch.pendingValues().size(), 1);
    batch.close();
    EXPECT_FALSE (batch.isPending());
    EXPECT_EQ (batch.pendingValues().size(), 0);

    const auto& undo = snapshots.getHistory (0).undo;
    // One step for the whole drag, although the parameter was set three times.
    ASSERT_EQ (undo.size(), undoBefore + 1);
    EXPECT_EQ (undo.back().label, "Gate");
    EXPECT_EQ (snapshots.getGestureCount(), 0);

    // An unchanged state records nothing.
    batch.note (ids::gateThreshold, -30.0f, "Gate");
    batch.close();
    EXPECT_EQ (snapshots.getHistory (0).undo.size(), undoBefore + 1);
}
} // namespace
