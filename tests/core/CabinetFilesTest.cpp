/*
 * Tests the helpers that recognise, list, order and name impulse-response files and copy them from
 * folders and zip archives into the user's folder. Most tests build a small tree in a temporary
 * folder, run one helper and compare the relative paths it returns or leaves on disk. The import
 * tests pass an ImportBudget made for the destination root, which limits bytes and file count and
 * refuses targets outside that root. Links are made with the POSIX symlink call.
 */
#include "core/cabinets/CabinetImport.h"
#include "core/cabinets/UserIrFiles.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tamsvik;

namespace
{
// Writes zero bytes, so the name alone can mark the file as audio. The function returns void
// because the ASSERT macros need that.
void makeFile (const juce::File& file, juce::int64 size = 16)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::MemoryBlock bytes ((size_t) size, true);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Keeps the order of the given paths, so a test can check the order of a listing; filesBelow sorts
// instead.
juce::StringArray namesBelow (const juce::File& root, const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getRelativePathFrom (root));
    return names;
}

juce::StringArray filesBelow (const juce::File& root)
{
    juce::StringArray names;
    // Links are not followed, so a link back to a parent folder cannot make this search run in
    // circles. Hidden files are included and would show up if an import copied them.
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        names.add (file.getRelativePathFrom (root));
    // The sort is by character code, where a space comes before a slash: "Pack 2/a.wav" stands
    // before "Pack/a.wav".
    names.sort (false);
    return names;
}

struct ZipEntry
{
    // Written into the archive as it stands, so it can hold "..", a leading slash or, for a
    // folder, a trailing one.
    juce::String name;
    juce::int64 size;
};

juce::File makeZip (const juce::File& zip, const std::vector<ZipEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
    {
        // JUCE copies an empty block through a null pointer: give empty entries no block.
        auto* stream = entry.size > 0 ? new juce::MemoryInputStream (juce::MemoryBlock ((size_t) entry.size, true), true)
                                      : new juce::MemoryInputStream (nullptr, 0, false);
        // The builder takes ownership of the stream, which holds its own copy of the temporary
        // block. Months count from zero in juce::Time, so this is the first of January.
        builder.addEntry (stream, 9, entry.name, juce::Time (2024, 0, 1, 12, 0));
    }

    juce::FileOutputStream out (zip);
    // EXPECT and not ASSERT, since a function that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return zip;
}

// 9,437,184 bytes, a size that folder and zip imports must take whole under their default limits.
constexpr juce::int64 nineMiB = 9 * 1024 * 1024;
} // namespace

TEST (UserIrFiles, AcceptsWavAndAiffByExtensionButNoDotFiles)
{
    test::TemporaryFolder folder;
    struct Case
    {
        const char* name;
        bool accepted;
    };

    // The last extension decides, in any letter case: "f.wav.txt" is a text file, and "wav" has no
    // extension at all.
    const Case cases[] = { { "a.wav", true }, { "b.AIFF", true }, { "c.aif", true }, { "d.Wav", true },
                           { ".hidden.wav", false }, { "e.mp3", false }, { "f.wav.txt", false }, { "wav", false } };

    for (const auto& c : cases)
    {
        makeFile (folder / c.name);
        EXPECT_EQ (isAudioFile (folder / c.name), c.accepted) << c.name;
    }

    EXPECT_FALSE (isAudioFile (folder / "missing.wav"));
    // A folder is refused even when its name ends in an audio extension.
    ASSERT_TRUE ((folder / "dir.wav").createDirectory());
    EXPECT_FALSE (isAudioFile (folder / "dir.wav"));
}

TEST (UserIrFiles, ScanSortsFoldersFirstThenNamesNaturally)
{
    test::TemporaryFolder root;
    for (auto name : { "cab 10.wav", "cab 9.wav", "Cab 2.wav", "zeta/x.wav", "Alpha/y.aif", "Alpha/inner/z.wav",
                       "empty/readme.txt", ".git/hidden.wav", "notes.txt" })
        makeFile (root / name);
    ASSERT_TRUE ((root / "void").createDirectory());

    const auto tree = scanIrFolder (root.get());
    juce::StringArray top;
    // The slash marks folders, so the comparison below checks both the name and the kind of each
    // child.
    for (const auto& child : tree.children)
        top.add (child.path.getFileName() + (child.isFolder ? "/" : ""));

    // Numbers compare by value and letter case is ignored, hence 2, 9, 10. Folders without audio
    // files stay in the tree, while ".git" and "notes.txt" are left out.
    EXPECT_EQ (top, juce::StringArray ({ "Alpha/", "empty/", "void/", "zeta/", "Cab 2.wav", "cab 9.wav", "cab 10.wav" }));
    // The flat list goes depth first with folders before files, so "Alpha/inner/z.wav" precedes
    // "Alpha/y.aif".
    EXPECT_EQ (namesBelow (root.get(), listIrFiles (root.get())),
               juce::StringArray ({ "Alpha/inner/z.wav", "Alpha/y.aif", "zeta/x.wav", "Cab 2.wav", "cab 9.wav", "cab 10.wav" }));

    EXPECT_TRUE (scanIrFolder (root / "missing").children.empty());
    EXPECT_TRUE (listIrFiles (root / "missing").isEmpty());
}

TEST (UserIrFiles, ScanEntersLinkedFoldersButNeverLoops)
{
    test::TemporaryFolder root, outside;
    makeFile (root / "a/one.wav");
    makeFile (outside / "far.wav");
    // "a/back" leads to the root that holds it, so a scan that entered it would meet itself again.
    // "a/out" leads to a separate folder and has to be entered.
    ASSERT_EQ (symlink (root.get().getFullPathName().toRawUTF8(), (root / "a/back").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (outside.get().getFullPathName().toRawUTF8(), (root / "a/out").getFullPathName().toRawUTF8()), 0);

    // Files behind a link are listed under the path of the link, and the linked folder sorts
    // before the file beside it.
    EXPECT_EQ (namesBelow (root.get(), listIrFiles (root.get())), juce::StringArray ({ "a/out/far.wav", "a/one.wav" }));
}

TEST (UserIrFiles, CabinetFileOrderComparesFoldersThenNames)
{
    const juce::File base ("/irs");
    // With a base the folders below it are compared first; without one the file name alone
    // decides.
    const CabFileOrder byFolder (base), byName;

    struct Case
    {
        const char *a, *b;
        bool folderFirst, nameFirst;
    };

    // In the first case folder B sorts after folder a, yet a.wav sorts before z.wav, so the two
    // orders disagree. In the last one the names differ only in letter case, and the capitals do
    // not come first.
    const Case cases[] = {
        { "/irs/B/a.wav", "/irs/a/z.wav", false, true },
        { "/irs/g2/z.wav", "/irs/g10/a.wav", true, false },
        { "/irs/x/amp 9.wav", "/irs/x/amp 10.wav", true, true },
        { "/irs/x/AMP.wav", "/irs/x/amp.wav", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (byFolder (juce::File (c.a), juce::File (c.b)), c.folderFirst) << c.a << " " << c.b;
        EXPECT_EQ (byName (juce::File (c.a), juce::File (c.b)), c.nameFirst) << c.a << " " << c.b;
    }
}

TEST (CabinetImport, UniqueChildFileCountsFromTwoBeforeTheFirstDot)
{
    test::TemporaryFolder folder;
    for (auto name : { "amp.wav", "amp 2.wav", "a.b.wav", "plain" })
        makeFile (folder / name);

    struct Case
    {
        const char *name, *expected;
    };

    // Both "amp.wav" and "amp 2.wav" are taken, so the count reaches 3. In "a.b.wav" the number
    // goes before the first dot, not before the extension, and a free name comes back unchanged.
    const Case cases[] = { { "amp.wav", "amp 3.wav" }, { "a.b.wav", "a 2.b.wav" }, { "new.wav", "new.wav" }, { "plain", "plain 2" } };

    for (const auto& c : cases)
        EXPECT_EQ (uniqueChildFile (folder.get(), c.name), folder / c.expected) << c.name;
}

TEST (CabinetImport, FileStemsDropTrackNumbers)
{
    struct Case
    {
        const char *file, *stem, *display;
    };

    // A leading number is cut together with the separators after it, but a name made of digits
    // alone is kept, as nothing would be left. Only one number goes: "03 4x12" becomes "4x12". The
    // display name also turns hyphens and underscores into spaces.
    const Case cases[] = {
        { "02-darth-genocider.wav", "darth-genocider", "darth genocider" },
        { "123.wav", "123", "123" },
        { "7.aif", "7", "7" },
        { "05_ Bright.wav", "Bright", "Bright" },
        { "Greenback_4x12.wav", "Greenback_4x12", "Greenback 4x12" },
        { "1. -_Room.aiff", "Room", "Room" },
        // Digits that run into a letter name the cabinet: no track number to cut.
        { "2x12 Room Air.wav", "2x12 Room Air", "2x12 Room Air" },
        { "4x10_Closed.wav", "4x10_Closed", "4x10 Closed" },
        { "03 4x12.wav", "4x12", "4x12" },
    };

    for (const auto& c : cases)
    {
        // These files do not exist; stem and display name come from the name alone.
        const auto file = juce::File ("/irs").getChildFile (c.file);
        EXPECT_EQ (cabFileStem (file), c.stem) << c.file;
        EXPECT_EQ (cabDisplayName (file), c.display) << c.file;
    }
}

TEST (CabinetImport, FolderCopyTakesAudioFilesOfAnySizeAndRefusesItsOwnDestination)
{
    test::TemporaryFolder source, irs;
    makeFile (source / "pack/big.wav", nineMiB);
    makeFile (source / "pack/sub/small.aif");
    makeFile (source / "pack/readme.txt");
    makeFile (source / "pack/.hidden.wav");
    // The link points back to the folder being copied. Following it would copy the same files
    // again one level further down.
    ASSERT_EQ (symlink ((source / "pack").getFullPathName().toRawUTF8(), (source / "pack/sub/loop").getFullPathName().toRawUTF8()), 0);

    ImportBudget budget (irs.get());
    // The count covers the two audio files; the text file and the hidden one are skipped.
    EXPECT_EQ (copyIrFolder (source / "pack", irs / "pack", budget), 2);
    EXPECT_EQ (filesBelow (irs.get()), juce::StringArray ({ "pack/big.wav", "pack/sub/small.aif" }));
    EXPECT_EQ ((irs / "pack/big.wav").getSize(), nineMiB);

    // A source that holds the destination would copy into itself.
    EXPECT_EQ (copyIrFolder (irs.get(), irs / "pack/again", budget), 0);
    // Source and destination are the same folder here, which must also be refused and leave the
    // files as they were.
    EXPECT_EQ (copyIrFolder (irs / "pack", irs / "pack", budget), 0);
    EXPECT_EQ (filesBelow (irs.get()), juce::StringArray ({ "pack/big.wav", "pack/sub/small.aif" }));
}

TEST (CabinetImport, ZipImportsIntoItsCommonFolderOrOneNamedAfterTheArchive)
{
    test::TemporaryFolder source, irs;
    // The audio entries share the folder "Pack", so it becomes the target. The loose archive has a
    // file at its top level and therefore gets a folder named after the zip.
    const auto pack = makeZip (source / "Pack.zip", { { "Pack/a.wav", 10 }, { "Pack/sub/b.AIF", 10 }, { "Pack/notes.txt", 5 }, { "Pack/", 0 } });
    const auto loose = makeZip (source / "Loose Things.zip", { { "root.wav", 10 }, { "inner/c.wav", 10 } });

    ImportBudget budget (irs.get());
    EXPECT_EQ (importIrZip (pack, irs.get(), budget), 2);
    // A second import does not merge or overwrite: it goes into "Pack 2".
    EXPECT_EQ (importIrZip (pack, irs.get(), budget), 2);
    EXPECT_EQ (importIrZip (loose, irs.get(), budget), 2);

    EXPECT_EQ (filesBelow (irs.get()),
               juce::StringArray ({ "Loose Things/inner/c.wav", "Loose Things/root.wav", "Pack 2/a.wav", "Pack 2/sub/b.AIF",
                                    "Pack/a.wav", "Pack/sub/b.AIF" }));
}

TEST (CabinetImport, ZipEntriesThatClimbOutOrHideAreDropped)
{
    test::TemporaryFolder outer;
    // The destination lies inside the temporary folder, so an entry that climbed out of it would
    // still appear in the listing of outer.
    const auto irs = outer / "irs";
    ASSERT_TRUE (irs.createDirectory());
    // The bad names cover parent steps at the start and in the middle, an absolute path, a
    // backslash, a hidden folder and a blank folder name. One bad entry does not stop the import,
    // as the last file still arrives.
    const auto zip = makeZip (outer / "evil.zip", { { "../escape.wav", 10 },
                                                    { "ok/../../up.wav", 10 },
                                                    { "/absolute.wav", 10 },
                                                    { "..\\back.wav", 10 },
                                                    { "x/.hidden/y.wav", 10 },
                                                    { " /blank.wav", 10 },
                                                    { "good.wav", 10 } });

    ImportBudget budget (irs);
    EXPECT_EQ (importIrZip (zip, irs, budget), 1);
    EXPECT_EQ (filesBelow (outer.get()), juce::StringArray ({ "evil.zip", "irs/evil/good.wav" }));
}

TEST (CabinetImport, ZipBombStopsAtTheImportLimitWithoutPartialFiles)
{
    test::TemporaryFolder source, irs;
    const auto bomb = makeZip (source / "bomb.zip", { { "b/first.wav", 3 * 1024 * 1024 }, { "b/huge.wav", 64 * 1024 * 1024 }, { "b/later.wav", 10 } });
    // Zeros compress so well that the size of the archive tells nothing about the 67 MiB it
    // unpacks to.
    EXPECT_LT (bomb.getSize(), 1024 * 1024);

    // The limits are bytes, then files. The first entry uses 3 of 8 MiB and the 64 MiB one goes
    // over.
    ImportBudget budget (irs.get(), { 8 * 1024 * 1024, 100 });
    EXPECT_EQ (importIrZip (bomb, irs.get(), budget), 1);
    EXPECT_TRUE (budget.isSpent());
    // The entry that broke the limit leaves no partial file, and the small one after it is not
    // tried, because a spent budget ends the import.
    EXPECT_EQ (filesBelow (irs.get()), juce::StringArray ({ "b/first.wav" }));
    EXPECT_LE (budget.bytes(), 8 * 1024 * 1024);
}

TEST (CabinetImport, ALargeZipEntryIsCopiedWithinTheLimit)
{
    test::TemporaryFolder source, irs;
    const auto zip = makeZip (source / "big.zip", { { "big.wav", nineMiB } });

    ImportBudget budget (irs.get());
    EXPECT_EQ (importIrZip (zip, irs.get(), budget), 1);
    EXPECT_EQ ((irs / "big/big.wav").getSize(), nineMiB);
}

TEST (CabinetImport, FileCountLimitStopsTheImport)
{
    test::TemporaryFolder source, irs;
    for (int i = 0; i < 5; ++i)
        makeFile (source / ("many/f" + juce::String (i) + ".wav"));

    // Five files of 16 bytes come nowhere near 1 MiB, so it is the limit of three files that stops
    // the copy.
    ImportBudget budget (irs.get(), { 1 << 20, 3 });
    EXPECT_EQ (copyIrFolder (source / "many", irs / "many", budget), 3);
    // Just the number is checked, as the order in which the folder is read is not fixed.
    EXPECT_EQ (filesBelow (irs.get()).size(), 3);
}

TEST (CabinetImport, WritesThroughLinksOutOfTheRootAreRefused)
{
    test::TemporaryFolder root, outside, source;
    makeFile (source / "pack/x.wav");
    ASSERT_EQ (symlink (outside.get().getFullPathName().toRawUTF8(), (root / "pack").getFullPathName().toRawUTF8()), 0);
    // The link's target does not exist. Writing through it would create a file in the outside
    // folder.
    ASSERT_EQ (symlink ((outside / "target.wav").getFullPathName().toRawUTF8(), (root / "dangling.wav").getFullPathName().toRawUTF8()), 0);

    ImportBudget budget (root.get());
    EXPECT_EQ (copyIrFolder (source / "pack", root / "pack", budget), 0);
    EXPECT_FALSE (budget.copy (source / "pack/x.wav", root / "dangling.wav"));
    EXPECT_FALSE (budget.copy (source / "pack/x.wav", root.get()));
    EXPECT_EQ (outside.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // A dangling link still occupies its name, so the next free one is chosen.
    EXPECT_EQ (uniqueChildFile (root.get(), "dangling.wav"), root / "dangling 2.wav");
}

TEST (CabinetImport, AFolderCopyIsReadEightLevelsDownAndFollowsNoLinkedFolder)
{
    test::TemporaryFolder source, irs, outside;
    juce::String path = "pack";

    for (int level = 0; level <= 10; ++level)
    {
        // The file of level n lies n folders below "pack", for n from 0 to 10.
        makeFile (source / (path + "/level" + juce::String (level) + ".wav"));
        path << "/d";
    }

    makeFile (outside / "linked.wav");
    ASSERT_EQ (symlink (outside.get().getFullPathName().toRawUTF8(), (source / "pack/link").getFullPathName().toRawUTF8()), 0);

    ImportBudget budget (irs.get());
    // Levels 0 to 8 make nine files; levels 9 and 10 are too deep, and the linked folder adds
    // none.
    EXPECT_EQ (copyIrFolder (source / "pack", irs / "pack", budget), 9);
    const auto copied = filesBelow (irs.get());
    EXPECT_TRUE (copied.contains ("pack/d/d/d/d/d/d/d/d/level8.wav"));
    EXPECT_FALSE (copied.contains ("pack/d/d/d/d/d/d/d/d/d/level9.wav"));
    EXPECT_FALSE (copied.joinIntoString ("|").contains ("linked"));
}
