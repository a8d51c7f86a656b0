// The one reading of files from the user's and the factory folders: what it
// refuses without opening, its limits, and what it says.
#include "files/JuceFileReading.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsvik::files
{
namespace
{
/** A file of that size that takes no room on the disk. */
juce::File sparseFile (const juce::File& file, juce::int64 size)
{
    file.create();
    // truncate does not create a file, hence the create() before it. Growing an empty file leaves
    // a hole that reads as zero bytes, so the 5 GB case is set up without writing 5 GB.
    EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    return file;
}

// Opening a pipe for reading blocks until a writer turns up. Code that opened the path before
// looking at its type would hang the test here.
juce::File fifo (const juce::File& file)
{
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}

// The target is plain text that symlink stores without looking it up, so a link to a path that
// does not exist can be made too.
juce::File linkTo (const juce::File& link, const juce::String& target)
{
    EXPECT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    return link;
}
} // namespace

TEST (FileReading, RefusesAllButRegularFilesWithinTheLimitWithoutOpeningThem)
{
    test::TemporaryFolder folder;
    const auto preset = folder / "Lead.sorrelwickamp";
    ASSERT_TRUE (preset.replaceWithText ("<state/>"));
    // The boundary files follow this value, but the expected messages spell out 80 MiB, so a
    // changed preset limit needs new texts below.
    const auto limit = (juce::int64) maxBytesOf (FileKind::preset);

    struct Case
    {
        const char* what;
        juce::File file;
        Refusal refusal;
        const char* message;
    };

    // The helpers run while the table is filled, so the files exist before the loop starts; "Gone"
    // is named but never created.
    const Case cases[] = {
        { "a regular file", preset, Refusal::none, "" },
        { "a link to a regular file", linkTo (folder / "Link.sorrelwickamp", preset.getFullPathName()), Refusal::none, "" },
        { "nothing", folder / "Gone.sorrelwickamp", Refusal::missing, "\"Gone.sorrelwickamp\" was not read: it does not exist." },
        { "a dangling link", linkTo (folder / "Dangling.sorrelwickamp", "/nonexistent/x"), Refusal::missing,
          "\"Dangling.sorrelwickamp\" was not read: it does not exist." },
        { "a FIFO", fifo (folder / "Trap.sorrelwickamp"), Refusal::notRegularFile,
          "\"Trap.sorrelwickamp\" was not read: it is not a regular file." },
        { "a link to /dev/zero", linkTo (folder / "Zero.sorrelwickamp", "/dev/zero"), Refusal::notRegularFile,
          "\"Zero.sorrelwickamp\" was not read: it is not a regular file." },
        { "a folder", [&] { (folder / "Folder.sorrelwickamp").createDirectory(); return folder / "Folder.sorrelwickamp"; }(),
          Refusal::notRegularFile, "\"Folder.sorrelwickamp\" was not read: it is not a regular file." },
        { "one byte over the limit", sparseFile (folder / "Big.sorrelwickamp", limit + 1), Refusal::tooLarge,
          "\"Big.sorrelwickamp\" was not read: it is larger than 80 MiB, the most a preset file may hold." },
        { "5 GB", sparseFile (folder / "Huge.sorrelwickamp", juce::int64 (5) << 30), Refusal::tooLarge,
          "\"Huge.sorrelwickamp\" was not read: it is larger than 80 MiB, the most a preset file may hold." },
    };

    for (const auto& c : cases)
    {
        const auto read = readFile (c.file, FileKind::preset);
        EXPECT_EQ (read.refusal, c.refusal) << c.what;
        // checkFile must come to the same verdict as readFile, so a caller can ask first without
        // reading.
        EXPECT_EQ (checkFile (c.file, FileKind::preset).refusal, c.refusal) << c.what;
        EXPECT_EQ (refusalMessage (c.file, read.refusal, FileKind::preset), juce::String (c.message)) << c.what;

        if (read.ok())
        {
            EXPECT_EQ (textOf (read), "<state/>") << c.what;
        }
        else
        {
            EXPECT_TRUE (read.bytes.empty()) << c.what;
        }
    }

    // Exactly at the limit is read.
    const auto atLimit = readFile (sparseFile (folder / "Full.sorrelwickamp", limit), FileKind::preset);
    EXPECT_TRUE (atLimit.ok());
    EXPECT_EQ ((juce::int64) atLimit.bytes.size(), limit);
}

TEST (FileReading, EachKindHasItsLimitAndARefusalIsToldOnce)
{
    EXPECT_EQ (maxBytesOf (FileKind::impulseResponse), 8u * 1024 * 1024);
    EXPECT_EQ (maxBytesOf (FileKind::captureModel), 67108864u + 4096);
    EXPECT_EQ (maxBytesOf (FileKind::rigJson), 4u * 1024 * 1024);

    // The loop casts plain numbers to FileKind, so it relies on the kinds running from 0 without
    // gaps and on demoClip being the last of them.
    for (auto kind = 0; kind <= (int) FileKind::demoClip; ++kind)
        EXPECT_GT (maxBytesOf ((FileKind) kind), 0u) << kind;

    test::TemporaryFolder folder;
    const auto trap = fifo (folder / "trap.nam");
    // What was told is remembered between calls, so the order matters: the first report gives
    // true, the same file and reason again gives false, and a new reason for that file gives true.
    EXPECT_TRUE (reportRefusal (trap, Refusal::notRegularFile, FileKind::captureModel));
    EXPECT_FALSE (reportRefusal (trap, Refusal::notRegularFile, FileKind::captureModel));
    EXPECT_TRUE (reportRefusal (trap, Refusal::tooLarge, FileKind::captureModel)) << "another reason is told again";
}

TEST (FileReading, TextIsMadeOnlyOfWellFormedUtf8)
{
    struct Case
    {
        const char* bytes;
        bool wellFormed;
    };

    // The accepted texts hold characters of one to four bytes. The refused ones are two overlong
    // forms, a surrogate, a value past the end of Unicode, a sequence cut short, a byte UTF-8
    // never uses and a continuation byte with nothing before it.
    for (const auto& c : { Case { "plain", true }, Case { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
                           Case { "\xc0\xaf", false }, Case { "\xe0\x89\x9a", false }, Case { "\xed\xa0\x80", false },
                           Case { "\xf4\x90\x80\x80", false }, Case { "\xe2\x82", false }, Case { "\xff", false }, Case { "\x80", false } })
    {
        const auto size = std::strlen (c.bytes);
        EXPECT_EQ (isWellFormedUtf8 (c.bytes, size), c.wellFormed) << c.bytes;
        // An empty result stands for refused text. That is a clear sign here because none of the
        // cases is itself empty.
        EXPECT_EQ (utf8TextOf (c.bytes, size).isNotEmpty(), c.wellFormed) << c.bytes;
    }
}

} // namespace tamsvik::files
