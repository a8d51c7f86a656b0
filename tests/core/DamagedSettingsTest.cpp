// Damaged settings files: kept aside as "<name>.damaged", the defaults used,
// one message; and the checked base64 form of the saved state.
#include "core/folders/ProductFolders.h"
#include "core/settings/DamagedSettings.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UpdateStore.h"
#include "core/state/StateBytes.h"
#include "files/JuceFileReading.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tamsvik::prefs
{
namespace
{
/** Collects what is written to the log while it lives. */
struct CapturedLog : juce::Logger
{
    // The current logger is one pointer for the whole process, and the destructor sets it to null
    // and not to the logger before it. Two of these must therefore not overlap.
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// deep (2) gives <a><a></a></a>, so the argument is the exact nesting depth when nothing surrounds
// the text.
juce::String deep (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

// The root element adds one level of nesting to whatever the values hold.
juce::String propertiesWith (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

// The check handed to setAsideDamagedPropertyFile() for each value. Only filterState is judged,
// with a limit of 1024 bytes; other keys pass.
bool soundState (const juce::String& key, const juce::String& value)
{
    return key != "filterState" || StateBytes::isSoundBase64Block (value, 1024);
}

// Holds both forms a property can take, a child element and a val attribute.
const juce::String soundFile = propertiesWith ("  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n"
                                               "  <VALUE name=\"filterState\" val=\"3.gI1X\"/>\n  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n");
} // namespace

TEST (DamagedSettings, ADamagedPropertyFileIsKeptAsideOnceAndTheDefaultsAreRead)
{
    juce::MemoryBlock three;
    three.append ("abc", 3);
    // Pins the form the cases below alter: the byte count, a dot, then six bits per character.
    // Four characters carry 24 bits, which is 3 bytes, so "4.gI1X" claims more than its text
    // holds.
    ASSERT_EQ (three.toBase64Encoding(), "3.gI1X") << "the sound file's state is JUCE's own form";

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* why;
    };

    const auto text = [] (juce::String content) { return [content] (const juce::File& f) { f.replaceWithText (content); }; };
    // An ASSERT inside a lambda returns from that lambda only; the test itself goes on.
    const auto link = [] (const char* target) { return [target] (const juce::File& f) { ASSERT_EQ (::symlink (target, f.getFullPathName().toRawUTF8()), 0); }; };

    // The cut after 60 characters falls inside the first VALUE tag: 53 characters of header and
    // root, then seven more. The last case is 1 GiB long, well over the 96 MiB limit, but
    // truncate() sets the length without writing the data.
    const Case cases[] = {
        { "300,000-deep markup", text (propertiesWith (deep (300000))), "its markup nests more than 64 levels deep" },
        { "an audio set-up of 300,000-deep markup",
          text (propertiesWith ("<VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 300000) + "\"/>")),
          "its value \"audioSetup\" nests more than 64 levels deep" },
        { "a negative state size", text (propertiesWith ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>")), "its value \"filterState\" is damaged" },
        { "a huge state size", text (propertiesWith ("<VALUE name=\"filterState\" val=\"2000000000.AAAA\"/>")), "its value \"filterState\" is damaged" },
        { "a state size beyond its text", text (propertiesWith ("<VALUE name=\"filterState\" val=\"4.gI1X\"/>")), "its value \"filterState\" is damaged" },
        { "a document type", text ("<!DOCTYPE x [<!ENTITY e \"<a>\">]><PROPERTIES>&e;</PROPERTIES>"), "its markup declares a document type" },
        { "a cut-off file", text (soundFile.substring (0, 60)), "its markup is malformed" },
        { "another root", text ("<OTHER/>"), "it holds no settings that can be read" },
        // Found by the settings fuzz target: a malformed tag held JUCE's reader for more than ten seconds.
        { "a malformed tag", [] (const juce::File& f) { test::testDataFolder().getChildFile ("fuzz/settings_xml/malformed-tag.settings").copyFileTo (f); },
          "its markup is malformed" },
        { "an unquoted value", text (propertiesWith ("<VALUE name=x/>")), "its markup is malformed" },
        { "a value of malformed markup", text (propertiesWith ("<VALUE name=\"audioSetup\" val=\"&lt;a x=1&gt;\"/>")),
          "its value \"audioSetup\" is malformed markup" },
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, "it is not a regular file" },
        { "a link to /dev/zero", link ("/dev/zero"), "it is not a regular file" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "it is not a regular file" },
        { "too large", [] (const juce::File& f) { f.create(); ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), off_t (1) << 30), 0); },
          "it is larger than 96 MiB, the most a settings file may hold" },
    };

    for (const auto& c : cases)
    {
        test::TemporaryFolder folder;
        const auto file = folder / "standalone.settings";
        c.make (file);
        // The check comes before the read because reading a FIFO could block and /dev/zero has no
        // end. For whatever it refuses, the text stays empty and the comparison of contents below
        // is skipped.
        const auto regular = files::checkFile (file, files::FileKind::standaloneSettings).ok();
        const auto before = regular ? file.loadFileAsString() : juce::String();

        // Lives to the end of the round, so the final count of one line also covers the property
        // file and the second call.
        CapturedLog log;
        const auto message = setAsideDamagedPropertyFile (file, files::FileKind::standaloneSettings, &soundState);
        const auto expected = juce::String ("\"standalone.settings\" is damaged (") + c.why
                              + "). It is kept as \"standalone.settings.damaged\", and the defaults are used.";

        EXPECT_EQ (message, expected) << c.what;
        EXPECT_EQ (log.lines, juce::StringArray (expected)) << c.what;
        // exists() follows a link to its target, so a link is asked for separately.
        EXPECT_FALSE (file.exists() || file.isSymbolicLink()) << c.what;

        const auto kept = folder / "standalone.settings.damaged";
        EXPECT_TRUE (kept.exists() || kept.isSymbolicLink()) << c.what;

        if (before.isNotEmpty())
        {
            EXPECT_EQ (kept.loadFileAsString(), before) << c.what;
        }

        // JUCE's property file now starts from nothing, and says nothing more.
        juce::PropertiesFile properties (file, {});
        EXPECT_TRUE (properties.getAllProperties().size() == 0) << c.what;
        // By now the file is gone, and a missing file is not a damaged one: no message and no
        // second copy.
        EXPECT_TRUE (setAsideDamagedPropertyFile (file, files::FileKind::standaloneSettings, &soundState).isEmpty());
        EXPECT_EQ (log.lines.size(), 1) << c.what;
    }
}

TEST (DamagedSettings, ASoundFileStaysAndAnOlderDamagedFileIsNotReplaced)
{
    test::TemporaryFolder folder;
    const auto file = folder / "standalone.settings";
    // JUCE writes "\r\n" by default; plain "\n" keeps the text equal to soundFile when it is read
    // back.
    ASSERT_TRUE (file.replaceWithText (soundFile, false, false, "\n"));
    EXPECT_TRUE (setAsideDamagedPropertyFile (file, files::FileKind::standaloneSettings, &soundState).isEmpty());
    EXPECT_EQ (file.loadFileAsString(), soundFile);

    juce::PropertiesFile properties (file, {});
    EXPECT_EQ (properties.getXmlValue ("audioSetup")->getStringAttribute ("deviceType"), "JACK");

    // Takes the first free name in advance, so the next damaged file has to be numbered and the
    // older copy survives.
    ASSERT_TRUE ((folder / "standalone.settings.damaged").replaceWithText ("older"));
    ASSERT_TRUE (file.replaceWithText ("<OTHER/>"));
    const auto message = setAsideDamagedPropertyFile (file, files::FileKind::standaloneSettings, &soundState);
    EXPECT_TRUE (message.contains ("It is kept as \"standalone.settings.2.damaged\"")) << message;
    EXPECT_EQ ((folder / "standalone.settings.damaged").loadFileAsString(), "older");
}

TEST (DamagedSettings, NestingIsMeasuredBeforeAnyParse)
{
    struct Case
    {
        juce::String text;
        bool within;
    };

    // 64 levels pass and 65 do not. In the third case the outer element makes 65, and the "/>"
    // inside its quoted attribute must not count as closing tags, or the depth would read too low.
    // A thousand empty siblings reach only two levels. Comments and CDATA are skipped, while a
    // document type is refused at any depth.
    const Case cases[] = {
        { deep (64), true },
        { deep (65), false },
        { "<a x=\"/>/>/>\">" + deep (64) + "</a>", false },
        { "<a>" + juce::String::repeatedString ("<b/>", 1000) + "</a>", true },
        { "<!-- " + deep (100) + " --><a/>", true },
        { "<![CDATA[" + deep (100) + "]]>", true },
        { "<!DOCTYPE a><a/>", false },
        { "plain text with a < sign", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (xmlNestingWithin (c.text), c.within) << c.text.substring (0, 60);
}

TEST (DamagedSettings, TheStoresSetDamagedFilesAsideAndStartFromDefaults)
{
    // update.settings: deeper than the limit, within its size.
    test::TemporaryFolder home;
    const auto folder = productFolderBelow (home.get(), "SorrelwickAmp");
    ASSERT_TRUE (folder.createDirectory());
    const auto update = folder.getChildFile ("update.settings");
    // 9000 pairs of seven characters make about 63,000, so the depth is what gets refused and not
    // the size.
    ASSERT_TRUE (update.replaceWithText (propertiesWith (deep (9000))));

    // Has to be in place before the store is built, or a message logged during its construction
    // would be missed.
    CapturedLog log;
    UpdateStore store ("SorrelwickAmp", home.get());
    EXPECT_EQ (store.properties().getValue ("updateLastSeenLatest", "none"), "none");
    EXPECT_TRUE (folder.getChildFile ("update.settings.damaged").existsAsFile());

    // settings.json: a FIFO.
    quorvane::appkit::SettingsStore settings ("SorrelwickAmp", home.get());
    ASSERT_EQ (settings.path().getParentDirectory(), folder);
    // The FIFO appears only after the store has been built, so the file must be checked when it is
    // read.
    ASSERT_EQ (::mkfifo (settings.path().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ ((int) settings.read ("a", 42), 42);
    // Setting a value works because the move has freed the path for a new file.
    EXPECT_TRUE (settings.set ("a", 7));
    EXPECT_EQ ((int) settings.read ("a", 42), 7);

    // Joining the lines checks their order and that there are exactly two: the later write and
    // read log nothing.
    EXPECT_EQ (log.lines.joinIntoString ("\n"), juce::StringArray ({
        "\"update.settings\" is damaged (its markup nests more than 64 levels deep). It is kept as \"update.settings.damaged\", and the defaults are used.",
        "\"settings.json\" is damaged (it is not a regular file). It is kept as \"settings.json.damaged\", and the defaults are used." })
                                                .joinIntoString ("\n"));
}

TEST (DamagedSettings, ABase64StateMustStateTheSizeItsTextHolds)
{
    juce::MemoryBlock block;
    block.append ("state bytes", 11);
    const auto good = block.toBase64Encoding();

    struct Case
    {
        juce::String text;
        size_t limit;
        bool sound;
    };

    // Eleven bytes are 88 bits and need 15 characters. Stating 12 would need 16 and stating 10
    // only 14, so both are refused, as is one character too many. The limit of 10 refuses text
    // that is otherwise sound. With a limit of 1 << 40 the huge size passes the limit and fails
    // only on its four characters. An empty block, "0.", is sound.
    const Case cases[] = {
        { good, 1024, true },
        { "0.", 1024, true },
        { good, 10, false },
        { "-1.AAAA", 1024, false },
        { "2000000000.AAAA", size_t (1) << 40, false },
        { "12" + good.fromFirstOccurrenceOf (".", true, false), 1024, false },
        { "10" + good.fromFirstOccurrenceOf (".", true, false), 1024, false },
        { good + "A", 1024, false },
        { good.replaceCharacter ('y', '*'), 1024, false },
        { "", 1024, false },
        { "AAAA", 1024, false },
        { " 11.AAAA", 1024, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (StateBytes::isSoundBase64Block (c.text, c.limit), c.sound) << c.text;

        juce::MemoryBlock decoded;
        // Decoding must accept exactly what the check accepts, so both are held to the same
        // column.
        EXPECT_EQ (StateBytes::decodeBase64Block (c.text, c.limit, decoded), c.sound) << c.text;

        // The sound flag is needed as well, because the same text appears again with the limit of
        // 10, where nothing is decoded.
        if (c.text == good && c.sound)
        {
            EXPECT_EQ (decoded, block);
        }
    }
}

} // namespace tamsvik::prefs
