/*
 * Tests the cabinet side of the channel store in its two forms: drawn cabinets that come from the
 * set and its catalogs, and cabinets that are impulse-response files. For the file form a fixture
 * lays out factory and user files, then refreshes the store, which lists the factory files first
 * and the user's after them. Choosing, renaming and adding go through list indices, while the
 * chosen cabinet is recorded as properties of the host's state. Changes made on disk behind the
 * store's back need refreshCabFiles before the list is read again.
 */
#include "ChannelFixture.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::FakeChannelHost;
using tamsvik::test::writeIr;

namespace
{
// Works on a copy, so the shared set keeps its drawn cabinets for the other tests.
channels::ChannelSet fileBasedSet()
{
    auto set = channels::sorrelwickChannels();
    set.drawnCabinets = false;
    return set;
}

// Keeps the order of the files, so an index into the names is also an index into the list.
juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names;
}

/** A product whose cabinets are impulse-response files: two factory files
    named by the set list, and the user's own. */
struct FileCabinetTest : ::testing::Test
{
    // The members are built before this body runs, so the store exists before the files do. That
    // is why the refresh at the end is needed.
    FileCabinetTest()
    {
        const auto factory = host.folders.factoryFolder();
        writeIr (factory.getChildFile ("IRs/Group/02-blue.wav"), "blue");
        writeIr (factory.getChildFile ("IRs/Group/01-Red-Giant.wav"), "red");
        writeIr (factory.getChildFile ("outside.wav"), "outside");
        factory.getChildFile ("sets").createDirectory();
        // Two of these entries count. The comment, the path that climbs out of IRs, the missing
        // file and the one outside IRs must be skipped.
        factory.getChildFile ("sets/SorrelwickAmp.txt")
            .replaceWithText ("# factory\nIRs/Group/02-blue.wav\nIRs/Group/01-Red-Giant.wav\nIRs/../outside.wav\nIRs/missing.wav\nother.wav\n");

        writeIr (user.getChildFile ("b 10.wav"), "b10");
        writeIr (user.getChildFile ("Sub/b 9.aif"), "b9");
        writeIr (user.getChildFile ("amp.wav"), "amp");
        writeIr (user.getChildFile (".hidden.wav"), "hidden");
        store.refreshCabFiles();
    }

    // The order of these members matters: the host is built from the set, the user folder from the
    // host, and the store from both host and set.
    const channels::ChannelSet set = fileBasedSet();
    FakeChannelHost host { set };
    juce::File user = userIrFolder (host.folders);
    channels::Channels store { host, set };

    juce::var property (const char* name) { return host.state.state.getProperty (name); }
    // Gives -1 for a file that is not listed. Ask again after a change to the list, since
    // positions shift.
    int indexOf (const juce::String& name) { return namesOf (store.cabFiles()).indexOf (name); }
};
} // namespace

TEST (DrawnCabinetList, HasNoFilesAndReadsItsCabinetsFromTheCatalogs)
{
    const auto& set = channels::sorrelwickChannels();
    FakeChannelHost host { set };
    channels::Channels store { host, set };

    EXPECT_TRUE (store.cabFiles().isEmpty());
    EXPECT_EQ (store.currentUserCab(), -1);
    EXPECT_EQ (store.defaultFactoryCab(), -1);
    EXPECT_EQ (store.cabinetTitle (0), "Kind 2 cabinet 0");
    EXPECT_EQ (store.cabinetTitle (11), "Kind 2 cabinet 11");
    // The valid indices are 0 to 11; one past either end gives an empty text.
    EXPECT_EQ (store.cabinetTitle (12), "");
    EXPECT_EQ (store.cabinetTitle (-1), "");
    EXPECT_EQ (store.cabinetDescription (11), "[cabinet]\nkind = 2\nindex = 11");
    EXPECT_EQ (store.cabinetDescription (12), "");
}

TEST (DrawnCabinetList, CabinetIndexFallsBackToTheRowAndIsClamped)
{
    const auto& set = channels::sorrelwickChannels();
    FakeChannelHost host { set };
    channels::Channels store { host, set };

    // Nothing is stored yet, so the index comes from the channel's row in the set.
    EXPECT_EQ (store.cabinetIndex(), set.channels[0].cabinetSlot);

    // Stored values outside 0 to 11 move to the nearer end: 40 becomes 11 and -5 becomes 0.
    const std::pair<int, int> cases[] = { { 40, 11 }, { -5, 0 }, { 6, 6 } };
    for (const auto& [stored, expected] : cases)
    {
        store.channelNode().setProperty ("cabinet_slot", stored, nullptr);
        EXPECT_EQ (store.cabinetIndex(), expected) << stored;
    }
}

TEST (DrawnCabinetList, EntriesWithoutAPresetUseTheirStoredOrADefaultDescription)
{
    auto set = channels::sorrelwickChannels();
    // Without a preset the entry has no title, and its description is made from the box name.
    set.cabinets[1].preset = nullptr;
    set.cabinets[1].box = "oval";
    FakeChannelHost host { set };
    channels::Channels store { host, set };

    EXPECT_EQ (store.cabinetTitle (1), "");
    EXPECT_EQ (store.cabinetDescription (1), "[cabinet]\nbox = oval");
    // The number in the property name is the cabinet's index. Text that is not a description is
    // passed over in favour of the default one.
    store.channelNode().setProperty ("cabinet_slot_1", "not a description", nullptr);
    EXPECT_EQ (store.cabinetDescription (1), "[cabinet]\nbox = oval");
    store.channelNode().setProperty ("cabinet_slot_1", "[cabinet]\nstored", nullptr);
    EXPECT_EQ (store.cabinetDescription (1), "[cabinet]\nstored");
}

TEST_F (FileCabinetTest, ListsTheFactoryFilesTheSetNamesThenTheUsersFilesByName)
{
    // The set names blue before red, but the list is sorted by file name. The user's files ignore
    // the folder "Sub" and sort by number, 9 before 10.
    EXPECT_EQ (namesOf (store.cabFiles()), juce::StringArray ({ "01-Red-Giant.wav", "02-blue.wav", "amp.wav", "b 9.aif", "b 10.wav" }));
    EXPECT_EQ (store.factoryCabCount(), 2);
    EXPECT_EQ (store.defaultFactoryCab(), 0) << "its stem matches the default ignoring case";
    EXPECT_EQ (store.cabRelativePath (1), "Group/02-blue.wav");
    // Index 2 is the first user file, and this path is given for factory files alone.
    EXPECT_EQ (store.cabRelativePath (2), "");
}

TEST_F (FileCabinetTest, ChoosingACabinetRecordsItsBytesAndPath)
{
    const auto amp = indexOf ("amp.wav");
    store.chooseCab (amp);

    EXPECT_EQ (property ("cab_ir_name").toString(), "amp");
    EXPECT_EQ (property ("cab_ir_from").toString(), "amp.wav");
    // The property holds the key under which the host keeps the embedded bytes, so the key must
    // exist there.
    EXPECT_TRUE (host.embedded.count (property ("cab_ir_user").toString()) == 1);
    EXPECT_EQ (store.currentUserCab(), amp);
    EXPECT_EQ (store.currentUserCabName(), "amp");
    EXPECT_EQ (host.stateChanges, 1);

    store.chooseCab (amp);
    store.chooseCab (99);
    EXPECT_EQ (host.stateChanges, 1) << "the current one and a bad index change nothing";

    (user.getChildFile ("noise.wav")).replaceWithText ("not audio");
    store.refreshCabFiles();
    // The contents are not audio, so this choice must fail and leave the earlier cabinet in place.
    store.chooseCab (indexOf ("noise.wav"));
    EXPECT_EQ (property ("cab_ir_name").toString(), "amp");
    EXPECT_EQ (store.cabRelativePath (0), "Group/01-Red-Giant.wav");
}

TEST_F (FileCabinetTest, AChosenFileIsFoundByItsBytesAndItsChangesAreNoticed)
{
    store.chooseCab (indexOf ("b 10.wav"));
    // The move happens without the store. The recorded name no longer matches, so the file can be
    // found just by its bytes.
    ASSERT_TRUE ((user.getChildFile ("b 10.wav")).moveFileTo (user.getChildFile ("renamed.wav")));
    store.refreshCabFiles();

    EXPECT_EQ (store.currentUserCab(), indexOf ("renamed.wav"));
    EXPECT_TRUE (store.userCabFileChanged());
    // Applying the channel records the new name, after which the file no longer counts as changed.
    store.applyChannel();
    EXPECT_EQ (property ("cab_ir_name").toString(), "renamed");
    EXPECT_FALSE (store.userCabFileChanged());

    // Now the reverse: the name stays and the bytes differ, so the file is found by name and
    // reported as changed.
    writeIr (user.getChildFile ("renamed.wav"), "new bytes");
    store.refreshCabFiles();
    EXPECT_EQ (store.currentUserCab(), indexOf ("renamed.wav"));
    EXPECT_TRUE (store.userCabFileChanged());

    store.applyChannel();
    EXPECT_FALSE (store.userCabFileChanged()) << "imported again";
}

TEST_F (FileCabinetTest, AddingFilesFoldersAndZipsCopiesIntoTheUserFolder)
{
    test::TemporaryFolder source;
    writeIr (source / "amp.wav", "another amp");
    writeIr (user.getChildFile ("amp 2.wav"), "amp two");
    // Too large when added as a single file; the copy of the same size inside "Pack" is accepted.
    writeIr (source / "big.wav", "big", 9 * 1024 * 1024);
    writeIr (source / "Pack/inner.wav", "inner");
    writeIr (source / "Pack/big.wav", "big", 9 * 1024 * 1024);
    (source / "notes.txt").replaceWithText ("no");

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("RIFFzip", 7), true), 9, "Zipped/z.wav", juce::Time (2024, 0, 1, 12, 0));
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("RIFFesc", 7), true), 9, "../escape.wav", juce::Time (2024, 0, 1, 12, 0));
    {
        // The inner scope closes the stream, so the archive is complete on disk before it is
        // added.
        juce::FileOutputStream out (source / "set.zip");
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    // Takes in "amp 2.wav", written after the fixture's refresh; otherwise the count before adding
    // would be one short.
    store.refreshCabFiles();
    const auto before = store.cabFiles().size();
    // The last two sources already belong to the user folder: a file inside it, and the folder
    // that holds it. Neither may add anything.
    const auto result = store.addCabFiles ({ source / "amp.wav", source / "big.wav", source / "Pack", source / "set.zip",
                                             source / "notes.txt", user.getChildFile ("amp.wav"), user.getParentDirectory() });

    EXPECT_EQ (result.tooLarge, juce::StringArray ({ "big.wav" }));
    EXPECT_TRUE ((user.getChildFile ("amp 3.wav")).existsAsFile());
    EXPECT_TRUE ((user.getChildFile ("Pack/inner.wav")).existsAsFile());
    EXPECT_TRUE ((user.getChildFile ("Pack/big.wav")).existsAsFile()) << "the size limit is for single files";
    EXPECT_TRUE ((user.getChildFile ("Zipped/z.wav")).existsAsFile());
    EXPECT_FALSE ((user.getChildFile ("big.wav")).exists());
    EXPECT_FALSE (user.getParentDirectory().getChildFile ("escape.wav").exists());
    EXPECT_FALSE (user.getSiblingFile ("IRs 2").exists()) << "a folder that holds the user folder is refused";

    // The folder's big file is copied but not listed.
    EXPECT_EQ (result.added, 3);
    EXPECT_EQ (store.cabFiles().size(), before + 3);
    ASSERT_GE (result.firstNew, store.factoryCabCount());
    EXPECT_FALSE (namesOf (store.cabFiles()).contains ("big.wav"));
}

TEST_F (FileCabinetTest, RenamingMovesUserFilesAndTheNamesThatPointAtThem)
{
    store.chooseCab (indexOf ("amp.wav"));
    store.channelNode();
    // Saves the channel under a child node, so there is a second place that names the cabinet and
    // has to follow a rename.
    store.storeChannel (store.channelNode().getOrCreateChildWithName ("channel", nullptr));
    writeIr (user.getChildFile ("taken.wav"), "taken");
    store.refreshCabFiles();

    struct Case
    {
        const char *from, *newName;
        bool ok;
        const char* expectedFile;
    };

    // The cases run in sequence, each starting from the file the one before left behind. A typed
    // extension is dropped and the real one kept, so "  louder.aif " gives "louder.wav". A slash
    // inside a name is removed, while a taken, empty or climbing name is refused.
    const Case cases[] = {
        { "amp.wav", "Amp", true, "Amp.wav" },
        { "Amp.wav", "Amp", true, "Amp.wav" },
        { "Amp.wav", "  louder.aif ", true, "louder.wav" },
        { "louder.wav", "taken", false, "louder.wav" },
        { "louder.wav", "", false, "louder.wav" },
        { "louder.wav", ".wav", false, "louder.wav" },
        { "louder.wav", "../up", false, "louder.wav" },
        { "louder.wav", "a/b", true, "ab.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newName);
        const auto n = indexOf (c.from);
        ASSERT_GE (n, 0);
        EXPECT_EQ (store.renameCab (n, c.newName), c.ok);
        EXPECT_TRUE (user.getChildFile (c.expectedFile).existsAsFile());
        EXPECT_TRUE ((user.getChildFile ("taken.wav")).existsAsFile());

        const auto stem = user.getChildFile (c.expectedFile).getFileNameWithoutExtension();
        // Checked after refused renames too: the state must go on naming the file that is really
        // there.
        EXPECT_EQ (property ("cab_ir_name").toString(), stem);
        EXPECT_EQ (store.channelNode().getChild (0)["cabinet"].toString(), stem);
    }

    EXPECT_FALSE ((user.getChildFile ("amp.wav")).exists()) << "a change of letter case is a real rename";
    // Index 0 is a factory file, which cannot be renamed.
    EXPECT_FALSE (store.renameCab (0, "factory rename"));
    // No rename may have put a file beside the user folder, as "../up" would.
    EXPECT_EQ (user.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);
}
