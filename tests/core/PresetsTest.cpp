/*
 * Drives the preset store through saving, loading, renaming and listing, first over a fake host
 * and then over real processors. A preset's name is turned into a file name inside one folder, and
 * the set node remembers the current name and a mark of its sound, which is what the changed flag
 * is judged by. The tests hold that a refused operation leaves the live state, the marks and the
 * other files as they were and, where a message is expected, that it can be read right after the
 * call. The processor tests add what the fake host cannot show: user impulse responses travelling
 * inside the file, and the input trim passing through real parameters.
 */
#include "ChannelFixture.h"
#include "ProcessorDriving.h"
#include "TestProduct.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamsvik;
using tamsvik::test::FakeChannelHost;

namespace
{
// The members are built in the order they are declared, and each takes references to those above
// it: the host needs the set, the store needs both, and the presets need the host and the store.
// Reordering them would hand out references to objects that are not built yet.
struct PresetsTest : ::testing::Test
{
    PresetsTest() { store.channelNode(); }

    const channels::ChannelSet& set = channels::sorrelwickChannels();
    FakeChannelHost host { set };
    channels::Channels store { host, set };
    // The fake host is passed twice because it plays two parts, the channel host and the preset
    // host.
    channels::Presets presets { host, host, store };

    juce::File presetFolder() { return presets.folder(); }
    // Joins the current name and the mark of its sound, so one string comparison notices a change
    // in either.
    juce::String marks() { return store.setNode()["preset"].toString() + "|" + store.setNode()["presetSound"].toString(); }
};
} // namespace

TEST_F (PresetsTest, FilesLieInThePresetsFolderWithTheProductsExtension)
{
    EXPECT_EQ (presetFolder(), host.folders.userProductFolder().getChildFile ("Presets"));
    EXPECT_EQ (presets.extension().extension, ".sorrelwickamp");

    struct Case
    {
        const char *name, *fileName;
    };

    // Characters that a file name cannot hold are dropped, not replaced, and dots stay:
    // "../../escape" loses its two slashes and keeps four dots, which leaves a plain name inside
    // the folder.
    const Case cases[] = { { "Lead", "Lead.sorrelwickamp" },
                           { "What? Now: yes", "What Now yes.sorrelwickamp" },
                           { "../../escape", "....escape.sorrelwickamp" },
                           { "a\\b/c", "abc.sorrelwickamp" } };

    for (const auto& c : cases)
        EXPECT_EQ (presets.fileFor (c.name), presetFolder().getChildFile (c.fileName)) << c.name;

    EXPECT_FALSE (presets.exists (""));
}

TEST_F (PresetsTest, SavedPresetsLoadBackAndCountAsUnchanged)
{
    host.set ("preamp_gain", 7);
    ASSERT_TRUE (presets.save ("What? A: sound"));
    EXPECT_TRUE (presetFolder().getChildFile ("What A sound.sorrelwickamp").existsAsFile());
    // The current name is the one that was typed, not the shortened one on disk.
    EXPECT_EQ (presets.currentName(), "What? A: sound");
    EXPECT_FALSE (presets.isChanged());

    host.set ("preamp_gain", 2);
    EXPECT_TRUE (presets.isChanged());

    ASSERT_TRUE (presets.load ("What? A: sound"));
    EXPECT_EQ (host.value ("preamp_gain"), 7.0f);
    EXPECT_FALSE (presets.isChanged());
    EXPECT_EQ (host.loadLabels, juce::StringArray ({ "Load What? A: sound" }));
    // One load is prepared once, and a batch left open would show as a count above zero.
    EXPECT_EQ (host.preparedLoads, 1);
    EXPECT_EQ (host.openBatches, 0);

    // The chain attribute names the kind of product the preset was made for; a later test swaps it
    // for "bass" and expects the load to be refused.
    const auto text = presetFolder().getChildFile ("What A sound.sorrelwickamp").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("chain=\"guitar\""));
}

TEST_F (PresetsTest, TrimSmoothingDeviceAndChannelDoNotCountAsChanges)
{
    ASSERT_TRUE (presets.save ("A"));

    struct Case
    {
        const char* id;
        float value;
        bool changes;
    };

    // The input trim is left out of the comparison, but the output trim is part of the sound and
    // counts.
    const Case cases[] = { { "in_trim", 6, false }, { "preamp_smooth", 0, false }, { "preamp_device", 3, false },
                           { "preamp_gain", 9, true }, { "reverb_mix", 77, true }, { "out_trim", -3, true } };

    for (const auto& c : cases)
    {
        // Reloading undoes the previous case's change of sound. The trim and smoothing set by
        // earlier cases stay live through a load, so the later cases also run with them altered.
        ASSERT_TRUE (presets.load ("A"));
        host.set (c.id, c.value);
        EXPECT_EQ (presets.isChanged(), c.changes) << c.id;
    }

    ASSERT_TRUE (presets.load ("A"));
    // The flag is written to the channel node and not through a host parameter, so the comparison
    // has to cover the node's own properties too.
    store.channelNode().setProperty ("bright", true, nullptr);
    EXPECT_TRUE (presets.isChanged()) << "voicing flags are sound";
}

TEST_F (PresetsTest, LoadingKeepsTheLiveTrimAndSmoothing)
{
    // The file holds a trim of 4 dB while -9 dB is live at the load; the live value has to win.
    host.set ("in_trim", 4);
    ASSERT_TRUE (presets.save ("A"));
    host.set ("in_trim", -9);
    host.set ("preamp_smooth", 0);

    ASSERT_TRUE (presets.load ("A"));
    EXPECT_FLOAT_EQ (host.value ("in_trim"), -9.0f);
    EXPECT_EQ (host.value ("preamp_smooth"), 0.0f);
}

TEST_F (PresetsTest, AFailedSaveKeepsThePreviousPresetCurrent)
{
    ASSERT_TRUE (presets.save ("First"));
    const auto before = marks();

    // A folder with contents where the file would go: the write cannot replace it.
    ASSERT_TRUE (presetFolder().getChildFile ("Second.sorrelwickamp/inside").create());
    // A sound that differs from "First" is needed here: had the failed save stored its mark, the
    // changed flag below would read false.
    host.set ("preamp_gain", 1);
    EXPECT_FALSE (presets.save ("Second"));

    EXPECT_EQ (marks(), before);
    EXPECT_EQ (presets.currentName(), "First");
    EXPECT_TRUE (presets.isChanged());
    EXPECT_TRUE (presetFolder().getChildFile ("Second.sorrelwickamp").isDirectory());
    // The folder standing in the way is not counted as a file, so the one file is "First"; a
    // leftover temporary file would make it two.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";

    EXPECT_FALSE (presets.save (""));
    EXPECT_EQ (marks(), before);
}

TEST_F (PresetsTest, RenamingMovesTheCurrentPresetUnlessTheNameIsTaken)
{
    ASSERT_TRUE (presets.save ("Other"));
    ASSERT_TRUE (presets.save ("Mine"));

    EXPECT_FALSE (presets.renameCurrent ("Other"));
    // Renaming a preset to the name it already has is refused as well, not treated as a success.
    EXPECT_FALSE (presets.renameCurrent ("Mine"));
    EXPECT_FALSE (presets.renameCurrent (""));
    EXPECT_TRUE (presets.exists ("Other"));
    EXPECT_TRUE (presets.exists ("Mine"));

    const auto sound = store.setNode()["presetSound"].toString();
    // A new name that differs only in case is allowed, although on a file system that ignores case
    // both names lead to the same file.
    EXPECT_TRUE (presets.renameCurrent ("mine"));
    EXPECT_EQ (presets.currentName(), "mine");
    // A rename changes the label and the file but not the sound, so the mark must carry over;
    // otherwise the preset would read as changed.
    EXPECT_EQ (store.setNode()["presetSound"].toString(), sound);
    EXPECT_TRUE (presets.exists ("mine"));
    EXPECT_FALSE (presets.exists ("Mine")) << "names compare exactly";
    // The order ignores case: by character codes "Other" would come before "mine".
    EXPECT_EQ (presets.list(), juce::StringArray ({ "mine", "Other" }));
}

TEST_F (PresetsTest, ListShowsOnlyThisProductsPresetsInNaturalOrder)
{
    // The names mix upper and lower case and numbers of different length. Plain text order would
    // put "Lead 10" before "lead 9"; natural order compares 9 with 10 as numbers.
    for (auto name : { "Lead 10", "lead 9", "Clean", "b" })
        ASSERT_TRUE (presets.save (name));
    presetFolder().getChildFile ("foreign.otherproduct").replaceWithText ("x");
    // This file has the right extension and is still left out, because its name starts with a dot.
    presetFolder().getChildFile (".hidden.sorrelwickamp").replaceWithText ("x");

    EXPECT_EQ (presets.list(), juce::StringArray ({ "b", "Clean", "lead 9", "Lead 10" }));
}

TEST_F (PresetsTest, ANameFromALoadedStateIsOnlyALabel)
{
    test::TemporaryFolder outside;
    // The file lies one level above the presets folder and has the product's extension, so a name
    // such as "../victim" would reach it if it were used as a path.
    const auto victim = presetFolder().getParentDirectory().getChildFile ("victim.sorrelwickamp");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));

    // A state from elsewhere names a preset outside the folder.
    store.channelNode().setProperty ("preset", "../victim", nullptr);
    EXPECT_FALSE (presets.exists (presets.currentName()));
    EXPECT_FALSE (presets.renameCurrent ("moved"));
    EXPECT_FALSE (presets.load ("../victim"));
    // Without its slashes the name becomes "a..victim", an ordinary file in the folder, so this
    // save succeeds while the file outside keeps its text.
    ASSERT_TRUE (presets.save ("a/../victim"));

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_TRUE (presetFolder().getChildFile ("a..victim.sorrelwickamp").existsAsFile());
    EXPECT_EQ (presetFolder().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetsTest, HostileOrForeignFilesAreRefusedAndChangeNothing)
{
    host.set ("preamp_gain", 3);
    ASSERT_TRUE (presets.save ("Good"));
    const auto good = presetFolder().getChildFile ("Good.sorrelwickamp").loadFileAsString();

    // The fixed seed gives the same noise in each run. Characters start at 1, since a zero would
    // end the string early.
    juce::Random random (77);
    juce::String noise;
    for (int i = 0; i < 3000; ++i)
        noise += juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (250)));

    // These cover another product kind, a wrong root element, 100000 nested elements that are not
    // closed, and binary values whose leading number, which JUCE takes as the size of the data, is
    // huge or negative. Noise and an empty file come last.
    const juce::String contents[] = {
        good.replace ("chain=\"guitar\"", "chain=\"bass\""),
        good.replace ("<state", "<other").replace ("</state>", "</other>"),
        juce::String::repeatedString ("<a>", 100000),
        "<state><PARAM id=\"x\" base64:value=\"2000000000.AAAA\"/></state>",
        "<state><PARAM id=\"x\" base64:value=\"-1.AAAA\"/></state>",
        noise,
        "",
    };

    // The live gain is moved away from the 3 in the good preset, so a load that got through in
    // part would show as a difference from this copy.
    host.set ("preamp_gain", 8);
    const auto live = host.state.copyState().toXmlString();

    for (const auto& content : contents)
    {
        ASSERT_TRUE (presetFolder().getChildFile ("Bad.sorrelwickamp").replaceWithText (content));
        EXPECT_FALSE (presets.load ("Bad")) << content.substring (0, 80);
        EXPECT_EQ (host.state.copyState().toXmlString(), live);
    }

    EXPECT_FALSE (presets.load ("Missing"));
    // No load label means that no refused file got as far as starting a load on the host.
    EXPECT_TRUE (host.loadLabels.isEmpty());
}

TEST_F (PresetsTest, SpecialAndHugeFilesAreRefusedWithoutBlockingAndSaySo)
{
    const auto path = [this] (const char* name) { return presetFolder().getChildFile (name).getFullPathName(); };
    // Opening a FIFO for reading normally waits until a writer appears, so the kind of file has to
    // be known before it is opened.
    ASSERT_EQ (::mkfifo (path ("Fifo.sorrelwickamp").toRawUTF8(), 0600), 0);
    // A read to the end of this device would not finish, and the link must be judged by what it
    // points to.
    ASSERT_EQ (::symlink ("/dev/zero", path ("Zero.sorrelwickamp").toRawUTF8()), 0);
    ASSERT_TRUE (presetFolder().getChildFile ("Huge.sorrelwickamp").create());
    // Truncating upwards sets a length of 5 GiB without writing the data. The cast to off_t comes
    // before the shift, since 5 << 30 does not fit a 32-bit int.
    ASSERT_EQ (::truncate (path ("Huge.sorrelwickamp").toRawUTF8(), off_t (5) << 30), 0);
    ASSERT_TRUE (presets.save ("Good"));

    struct Case
    {
        const char *name, *problem;
    };

    for (const auto& c : { Case { "Fifo", "\"Fifo.sorrelwickamp\" was not read: it is not a regular file." },
                           Case { "Zero", "\"Zero.sorrelwickamp\" was not read: it is not a regular file." },
                           Case { "Huge", "\"Huge.sorrelwickamp\" was not read: it is larger than 80 MiB, the most a preset file may hold." } })
    {
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (presets.load (c.name));
        // The difference is taken in unsigned arithmetic, so it stays right if the millisecond
        // counter wraps between the two readings.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u) << c.name;
        EXPECT_EQ (presets.problem(), c.problem);
    }

    // The rest of the folder still lists and loads.
    EXPECT_EQ (presets.list(), juce::StringArray ({ "Fifo", "Good", "Huge", "Zero" }));
    EXPECT_TRUE (presets.load ("Good"));
    // A successful load clears the message left by the refusals before it.
    EXPECT_TRUE (presets.problem().isEmpty());
}

TEST_F (PresetsTest, ANameWhoseFileIsAnotherPresetsOrHiddenIsRefusedWithAMessage)
{
    host.set ("preamp_gain", 4);
    ASSERT_TRUE (presets.save ("ab"));
    const auto kept = presetFolder().getChildFile ("ab.sorrelwickamp").loadFileAsString();
    ASSERT_TRUE (presets.save ("Other"));
    // The live gain now differs from the 4 stored in "ab", so overwriting that file by mistake
    // would change the text compared below.
    host.set ("preamp_gain", 9);

    struct Case
    {
        const char *name, *problem;
    };

    // Saving and renaming must give the same message for each name, because both turn the name
    // into a file in the same way.
    const Case cases[] = {
        { "a:b", "\"a:b\" would be saved as \"ab\", which would replace the preset \"ab\". Choose another name." },
        { "../../x", "\"../../x\" would be saved as the hidden file \"....x.sorrelwickamp\", which the preset menu does not list. "
                     "Choose a name that starts with a letter or a digit." },
        { "///", "\"///\" leaves no file name once the characters that a file name cannot hold are taken out. Choose another name." },
        { "?", "\"?\" leaves no file name once the characters that a file name cannot hold are taken out. Choose another name." },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (presets.save (c.name)) << c.name;
        EXPECT_EQ (presets.problem(), c.problem);
        EXPECT_EQ (presets.currentName(), "Other") << c.name;

        EXPECT_FALSE (presets.renameCurrent (c.name)) << c.name;
        EXPECT_EQ (presets.problem(), c.problem);
    }

    EXPECT_EQ (presetFolder().getChildFile ("ab.sorrelwickamp").loadFileAsString(), kept);
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "no hidden file was written";

    // The current preset's own file may be saved again under a name that maps to it.
    ASSERT_TRUE (presets.load ("ab"));
    // The same name was refused while "Other" was current. Now "ab" is current and owns the file,
    // so writing it replaces nobody else's preset.
    EXPECT_TRUE (presets.save ("a:b"));
    EXPECT_EQ (presets.list(), juce::StringArray ({ "ab", "Other" }));

    // A rename onto a taken name says whose it is.
    EXPECT_FALSE (presets.renameCurrent ("Other"));
    EXPECT_EQ (presets.problem(), "\"Other\" is another preset's name. Choose another name.");
}

TEST_F (PresetsTest, TextThatIsNotUtf8IsRefusedBeforeAnyStringIsMadeOfIt)
{
    // Found by the preset fuzz target: JUCE's string functions ran past the end
    // of a broken or overlong sequence in the file's declaration.
    for (const auto* found : { "broken-utf8", "overlong-utf8" })
        ASSERT_TRUE (test::testDataFolder().getChildFile ("fuzz/preset").getChildFile (found + juce::String (".sorrelwickamp"))
                         .copyFileTo (presetFolder().getChildFile (juce::String (found) + ".sorrelwickamp")));

    // The first sequence starts a four-byte character and stops after three bytes; the second is a
    // lead byte followed by a quote instead of a continuation byte.
    const char bytes[] = "<?xml version=\"1.0\"?>\r\n<state \xf4\x90\x80=\"\xc3\"/>";
    ASSERT_TRUE (presetFolder().getChildFile ("Bytes.sorrelwickamp").replaceWithData (bytes, sizeof (bytes) - 1));

    // An overlong form that JUCE's own check lets through.
    const char overlong[] = "<?xml version=\"1.0\"?>\r\n<state a=\"\xe0\x89\x9a\"/>";
    // UTF-8 requires the byte after E0 to be A0 or higher, and here it is 89. The size is reduced
    // by one to leave out the literal's closing zero, and the raw bytes go to disk without passing
    // through a string.
    ASSERT_TRUE (presetFolder().getChildFile ("Overlong.sorrelwickamp").replaceWithData (overlong, sizeof (overlong) - 1));

    for (const auto* name : { "broken-utf8", "overlong-utf8", "Bytes", "Overlong" })
    {
        EXPECT_FALSE (presets.load (name)) << name;
        EXPECT_EQ (presets.problem(), "This is no preset at all, or it is damaged.") << name;
    }

    EXPECT_TRUE (host.loadLabels.isEmpty());
}

TEST_F (PresetsTest, MutatedPresetFilesNeverBreakLoading)
{
    ASSERT_TRUE (presets.save ("Seed"));
    const auto seed = presetFolder().getChildFile ("Seed.sorrelwickamp").loadFileAsString();
    juce::Random random (4);

    for (int round = 0; round < 100; ++round)
    {
        auto text = seed;
        for (int edits = 0; edits < 3; ++edits)
        {
            // Each edit replaces one character, so the length stays that of the seed. The new
            // character has a code from 32 to 121.
            const auto at = random.nextInt (text.length());
            text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (90))) + text.substring (at + 1);
        }

        ASSERT_TRUE (presetFolder().getChildFile ("Fuzz.sorrelwickamp").replaceWithText (text));
        // The result is ignored on purpose: an edit may land where the file still loads. What
        // counts is that loading returns and the state tree stays valid.
        presets.load ("Fuzz");
    }

    EXPECT_TRUE (host.state.state.isValid());
}

/** The preset store of a processor, over its own channel engine. */
struct ProcessorPresets
{
    // Casting to a reference throws if the processor runs another engine or its host is no preset
    // host, so a wrong setup fails at once. The engine is declared before the presets because they
    // are built from it, and the processor must outlive this object.
    explicit ProcessorPresets (AmpProcessor& processor)
        : engine (dynamic_cast<channels::Engine&> (*processor.getEngine())),
          presets (engine.getHost(), dynamic_cast<channels::PresetHost&> (engine.getHost()), engine.channels)
    {
    }

    channels::Engine& engine;
    channels::Presets presets;
};

TEST (PresetsInProcessor, APresetCarriesItsUserImpulseResponseToAnotherProcessor)
{
    // Both processors use the same presets folder, so a random name keeps this file apart from
    // other presets there; the test deletes it at the end.
    const auto name = "Embedded " + juce::String (juce::Random::getSystemRandom().nextInt64());
    const juce::MemoryBlock bytes ("RIFF user response", 18);
    juce::String key;
    juce::File saved;

    {
        // The first processor ends with this block, before the second is made, so the response can
        // reach the second only through the file.
        const auto processor = test::makeProcessor();
        auto* engine = dynamic_cast<channels::Engine*> (processor->getEngine());
        ASSERT_NE (engine, nullptr);
        auto* presetHost = dynamic_cast<channels::PresetHost*> (&engine->getHost());
        ASSERT_NE (presetHost, nullptr);
        channels::Presets presets (engine->getHost(), *presetHost, engine->channels);

        key = processor->getEmbeddedIrs().add (bytes);
        ASSERT_TRUE (key.isNotEmpty());
        processor->getParameterState().state.setProperty ("cab_ir_user", key, nullptr);
        ASSERT_TRUE (presets.save (name));
        saved = presets.fileFor (name);
        EXPECT_TRUE (saved.loadFileAsString().contains ("EmbeddedIRs"));
    }

    const auto other = test::makeProcessor();
    auto* engine = dynamic_cast<channels::Engine*> (other->getEngine());
    auto* presetHost = dynamic_cast<channels::PresetHost*> (&engine->getHost());
    channels::Presets presets (engine->getHost(), *presetHost, engine->channels);

    EXPECT_FALSE (other->getEmbeddedIrs().contains (key));
    EXPECT_TRUE (presets.load (name));
    EXPECT_TRUE (other->getEmbeddedIrs().contains (key));
    EXPECT_EQ (other->getParameterState().state["cab_ir_user"].toString(), key);
    EXPECT_FALSE (presets.isChanged());
    saved.deleteFile();
}

namespace
{
/** The value line of one parameter in a preset file. */
juce::String valueLine (const juce::String& text, const char* id)
{
    // Runs from the id attribute up to the end of the element, without the closing "/>". Cutting
    // this piece out of two files lets the rest be compared character by character.
    return text.fromFirstOccurrenceOf ("id=\"" + juce::String (id) + "\"", true, false).upToFirstOccurrenceOf ("/>", false, false);
}

/** The value a preset file stores for the input trim, in dB. */
double storedTrim (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    const auto* trim = xml != nullptr ? xml->getChildByAttribute ("id", ids::inTrim) : nullptr;
    // -1000 stands for a file that does not parse or holds no trim; it is far outside the values
    // used here, so the comparison fails clearly.
    return trim != nullptr ? trim->getDoubleAttribute ("value", -1000.0) : -1000.0;
}

// Save, load and save again: a load keeps the trim it finds, so the second file
// is the first one with that trim, and with the same trim the very same file.
TEST (PresetsInProcessor, ALoadKeepsTheLiveTrimThroughTheProcessorsOwnSteps)
{
    struct Case
    {
        float savedDb, liveAtLoadDb;
    };

    // In the first three cases the trim at the load equals the saved one, so the second file must
    // match the first exactly. In the others it differs, up to -24 dB saved against 24 dB live.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 18.9f, 18.9f }, Case { -7.3f, -7.3f }, Case { 18.9f, 0.0f },
                           Case { 0.0f, -7.3f }, Case { -24.0f, 24.0f } })
    {
        const auto trace = juce::String (c.savedDb) + " dB saved, " + juce::String (c.liveAtLoadDb) + " dB at the load";
        const auto name = "Trim " + juce::String (juce::Random::getSystemRandom().nextInt64());
        const auto processor = test::makeProcessor();
        ProcessorPresets processorPresets (*processor);
        auto& presets = processorPresets.presets;
        auto* trim = processor->getParameterState().getParameter (ids::inTrim);
        // The parameter reports a value from 0 to 1, so it is converted back to decibels before it
        // is compared.
        const auto trimDb = [trim] { return trim->convertFrom0to1 (trim->getValue()); };
        const auto setTrim = [&] (float db)
        {
            trim->setValueNotifyingHost (trim->convertTo0to1 (db));
            // Runs the message loop for a moment, so work that the change leaves to the message
            // thread is done before the next step.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        };

        // The opening cabinet is in place before anything is saved.
        test::settleCabinetJobs (*processor);

        setTrim (c.savedDb);
        ASSERT_TRUE (presets.save (name)) << trace;
        const auto first = presets.fileFor (name).loadFileAsString();
        EXPECT_NEAR (storedTrim (first), c.savedDb, 0.05) << trace;

        setTrim (c.liveAtLoadDb);
        ASSERT_TRUE (presets.load (name)) << trace;
        test::settleCabinetJobs (*processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_NEAR (trimDb(), c.liveAtLoadDb, 0.05f) << trace;
        EXPECT_FALSE (presets.isChanged()) << trace << ": the trim is no change of the sound";

        ASSERT_TRUE (presets.save (name)) << trace;
        const auto second = presets.fileFor (name).loadFileAsString();
        EXPECT_NEAR (storedTrim (second), c.liveAtLoadDb, 0.05) << trace;

        // Each file's own trim is cut out of its own text, since the two pieces differ when the
        // trims do.
        const auto withoutTrim = [] (const juce::String& text) { return text.replace (valueLine (text, ids::inTrim), {}); };
        EXPECT_EQ (withoutTrim (second), withoutTrim (first)) << trace << ": only the trim may differ";

        if (c.savedDb == c.liveAtLoadDb)
            EXPECT_EQ (second, first) << trace;

        presets.fileFor (name).deleteFile();
    }
}
} // namespace
