// The web export of the Console's own face on the real processor: what it
// writes, that the checker passes it, and when the environment starts it.
#include "../TestFace.h"
#include "KeysOf.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace tamsvik;

// A missing or malformed places.json parses to a void var, so it shows up as failed expectations
// on the keys and not as an error here.
juce::var readDescription (const juce::File& folder)
{
    return juce::JSON::parse (folder.getChildFile ("places.json"));
}

/** Runs the checker of tools/webface on a folder; its output, and whether it passed. */
std::pair<bool, juce::String> check (const juce::File& folder)
{
    juce::ChildProcess checker;
    const auto script = test::sourceFolder().getChildFile ("tools/webface/check_web_face.py");

    // Passed as an array, each path stays one argument even when it contains spaces.
    if (! checker.start (juce::StringArray { "python3", script.getFullPathName(), folder.getFullPathName() }))
        return { false, "python3 did not start" };

    // The output is drained before the wait: a checker that filled the pipe with nobody reading
    // would block and not exit. The exit code counts only once the process has ended within 60
    // seconds.
    const auto output = checker.readAllProcessOutput();
    return { checker.waitForProcessToFinish (60000) && checker.getExitCode() == 0, output };
}

/** Sets an environment variable for one scope. */
struct ScopedVariable
{
    // Overwrites a value that is already set. The destructor removes the variable and does not
    // bring an earlier value back.
    ScopedVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedVariable() { ::unsetenv (name); }

    // Kept as a bare pointer and used again in the destructor, so the text must outlive the scope;
    // the tests pass literals.
    const char* name;
};

// A direct call does all its work before it returns: the results are read with no message loop run
// in between.
TEST (ConsoleWebExport, TheConsolesOwnFaceExportsAtOnceAndPassesTheChecker)
{
    test::ConsoleRig rig;
    test::TemporaryFolder folder;

    rig.console->exportForWeb (folder.get());

    EXPECT_EQ ((folder / "done.txt").loadFileAsString(), "done");
    const auto description = readDescription (folder.get());
    const auto keys = test::keysOf (description);
    ASSERT_GE (keys.size(), 10);
    // The joined key list is compared in two halves that meet between tunerStrip and lineup, so
    // together they fix the whole set of keys and their order. A new key has to be added here at
    // its exact position.
    EXPECT_EQ (keys.joinIntoString (",").upToFirstOccurrenceOf (",lineup", false, false),
               "format,schema,stage,cabin,cabin1x,cabinHalf,cabinScale,drive,keys,keySize,holes,holeKeySize,sliders,"
               "sliderNames,sliderCapAngle,sliderCapLength,faderCapLength,faderCapSquash,inMeter,inFader,outMeter,"
               "outFader,tuner,lamps,emblemFace,emblemMark,emblemLit,version,load,memory,preset,gateDoor,limiterDoor,"
               "gateDoorAngle,limiterDoorAngle,meterDots,lampDot,readingPx,readingsFit,tunerStrip");
    EXPECT_EQ (keys.joinIntoString (",").fromFirstOccurrenceOf ("tunerStrip,", false, false),
               "lineup,boostLevel,look,world,posters,posterPatches,spriteBounds");
    EXPECT_EQ (description["lineup"]["channels"].size(), 6);
    EXPECT_EQ (description["posters"].size(), 0);
    EXPECT_EQ ((int) description["meterDots"]["count"], 8);
    EXPECT_TRUE ((folder / "cabin@half.webp").existsAsFile());

    const auto [passed, output] = check (folder.get());
    EXPECT_TRUE (passed) << output;
}

// Shows two ways an optional place appears: a dot count of 0 keeps the meterDots key but makes it
// null, while a tuner dial that has been set is written as an object with its own four keys.
TEST (ConsoleWebExport, OptionalPlacesAreWrittenOnlyWhenTheFaceHasThem)
{
    auto places = test::testPlaces();
    places.meterRange = { 0.0f, 9.0f };
    places.tunerDial = { { 483.0f, 600.0f }, 80.0f, { 440.0f, 560.0f, 100.0f, 30.0f }, 1.2f };
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Undefined, places);
    test::TemporaryFolder folder;

    rig.console->exportForWeb (folder.get());
    const auto description = readDescription (folder.get());

    EXPECT_TRUE (description.hasProperty ("meterDots"));
    EXPECT_TRUE (description["meterDots"].isVoid());
    EXPECT_EQ (test::keysOf (description["tunerDial"]), juce::StringArray ({ "pivot", "reach", "sweep", "window" }));
    EXPECT_EQ ((double) description["tunerDial"]["reach"], 80.0);
    EXPECT_EQ ((double) description["tunerDial"]["window"]["w"], 100.0);
}

// The variable has to be set before the rig is built, since building the console is what posts the
// export. The message loop then gets 200 ms to deliver it.
TEST (ConsoleWebExport, TheEnvironmentStartsItOnlyForAnAbsoluteFolder)
{
    test::TemporaryFolder folder;
    const auto target = folder / "deep/web";

    {
        ScopedVariable variable ("TAMSVIK_WEB_EXPORT", target.getFullPathName());
        test::ConsoleRig rig;
        EXPECT_FALSE (target.exists()); // posted, not run inside the constructor
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (target.getChildFile ("done.txt").loadFileAsString(), "done");
    }

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // The second case names the done.txt left by the export above, so it depends on that block
    // having run first. Each mustNotExist is a path that would appear if the text were accepted: a
    // folder under the working directory, or a file below done.txt.
    const struct { juce::String text; juce::File mustNotExist; } refused[] = {
        { "relative-web-export", workingFolder.getChildFile ("relative-web-export") },
        { (folder / "deep/web/done.txt").getFullPathName(), folder / "deep/web/done.txt/places.json" },
    };

    for (const auto& c : refused)
    {
        ScopedVariable variable ("TAMSVIK_WEB_EXPORT", c.text);
        test::ConsoleRig rig;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_FALSE (c.mustNotExist.exists()) << c.text;
    }

    // Still the first export's text, so the refused path did not replace the file it names.
    EXPECT_EQ (target.getChildFile ("done.txt").loadFileAsString(), "done");
}

// The rig is gone before the loop runs, while its export is still queued; the message must then do
// nothing, not even make the folder.
TEST (ConsoleWebExport, AClosedConsoleRunsNoPostedExport)
{
    test::TemporaryFolder folder;
    ScopedVariable variable ("TAMSVIK_WEB_EXPORT", (folder / "web").getFullPathName());

    {
        test::ConsoleRig rig;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FALSE ((folder / "web").exists());
}

} // namespace
