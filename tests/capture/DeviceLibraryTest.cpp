/*
 * Builds small device libraries on disk and checks what a DeviceLibrary scan makes of them. Each
 * test writes rig folders, zip packages or loose model files below a temporary folder, scans it
 * through LibraryFolders, and looks at the resulting packs by name or in display order. Several
 * tests then pass a found pack to readPackageEntry, which reports a refused or absent entry as an
 * empty block. The files must be in place before the scan, since the tests look only at the packs
 * of the library it returned.
 */
#include "capture/device/DeviceLibrary.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>


using tamsvik::device::DeviceLibrary;
using tamsvik::device::readPackageEntry;
using tamsvik::test::TemporaryFolder;

namespace
{
// The arguments are pasted into the JSON without escaping, so they must not contain quotes or
// backslashes. The rig has one stage with a numeric Gain, a channel switch and a single file
// captured at Gain 5.
std::string rigText (const std::string& rigId, const std::string& slot = "amp", const std::string& family = {},
                     const std::string& tone = "clean", const std::string& name = {})
{
    return R"({"format":"tamsvikrig","schema":3,"rig_id":")" + rigId + R"(","family_id":")" + family + R"(","name":")" + name
           + R"(","chain":[{"kind":"nam","slot":")" + slot + R"(","tone_type":")" + tone
           + R"(","controls":[{"name":"Gain","role":"gain","sweep":10,"values":["0","5","10"]},{"name":"Ch","role":"channel","values":["A","B"]}],"files":[{"file":"a.nam","settings":{"Gain":"5","Ch":"A"}}]}]})";
}

// Missing parent folders are created too, so callers can pass a sub-folder that does not exist
// yet.
juce::File makeRigFolder (const juce::File& parent, const juce::String& name, const std::string& text)
{
    const auto folder = parent.getChildFile (name);
    folder.createDirectory();
    folder.getChildFile ("rig.json").replaceWithText (text);
    return folder;
}

/** An input stream of zeros that never holds them in memory. */
class ZeroStream : public juce::InputStream
{
public:
    explicit ZeroStream (juce::int64 length) : total (length) {}
    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override { position = p; return true; }

    int read (void* dest, int bytes) override
    {
        // The count is clamped to what is left: at position 95 of 100, a request for 20 gives 5.
        // Past the end the rest is negative, and the jmax calls below turn that into 0 before it
        // becomes a size_t.
        const auto n = (int) juce::jmin ((juce::int64) bytes, total - position);
        std::memset (dest, 0, (size_t) juce::jmax (0, n));
        position += juce::jmax (0, n);
        return juce::jmax (0, n);
    }

private:
    juce::int64 total, position = 0;
};

// The builder takes ownership of the streams in entries and deletes them, so each must come from
// new and be used for one zip only.
juce::File makeZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::InputStream*>>& entries)
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, stream] : entries)
        builder.addEntry (stream, 9, name, juce::Time::getCurrentTime());

    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
    return file;
}

juce::InputStream* textStream (const std::string& text)
{
    // The last argument makes the stream keep its own copy, because callers pass temporary strings
    // that are gone before the zip is written.
    return new juce::MemoryInputStream (text.data(), text.size(), true);
}

juce::StringArray namesOf (const DeviceLibrary& library)
{
    juce::StringArray names;

    for (const auto& pack : library.packs())
        names.add (pack.displayName());

    return names;
}

// The result points into the library's own list, so the library must outlive it. Null means no
// pack has that display name.
const DeviceLibrary::Pack* findPack (const DeviceLibrary& library, const juce::String& name)
{
    for (const auto& pack : library.packs())
        if (pack.displayName() == name)
            return &pack;

    return nullptr;
}

struct LibraryFolders
{
    // temp has to stay the first member: the two folders below are initialised from it.
    TemporaryFolder temp;
    juce::File factory = temp / "Factory";
    juce::File user = temp / "Devices";

    LibraryFolders()
    {
        factory.createDirectory();
        user.createDirectory();
    }

    DeviceLibrary scan (const juce::StringArray& setList = {}, int mode = DeviceLibrary::keepAll) const
    {
        return DeviceLibrary (mode, factory, user, setList);
    }
};

TEST (DeviceLibrary, FactoryEntriesComeOnlyFromTheSetList)
{
    LibraryFolders folders;
    makeRigFolder (folders.factory, "Listed", rigText ("r1"));
    makeRigFolder (folders.factory, "Unlisted", rigText ("r2"));

    // The folder exists in the factory location, but without a set list it is not picked up.
    EXPECT_EQ (folders.scan().size(), 0);

    const auto library = folders.scan ({ "Listed" });
    ASSERT_EQ (library.size(), 1);
    EXPECT_TRUE (library.packs()[0].isFactory);
    EXPECT_EQ (library.packs()[0].name, "Listed");
    EXPECT_EQ (library.packs()[0].key, "r1");
}

TEST (DeviceLibrary, FindsPackagesFoldersAndLooseModels)
{
    LibraryFolders folders;
    // The upper-case extension and entry name check that case is ignored. The display name ends
    // before ".v2", and the name inside rig.json becomes the alias.
    makeZip (folders.user.getChildFile ("Lead.v2.TAMSVIKRIG.ZIP"), { { "RIG.JSON", textStream (rigText ("z1", "amp", {}, "crunch", "Zipped Lead")) } });
    makeRigFolder (folders.user.getChildFile ("Amps"), "Clean Box", rigText ("f1"));
    makeRigFolder (folders.user, "Studio", rigText ("s1", "Studio"));
    makeRigFolder (folders.user, "Empty chain", R"({"format":"tamsvikrig","chain":[]})");
    // Unlike the accepted rigs, this one has its schema as a quoted string and a stage with
    // neither slot nor files.
    makeRigFolder (folders.user, "NotARig", R"({"format":"tamsvikrig","schema":"3","chain":[{"kind":"nam"}]})");
    // The empty gear_model leaves the slot to decide the gear class, and the blanks around the
    // alias must be trimmed.
    folders.user.getChildFile ("Fuzz.nam").replaceWithText (R"({"metadata":{"gear_model":"","slot":"pedal","alias":" Fz "}})");
    // A loose model whose metadata can't be parsed is still listed, just without a gear class.
    folders.user.getChildFile ("Plain.nam").replaceWithText ("not json");

    auto deep = folders.user;

    for (int level = 1; level <= 9; ++level)
        deep = deep.getChildFile ("L" + juce::String (level));

    // The depth limit is tested from both sides: "Eight" lies below eight nested folders and is
    // found, "Nine" lies below nine and is not.
    makeRigFolder (deep.getParentDirectory(), "Eight", rigText ("d8"));
    makeRigFolder (deep, "Nine", rigText ("d9"));

    const auto library = folders.scan();
    const auto names = namesOf (library);
    EXPECT_FALSE (names.contains ("Studio"));
    EXPECT_FALSE (names.contains ("Empty chain"));
    EXPECT_FALSE (names.contains ("NotARig"));
    EXPECT_FALSE (names.contains ("Nine"));
    ASSERT_TRUE (names.contains ("Eight"));

    const auto* zip = findPack (library, "Lead");
    ASSERT_NE (zip, nullptr);
    EXPECT_TRUE (zip->isZip);
    EXPECT_EQ (zip->alias, "Zipped Lead");
    EXPECT_EQ (zip->toneClass, 2);
    EXPECT_EQ (zip->gearClass, 1);

    const auto* grouped = findPack (library, "Clean Box");
    ASSERT_NE (grouped, nullptr);
    EXPECT_EQ (grouped->groups, juce::StringArray ("Amps"));
    ASSERT_FALSE (grouped->stages.empty());
    EXPECT_EQ (grouped->stages[0].kind, 0);
    // Of the two controls in rigText only Gain stays a control. Ch has the channel role and ends
    // up among the selectors.
    ASSERT_EQ (grouped->stages[0].controls.size(), 1u);
    EXPECT_EQ (grouped->stages[0].controls[0].steps, 10);
    EXPECT_EQ (grouped->stages[0].controls[0].defaultLabel, "5");
    ASSERT_EQ (grouped->stages[0].selectors.size(), 1u);

    const auto* fuzz = findPack (library, "Fuzz");
    ASSERT_NE (fuzz, nullptr);
    EXPECT_TRUE (fuzz->isLooseModel);
    EXPECT_EQ (fuzz->gearClass, 0);
    EXPECT_EQ (fuzz->alias, "Fz");
    // A loose model gets a chain of one stage that names the model file itself, so it can be used
    // like a rig.
    ASSERT_EQ (fuzz->rig.chain.size(), 1u);
    EXPECT_EQ (fuzz->rig.chain[0].models.modelFiles[0].file, "Fuzz.nam");

    const auto* plain = findPack (library, "Plain");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->gearClass, 2);
}

TEST (DeviceLibrary, ModeKeepsItsGearClassAndDevicesOfNoClass)
{
    LibraryFolders folders;
    makeRigFolder (folders.user, "Pedal", rigText ("p", "pedal"));
    makeRigFolder (folders.user, "Amp", rigText ("a", "amp"));
    // An empty slot gives no gear class, and such a device has to appear in every mode.
    makeRigFolder (folders.user, "None", rigText ("n", ""));

    const struct { int mode; const char* kept; } cases[] = { { 0, "None,Pedal" }, { 1, "Amp,None" }, { 2, "Amp,None,Pedal" } };

    for (const auto& c : cases)
    {
        auto names = namesOf (folders.scan ({}, c.mode));
        // Sorted by name, so that this test does not depend on the display order.
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (","), c.kept) << c.mode;
    }
}

TEST (DeviceLibrary, DuplicateRigIdsKeepOneEntry)
{
    // Both times lie in the past and a fixed hour apart, so the outcome does not depend on how
    // fast the folders are written.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    const auto later = past + juce::RelativeTime::hours (1);

    struct Case
    {
        const char* what;
        bool firstFactory;
        juce::Time firstTime, secondTime;
        const char* firstName;
        const char* secondName;
        const char* kept;
        bool keptFactory;
    };

    const Case cases[] = {
        { "factory wins over a newer user copy", true, past, later, "Fac", "User", "Fac", true },
        { "the newer of two user copies wins", false, later, past, "Newer", "Older", "Newer", false },
        { "the newer second user copy replaces", false, past, later, "Older", "Newer", "Newer", false },
        { "equal times: the lower name wins", false, past, past, "Beta", "Alpha", "Alpha", false },
    };

    for (const auto& c : cases)
    {
        LibraryFolders folders;
        const auto firstParent = c.firstFactory ? folders.factory : folders.user;
        const auto first = makeRigFolder (firstParent, c.firstName, rigText ("same"));
        const auto second = makeRigFolder (folders.user, c.secondName, rigText ("same"));
        // The times are set after both folders are complete, since writing rig.json into a folder
        // would change its modification time again.
        first.setLastModificationTime (c.firstTime);
        second.setLastModificationTime (c.secondTime);

        // The set list names the first folder in each case. Where that is a user folder, the
        // factory location has no such entry and the list adds nothing.
        const auto library = folders.scan ({ c.firstName });
        ASSERT_EQ (library.size(), 1) << c.what;
        EXPECT_EQ (library.packs()[0].name, c.kept) << c.what;
        EXPECT_EQ (library.packs()[0].isFactory, c.keptFactory) << c.what;
    }
}

TEST (DeviceLibrary, DisplayOrderGroupsFamiliesAndFolders)
{
    LibraryFolders folders;
    makeRigFolder (folders.user, "Lead 10", rigText ("l10", "amp", "lead", "crunch"));
    makeRigFolder (folders.user, "Lead 2", rigText ("l2", "amp", "lead", "crunch"));
    makeRigFolder (folders.user, "Lead 3", rigText ("l3", "amp", "lead", "clean"));
    makeRigFolder (folders.user, "Alpha", rigText ("al"));
    makeRigFolder (folders.user.getChildFile ("b10"), "InB10", rigText ("b10"));
    makeRigFolder (folders.user.getChildFile ("b9"), "InB9", rigText ("b9"));
    makeRigFolder (folders.factory, "Zeta", rigText ("z"));

    // The factory device comes first although its name sorts last. Devices directly in the user
    // folder precede those in sub-folders. Within the lead family clean comes before crunch, and
    // numbers compare by value: 2 before 10, b9 before b10.
    EXPECT_EQ (namesOf (folders.scan ({ "Zeta" })).joinIntoString (","), "Zeta,Alpha,Lead 3,Lead 2,Lead 10,InB9,InB10");
}

TEST (DeviceLibrary, DisplayGroupsGetTitlesAndTheirMembersLabels)
{
    struct Member
    {
        const char* folder;
        const char* alias;
    };

    struct Case
    {
        const char* what;
        std::vector<Member> members;
        const char* expected; // title: label per member, in display order
    };

    // Titles are made from whole words. "Lead 10", "Lead 2" and "Lead 3" share "Lead", which
    // leaves 10, 2 and 3 as labels, shown in numeric order. "Box" beside "Box Two" would be left
    // with an empty label, so it keeps its name.
    const Case cases[] = {
        { "shared leading words make the title, the rest the labels",
          { { "Lead 10", "" }, { "Lead 2", "" }, { "Lead 3", "" } }, "Lead: 2,3,10" },
        { "distinct aliases label the members", { { "Big Amp Clean", "Shiny" }, { "Big Amp Dirty", "Gritty" } }, "Big Amp: Shiny,Gritty" },
        { "aliases equal but for case do not", { { "Big Amp Clean", "Same" }, { "Big Amp Dirty", "same" } }, "Big Amp: Clean,Dirty" },
        { "a missing alias does not", { { "Big Amp Clean", "Shiny" }, { "Big Amp Dirty", "" } }, "Big Amp: Clean,Dirty" },
        { "nothing shared: the family id is the title", { { "Red", "" }, { "Blue", "" } }, "fam: Blue,Red" },
        { "a name that is all shared words keeps it whole", { { "Box", "" }, { "Box Two", "" } }, "Box: Box,Two" },
        { "a device alone", { { "Solo Amp", "" } }, "Solo Amp: Solo Amp" },
    };

    for (const auto& c : cases)
    {
        LibraryFolders folders;
        int id = 0;

        // Each member gets its own rig id, as equal ids would be merged into one entry. The shared
        // family id is what puts them into one group.
        for (const auto& m : c.members)
            makeRigFolder (folders.user, m.folder, rigText ("r" + std::to_string (id++), "amp", "fam", "clean", m.alias));

        const auto library = folders.scan();
        // Stops here on an empty library, because front() below needs at least one pack.
        ASSERT_FALSE (library.packs().empty()) << c.what;
        juce::StringArray labels;

        for (const auto& pack : library.packs())
        {
            EXPECT_EQ (pack.groupTitle, library.packs().front().groupTitle) << c.what;
            labels.add (pack.label);
        }

        EXPECT_EQ (library.packs().front().groupTitle + ": " + labels.joinIntoString (","), c.expected) << c.what;
    }

    // A device in a sub-folder is a group of its own.
    LibraryFolders folders;
    // The title comes from the folder name, while the alias becomes the label.
    makeRigFolder (folders.user.getChildFile ("Amps"), "Deep One", rigText ("d", "amp", {}, "clean", "Named"));
    const auto library = folders.scan();
    ASSERT_EQ (library.size(), 1);
    const auto& grouped = library.packs().front();
    EXPECT_EQ (grouped.groupTitle, "Deep One");
    EXPECT_EQ (grouped.label, "Named");
}

TEST (DeviceLibrary, ControlsCarryTheirCapturedPositions)
{
    LibraryFolders folders;
    // The files list Gain 10 before 5 and none uses 0, and both have Voice at Bright. The captures
    // must therefore come out sorted, without the unused 0, and with Bright only once.
    makeRigFolder (folders.user, "Rig", R"({"format":"tamsvikrig","chain":[{"kind":"nam","slot":"amp","controls":[)"
                                        R"({"name":"Gain","role":"gain","sweep":10,"values":["0","5","10"]},)"
                                        R"({"name":"Voice","values":["Dark","Bright","Hot"]},)"
                                        R"({"name":"Ch","role":"channel","values":["A","B"]}],"files":[)"
                                        R"({"file":"a.nam","settings":{"Gain":"10","Voice":"Bright","Ch":"A"}},)"
                                        R"({"file":"b.nam","settings":{"Gain":"5","Voice":"Bright","Ch":"B"}}]}]})");

    const auto library = folders.scan();
    ASSERT_EQ (library.size(), 1);
    const auto& controls = library.packs()[0].stages.at (0).controls;
    // Two, not three: the channel control is not counted among the controls.
    ASSERT_EQ (controls.size(), 2u);

    EXPECT_EQ (controls[0].captures, (std::vector<double> { 5.0, 10.0 })) << "numbers, in the control's order";
    EXPECT_TRUE (controls[0].labels.empty()) << "a numeric control's positions are not named";
    EXPECT_EQ (controls[1].captures, (std::vector<double> { 1.0 })) << "a named position counts by its index";
    EXPECT_EQ (controls[1].labels, (std::vector<juce::String> { "Dark", "Bright", "Hot" }));
}

TEST (DeviceLibrary, EntryNamesStayInsideTheirPackage)
{
    LibraryFolders folders;
    const auto outside = folders.temp / "secret.nam";
    outside.replaceWithText ("secret");
    const auto rig = makeRigFolder (folders.user, "Rig", rigText ("r"));
    rig.getChildFile ("model.nam").replaceWithText ("inside");
    rig.getChildFile ("sub").createDirectory();
    rig.getChildFile ("sub/deeper.nam").replaceWithText ("deeper");
    // The link's name lies inside the package, but its target does not. The target exists and is
    // readable, so an empty result for it means a refusal and not a missing file.
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), rig.getChildFile ("link.nam").getFullPathName().toRawUTF8()), 0);

    const auto library = folders.scan();
    const auto* pack = findPack (library, "Rig");
    ASSERT_NE (pack, nullptr);

    EXPECT_EQ (readPackageEntry (*pack, "model.nam").toString(), "inside");
    EXPECT_EQ (readPackageEntry (*pack, "sub/deeper.nam").toString(), "deeper");

    // Covers parent steps, a link, an empty name, absolute paths, a drive prefix and a plain
    // missing file. All of them give the same empty result.
    for (const auto* hostile : { "../secret.nam", "sub/../../secret.nam", "link.nam", "", "/etc/passwd",
                                 outside.getFullPathName().toRawUTF8(), "C:secret.nam", "missing.nam" })
        EXPECT_EQ (readPackageEntry (*pack, hostile).getSize(), 0u) << hostile;
}

TEST (DeviceLibrary, OversizedEntriesAreRefusedUnread)
{
    LibraryFolders folders;
    // The padding alone is as long as the limit, so the text around it pushes the file over. It
    // remains valid JSON.
    const std::string padded = R"({"format":"tamsvikrig","pad":")" + std::string ((size_t) tamsvik::device::maxRigJsonBytes, 'a')
                               + R"(","chain":[{"kind":"nam","slot":"amp"}]})";
    makeRigFolder (folders.user, "BigFolder", padded);
    makeZip (folders.user.getChildFile ("BigZip.tamsvikrig.zip"), { { "rig.json", textStream (padded) } });
    // The small rig.json lets this package be listed. Its model is one byte over the entry limit,
    // and ZeroStream supplies it without allocating that much memory.
    makeZip (folders.user.getChildFile ("Bomb.tamsvikrig.zip"),
             { { "rig.json", textStream (rigText ("bomb")) },
               { "model.nam", new ZeroStream (tamsvik::device::maxEntryBytes + 1) },
               { "small.nam", textStream ("0123456789") } });

    const auto library = folders.scan();
    EXPECT_EQ (namesOf (library).joinIntoString (","), "Bomb");

    const auto& bomb = library.packs()[0];
    EXPECT_EQ (readPackageEntry (bomb, "model.nam").getSize(), 0u);
    // Entry names in a zip are matched without regard to case.
    EXPECT_EQ (readPackageEntry (bomb, "SMALL.NAM").getSize(), 10u);
    // A limit of 9 refuses the 10-byte entry as a whole instead of returning its first 9 bytes.
    EXPECT_EQ (readPackageEntry (bomb, "small.nam", 9).getSize(), 0u);
    EXPECT_EQ (readPackageEntry (bomb, "../small.nam").getSize(), 0u);
}
TEST (DeviceLibrary, FifosAndDeviceLinksAreSkippedWithoutBlockingTheScan)
{
    LibraryFolders folders;
    const auto path = [&folders] (const char* name) { return folders.user.getChildFile (name).getFullPathName().toStdString(); };
    // Opening a FIFO for reading blocks until a writer appears, and none does here. There is one
    // for each kind of file name, so each has to be recognised before it is opened.
    const std::vector<std::string> fifos { path ("trap.nam"), path ("trap.trov"), path ("trap.tamsvikrig.zip") };

    for (const auto& fifo : fifos)
        ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);

    // These links lead to devices that deliver bytes without end, so reading one to its end would
    // not finish.
    ASSERT_EQ (symlink ("/dev/zero", path ("zero.nam").c_str()), 0);
    ASSERT_EQ (symlink ("/dev/urandom", path ("random.trov").c_str()), 0);
    const auto rig = makeRigFolder (folders.user, "Rig", rigText ("r"));
    // This FIFO sits inside a valid rig: the rig must still be listed, and only reading this entry
    // fails.
    ASSERT_EQ (mkfifo (rig.getChildFile ("model.nam").getFullPathName().toRawUTF8(), 0600), 0);
    folders.user.getChildFile ("Fuzz.nam").replaceWithText (R"({"metadata":{"alias":"Fz"}})");

    // Runs on its own thread, so that the test can give up waiting if the scan hangs.
    auto scan = std::async (std::launch::async, [&folders] { return folders.scan(); });

    if (scan.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        // Opening the other end lets a blocked reader go, so that the test ends.
        for (const auto& fifo : fifos)
            close (open (fifo.c_str(), O_WRONLY | O_NONBLOCK));

        // FAIL returns from the test, and the destructor of the future then waits for the scan.
        // That is why the readers are released first. O_NONBLOCK makes the open fail at once where
        // no reader is waiting.
        FAIL() << "the scan blocked on a FIFO";
    }

    const auto library = scan.get();
    const auto names = namesOf (library);
    // The ordinary entries next to the traps must still be found, so giving up on the whole folder
    // would not pass.
    EXPECT_TRUE (names.contains ("Fuzz")) << names.joinIntoString (",");
    EXPECT_TRUE (names.contains ("Rig")) << names.joinIntoString (",");

    const auto* pack = findPack (library, "Rig");
    ASSERT_NE (pack, nullptr);
    // This read runs on the test's own thread without a time limit, so it must return empty
    // without waiting for a writer.
    EXPECT_EQ (readPackageEntry (*pack, "model.nam").getSize(), 0u);
}
} // namespace
