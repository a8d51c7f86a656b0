/*
 * Runs the settings store against real files, with two writers in one process and with a second
 * process, and checks which keys survive. The second process is this program again: startChild
 * passes a job through the environment, childJob splits it, and the disabled test carries it out.
 * Parent and child keep step through one printed word and, for the lock test, a release file. The
 * other tests check lock names against a hash computed here, unreadable files, the JSON text and
 * the sharing of UpdateStore.
 */
#include "core/settings/SettingsJson.h"
#include "core/settings/SettingsLock.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UpdateStore.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

using quorvane::appkit::SettingsStore;

namespace
{
/* Another process for the tests below: this test program started again with
   one disabled test selected and its job in an environment variable. */
constexpr const char* childJobVariable = "SORRELWICK_SETTINGS_CHILD_JOB";

// Splits at "|" with no quote characters, so "write|/tmp/x|child_" gives three fields. A field
// must not contain "|" itself. With the variable unset the array is empty, which the size check in
// RunsItsJob reports.
juce::StringArray childJob()
{
    return juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (childJobVariable, {}), "|", {});
}

std::unique_ptr<juce::ChildProcess> startChild (const juce::StringArray& job)
{
    // The child inherits the environment as it is at the start call, so the variable is set before
    // it and removed right after. It belongs to the whole process, so two threads must not start
    // children at once.
    setenv (childJobVariable, job.joinIntoString ("|").toRawUTF8(), 1);
    auto child = std::make_unique<juce::ChildProcess>();
    const auto started = child->start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                           "--gtest_also_run_disabled_tests",
                                                           "--gtest_filter=DISABLED_SettingsChildProcess.RunsItsJob" });
    unsetenv (childJobVariable);
    // Null tells the caller that the process did not start; the tests assert on it before they use
    // the child.
    return started ? std::move (child) : nullptr;
}

/** Reads the child's output until `word` appears (the child prints it once
    ready). One byte at a time: a longer read waits until it is filled. */
bool waitForWord (juce::ChildProcess& child, const juce::String& word)
{
    juce::String seen;
    char byte = 0;

    while (! seen.contains (word))
    {
        // Anything but one byte means the output has ended, for example because the child quit
        // before it printed the word. The test framework's own lines arrive on the same stream, so
        // the word is looked for in all the text read so far.
        if (child.readProcessOutput (&byte, 1) != 1)
            return false;
        seen += juce::String::charToString ((juce::juce_wchar) (juce::uint8) byte);
    }

    return true;
}

/** Reference of JUCE's 64-bit string hash: h = h * 101 + character, from 0. */
juce::String referenceLockName (const juce::String& prefix, const juce::String& path)
{
    // Unsigned, so a long path wraps around instead of overflowing. For "ab" the steps are 97,
    // then 97 * 101 + 98 = 9895, which gives the hex digits 26a7 without padding.
    juce::uint64 hash = 0;
    const auto lower = path.toLowerCase();
    for (auto p = lower.getCharPointer(); ! p.isEmpty(); ++p)
        hash = hash * 101 + (juce::uint64) *p;

    return prefix + juce::String::toHexString ((juce::int64) hash);
}

} // namespace

TEST (DISABLED_SettingsChildProcess, RunsItsJob)
{
    const auto job = childJob();
    // Field 0 is the job and field 1 the base folder. Field 2 is the key prefix for "write" and
    // the release file for "hold".
    ASSERT_GE (job.size(), 3);
    SettingsStore store ("SorrelwickAmp", juce::File (job[1]));

    if (job[0] == "write")
    {
        // std::endl also flushes. Without that the word could stay in the child's buffer while the
        // parent blocks on its read.
        std::cout << "ready" << std::endl;
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE (store.set (job[2] + juce::String (i), i));
    }
    else if (job[0] == "hold")
    {
        // Builds the lock file from the same prefix and path as the store's own lock name, so this
        // lock and a write through the store exclude each other.
        quorvane::appkit::FileLock lock (quorvane::appkit::lockFileFor ("quorvane.settings.", store.path()));
        ASSERT_TRUE (lock.enter (5000));
        std::cout << "locked" << std::endl;

        // Holds the lock until the parent drops the release file (or gives up).
        const juce::File release (job[2]);
        // At most 6000 sleeps of 5 ms, about thirty seconds, so a parent that failed early does
        // not leave this process running for good.
        for (int waited = 0; waited < 30000 && ! release.exists(); waited += 5)
            juce::Thread::sleep (5);

        lock.exit();
    }
}

// Both processes rewrite the same file, each adding its own 100 keys. A writer that started from a
// stale copy would drop keys of the other, and the reads at the end would return -1 for them.
TEST (SettingsStore, TwoProcessesWritingDifferentKeysKeepEveryKey)
{
    tamsvik::test::TemporaryFolder base;
    SettingsStore store ("SorrelwickAmp", base.get());
    auto child = startChild ({ "write", base.get().getFullPathName(), "child_" });
    ASSERT_NE (child, nullptr);
    ASSERT_TRUE (waitForWord (*child, "ready"));

    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (store.set ("parent_" + juce::String (i), i));

    // The child may still be writing when the parent's loop ends, so the keys are read after it
    // has finished. A failed assertion in the child shows up here as a non-zero exit code.
    ASSERT_TRUE (child->waitForProcessToFinish (60000));
    EXPECT_EQ (child->getExitCode(), 0u);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ ((int) store.read ("parent_" + juce::String (i), -1), i);
        EXPECT_EQ ((int) store.read ("child_" + juce::String (i), -1), i);
    }
}

TEST (SettingsStoreThreads, WritersOfOneProcessKeepEveryKey)
{
    tamsvik::test::TemporaryFolder base;
    SettingsStore first ("SorrelwickAmp", base.get()), second ("SorrelwickAmp", base.get());
    // Both threads add to this count. A fatal assertion in the loop below would leave the test
    // while the thread is still joinable, which ends the program, so the result is checked after
    // the join.
    std::atomic<int> failures { 0 };

    std::thread other ([&]
    {
        for (int i = 0; i < 50; ++i)
            failures += second.set ("b" + juce::String (i), i) ? 0 : 1;
    });

    for (int i = 0; i < 50; ++i)
        failures += first.set ("a" + juce::String (i), i) ? 0 : 1;

    other.join();
    EXPECT_EQ (failures.load(), 0);

    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ ((int) first.read ("a" + juce::String (i), -1), i);
        EXPECT_EQ ((int) first.read ("b" + juce::String (i), -1), i);
    }
}

TEST (SettingsStore, AWriteWaitsForAnotherProcessAndGivesUpAfterTwoSeconds)
{
    tamsvik::test::TemporaryFolder base;
    SettingsStore store ("SorrelwickAmp", base.get());
    ASSERT_TRUE (store.set ("kept", 7));
    // The text from before the refused write, to show that giving up leaves the file as it was.
    const auto before = store.path().loadFileAsString();

    const auto release = base / "release";
    auto child = startChild ({ "hold", base.get().getFullPathName(), release.getFullPathName() });
    ASSERT_NE (child, nullptr);
    ASSERT_TRUE (waitForWord (*child, "locked"));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (store.set ("dropped", 1));
    // 1900 instead of 2000 leaves 100 ms for timer inaccuracy. The read below succeeds while the
    // child still holds the lock.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 1900.0);
    EXPECT_EQ (store.path().loadFileAsString(), before);
    EXPECT_EQ ((int) store.read ("kept", 0), 7);

    // Ends the child's polling loop. Once the process has gone the lock is free, and the same
    // store can write again.
    ASSERT_TRUE (release.create());
    ASSERT_TRUE (child->waitForProcessToFinish (30000));
    EXPECT_TRUE (store.set ("after", 2));
}

TEST (SettingsStore, LockNameIsTheHashOfTheLowerCasedPath)
{
    struct Case
    {
        const char* base;
        const char* otherCase;
    };

    const Case cases[] = { { "/tmp/a", "/TMP/A" }, { "/home/user/.config", "/Home/User/.Config" }, { "/srv/Mixed Case/Ab", "/SRV/mixed case/aB" } };

    for (const auto& c : cases)
    {
        const SettingsStore store ("SorrelwickAmp", juce::File (c.base));
        const SettingsStore other ("SorrelwickAmp", juce::File (c.otherCase));

        EXPECT_EQ (store.lockName(), referenceLockName ("quorvane.settings.", store.path().getFullPathName()));
        EXPECT_EQ (store.lockName(), other.lockName()) << c.base;
        EXPECT_TRUE (store.lockName().startsWith ("quorvane.settings."));
        // The prefix is 18 characters long, so this looks at the first hash digit: the number is
        // not padded with zeros.
        EXPECT_FALSE (store.lockName().substring (18).startsWith ("0"));
    }

    const tamsvik::prefs::UpdateStore update ("SorrelwickAmp", juce::File ("/tmp/a"));
    EXPECT_EQ (update.lockName(),
               referenceLockName ("quorvane.update.", "/tmp/a/Velmora/Amps/Sorrelwick Amp/update.settings"));
}

TEST (SettingsStore, LockFileLiesInTheUsersProductFolder)
{
    tamsvik::test::TemporaryFolder base;
    SettingsStore store ("SorrelwickAmp", base.get());
    ASSERT_TRUE (store.set ("x", 1));

    EXPECT_TRUE (store.path().getSiblingFile (store.lockName()).existsAsFile());
    EXPECT_EQ (store.path(), base.get().getChildFile ("Velmora/Amps/Sorrelwick Amp/settings.json"));
}

TEST (SettingsStore, UnreadableFilesReadAsEmptyAndAreKeptAsideOnTheNextWrite)
{
    // A constant seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (2026);
    juce::MemoryBlock noise;
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        noise.append (&byte, 1);
    }

    // The explicit lengths leave out the terminating zero. The array and the quoted text are valid
    // JSON but no object, and the 100000 open brackets would take a recursive parser very deep.
    const std::vector<juce::MemoryBlock> contents = {
        juce::MemoryBlock ("[1, 2, 3]", 9),
        juce::MemoryBlock ("{\"a\": 1,", 8),
        juce::MemoryBlock ("\"text\"", 6),
        noise,
        juce::MemoryBlock (juce::String::repeatedString ("[", 100000).toRawUTF8(), 100000),
        // JUCE's parser reads past the end of a string left open in an escape.
        juce::MemoryBlock ("{\"a\": \"\\u12", 11),
        // Found by the settings fuzz target: a broken sequence in a string.
        [] { juce::MemoryBlock b; tamsvik::test::testDataFolder().getChildFile ("fuzz/settings_json/broken-utf8.json").loadFileAsData (b); return b; }(),
    };

    for (const auto& content : contents)
    {
        tamsvik::test::TemporaryFolder base;
        SettingsStore store ("SorrelwickAmp", base.get());
        ASSERT_TRUE (store.path().getParentDirectory().createDirectory());
        ASSERT_TRUE (store.path().replaceWithData (content.getData(), content.getSize()));

        // Some of these texts do contain an "a"; getting 42 shows that nothing is taken from a
        // half-read file.
        EXPECT_EQ ((int) store.read ("a", 42), 42);
        ASSERT_TRUE (store.set ("fresh", true));

        const auto written = quorvane::appkit::settingsFromJson (store.path().loadFileAsString());
        ASSERT_NE (written.getDynamicObject(), nullptr);
        EXPECT_EQ (written.getDynamicObject()->getProperties().size(), 1);
        EXPECT_TRUE ((bool) store.read ("fresh", false));

        juce::MemoryBlock kept;
        // Turns settings.json into settings.json.damaged, which must hold the old content byte for
        // byte.
        ASSERT_TRUE (store.path().withFileExtension ("json.damaged").loadFileAsData (kept));
        EXPECT_EQ (kept, content);
    }
}

TEST (SettingsStore, FirstWriteCreatesTheProductFolder)
{
    tamsvik::test::TemporaryFolder base;
    SettingsStore store ("SorrelwickAmp", base.get());
    EXPECT_EQ (store.read ("missing", "fallback").toString(), "fallback");
    ASSERT_TRUE (store.set ("value", 0.25));

    EXPECT_DOUBLE_EQ ((double) store.read ("value", 0), 0.25);
    EXPECT_FALSE (store.path().withFileExtension ("json.damaged").exists());
    // Nothing beside the file but its lock: the temporary file is gone.
    EXPECT_EQ (store.path().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (SettingsJson, WritesOneObjectWithNewlinesAndExactNumbers)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("int", 3);
    object->setProperty ("big", 12345678.0);
    object->setProperty ("small", 1.0e-20);
    object->setProperty ("third", 1.0 / 3.0);
    object->setProperty ("flag", true);
    object->setProperty ("text", "a \"quoted\"\nline");
    // The var takes a counted reference to the raw object and frees it at the end, so there is no
    // delete.
    const juce::var value (object);

    const auto text = quorvane::appkit::settingsToJson (value);
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_TRUE (text.endsWithChar ('\n'));
    EXPECT_TRUE (text.contains ("\"big\": 12345678,"));
    EXPECT_TRUE (text.contains ("\"third\": 0.333333333333333"));
    // Numbers are written without an exponent. 1.0e-20 is too small for the digits written and
    // reads back as exactly 0, as checked below.
    EXPECT_FALSE (text.contains ("e-"));

    const auto back = quorvane::appkit::settingsFromJson (text);
    ASSERT_NE (back.getDynamicObject(), nullptr);
    EXPECT_EQ ((int) back["int"], 3);
    EXPECT_EQ ((double) back["big"], 12345678.0);
    EXPECT_EQ ((double) back["small"], 0.0);
    EXPECT_EQ (back["text"].toString(), "a \"quoted\"\nline");
    EXPECT_TRUE ((bool) back["flag"]);
}

TEST (UpdateStore, IsSharedWhileHeldAndMadeAnewAfterwards)
{
    auto first = tamsvik::prefs::UpdateStore::forProduct ("UpdateStoreTestProduct");
    auto second = tamsvik::prefs::UpdateStore::forProduct ("UpdateStoreTestProduct");
    EXPECT_EQ (first, second);

    first->properties().setValue ("lastCheck", 5);
    EXPECT_EQ (second->properties().getIntValue ("lastCheck"), 5);
    EXPECT_TRUE (first->properties().getFile().getFullPathName().endsWith ("Velmora/Amps/UpdateStoreTestProduct/update.settings"));

    // A weak pointer does not keep the store alive. It expires once both holders let go, which
    // shows that forProduct keeps no owning reference of its own.
    const std::weak_ptr<tamsvik::prefs::UpdateStore> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watch.expired());
}
