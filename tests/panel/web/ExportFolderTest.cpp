/*
 * Checks how the text of the export variable becomes a folder. prepareExportFolder gives back the
 * folder, made if need be, or an empty optional, and reports through the log callback it is
 * handed. A refusal logs exactly one line with the reason and the variable's name; empty text and
 * success log nothing.
 */
#include "panel/web/ExportFolder.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

using namespace tamsvik;

TEST (WebExportFolder, RefusesWhatIsNotAnAbsoluteFolderPath)
{
    test::TemporaryFolder folder;
    ASSERT_TRUE ((folder / "file.txt").replaceWithText ("x"));

    // "~/export" is listed because juce::File itself counts a leading tilde as absolute on macOS
    // and Linux. The last path has a file as its parent, so creating the folder fails.
    const struct { juce::String text; const char* why; } refused[] = {
        { "export", "is not an absolute path" },
        { "./export", "is not an absolute path" },
        { "~/export", "is not an absolute path" },
        { (folder / "file.txt").getFullPathName(), "is a file" },
        { (folder / "file.txt/below").getFullPathName(), "cannot be created" },
    };

    for (const auto& c : refused)
    {
        juce::StringArray lines;
        const auto result = face::prepareExportFolder (c.text, [&lines] (const juce::String& line) { lines.add (line); });
        EXPECT_FALSE (result.has_value()) << c.text;
        ASSERT_EQ (lines.size(), 1) << c.text;
        EXPECT_TRUE (lines[0].contains (c.why)) << lines[0];
        EXPECT_TRUE (lines[0].contains ("TAMSVIK_WEB_EXPORT")) << lines[0];
    }

    // A refusal leaves the disk alone: the file keeps its text, and neither "export" nor
    // "./export" was made in the working directory.
    EXPECT_EQ ((folder / "file.txt").loadFileAsString(), "x");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("export").exists());
}

TEST (WebExportFolder, EmptyAsksForNothingAndAFolderIsMadeWithItsParents)
{
    juce::StringArray lines;
    // One log serves all three calls below, so the last check on lines covers each of them.
    auto log = [&lines] (const juce::String& line) { lines.add (line); };
    EXPECT_FALSE (face::prepareExportFolder ({}, log).has_value());
    EXPECT_TRUE (lines.isEmpty());

    test::TemporaryFolder folder;
    const auto deep = folder / "a/b/web";
    const auto result = face::prepareExportFolder (deep.getFullPathName(), log);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (*result, deep);
    EXPECT_TRUE (deep.isDirectory());

    // An existing folder is taken as it is: nothing in it is removed.
    ASSERT_TRUE (deep.getChildFile ("keep.txt").replaceWithText ("mine"));
    EXPECT_TRUE (face::prepareExportFolder (deep.getFullPathName(), log).has_value());
    EXPECT_EQ (deep.getChildFile ("keep.txt").loadFileAsString(), "mine");
    EXPECT_TRUE (lines.isEmpty());
}
