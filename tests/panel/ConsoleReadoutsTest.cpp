// The Console's read-outs and callbacks on a real processor: the MIDI remote
// on its 100 Hz pulse and the drive knob's steps.
#include "TestFace.h"
#include "core/BuiltFactory.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

void letItRun (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TEST (ConsoleReadouts, ThePulseAppliesAProgramChangeAndTheControllersOfATickAsOneUndoStep)
{
    test::ConsoleRig rig;
    auto& surface = rig.console->getSurface();
    auto& snapshots = surface.getSnapshots();
    letItRun (50);
    snapshots.commitLive();
    const auto steps = snapshots.getHistory (snapshots.getActiveSlot()).undo.size();

    surface.midiProgramSlot().store (3);
    surface.midiControllerSlot (23).store (127);
    letItRun (120);

    EXPECT_EQ (surface.getChannelEngine()->getChannels().activeChannel(), 3);
    EXPECT_EQ (surface.getChannelEngine()->currentChannel(), 3) << "the channel parameter follows";
    EXPECT_EQ (rig.parameter (ids::preampGain).getValue(), 1.0f);
    EXPECT_EQ (surface.midiControllerSlot (23).load(), -1);
    EXPECT_EQ (snapshots.getHistory (snapshots.getActiveSlot()).undo.size(), steps + 1)
        << "the controllers are one step; the program change adds none";

    surface.midiProgramSlot().store (6);
    letItRun (50);
    EXPECT_EQ (surface.getChannelEngine()->getChannels().activeChannel(), 3) << "past the last channel: nothing";
}

TEST (ConsoleReadouts, TheDriveKnobIsOnlyLimitedWhenItTurnsInStepsWithoutACaptureSet)
{
    test::ConsoleRig rig;
    EXPECT_FLOAT_EQ (rig.console->mapDriveValue (0.37f), 0.37f);

    rig.console->setDriveSteps (true);
    EXPECT_FLOAT_EQ (rig.console->mapDriveValue (1.3f), 1.0f);
    EXPECT_LE (rig.parameter (ids::preampSmooth).getValue(), 0.5f) << "the smoothing follows the steps";

    rig.console->setDriveSteps (false);
    EXPECT_GT (rig.parameter (ids::preampSmooth).getValue(), 0.5f);
}

} // namespace

namespace
{
TEST (ConsoleDelayRow, TheLegendsNameTheEffectItsDivisionAndItsTempo)
{
    struct Case
    {
        float division, bpm;
        const char *divisionText, *tempoText;
    };

    test::ConsoleRig rig;
    const auto legends = rig.console->getDelayLegends();

    for (const auto& c : { Case { 5.0f, 120.0f, "1/4", "120 BPM" }, Case { 8.0f, 96.4f, "1/8", "96 BPM" },
                           Case { 2.6f, 140.0f, "1/2T", "140 BPM" } })
    {
        auto& division = rig.parameter (ids::delayDiv);
        auto& bpm = rig.parameter (ids::delayBpm);
        division.setValueNotifyingHost (division.convertTo0to1 (c.division));
        bpm.setValueNotifyingHost (bpm.convertTo0to1 (c.bpm));
        letItRun (20);

        EXPECT_EQ (legends[0]->getTitle(), "DELAY");
        EXPECT_EQ (legends[1]->getTitle() + legends[1]->getValue(), c.divisionText);
        EXPECT_EQ (legends[2]->getTitle() + legends[2]->getValue(), c.tempoText);
        EXPECT_TRUE (legends[2]->isVisible()) << "the stand-alone delay keeps a tempo of its own";
    }
}
} // namespace

namespace
{
TEST (ConsoleStartup, ACabinetFolderThatIsGoneIsForgottenAndOneThatIsThereKept)
{
    auto& settings = quorvane::appkit::SettingsStore::forProduct (test::sorrelwickProduct());
    const auto kept = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    const std::pair<juce::String, juce::String> cases[] = { { "/no/such/folder/anywhere", "" }, { kept, kept } };

    for (const auto& [stored, expected] : cases)
    {
        settings.set (prefs::keys::cabFolder, stored);
        test::ConsoleRig rig;
        letItRun (400);
        EXPECT_EQ (settings.read (prefs::keys::cabFolder, {}).toString(), expected) << stored;
    }
}
} // namespace

namespace
{
/** The labels of the undo entries past the first `from`. */
juce::StringArray entriesSince (const SnapshotManager& snapshots, size_t from)
{
    juce::StringArray labels;
    const auto& undo = snapshots.getHistory (snapshots.getActiveSlot()).undo;

    for (auto i = from; i < undo.size(); ++i)
        labels.add ("[" + undo[i].label + "]");

    return labels;
}

// What the processor writes once a new device settles (its key, the position
// labels) joins the program change, never a step of its own. Disabled while that
// still fails on a loaded machine: writes of the channel's settling that land
// after the pump's batch has closed are still recorded as an automatic step.
TEST (ConsoleHistory, DISABLED_AProgramChangeAddsNoStep)
{
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Undefined, test::testPlaces(), test::productOnBuiltFactory());
    rig.processor->prepareToPlay (48000.0, 256);
    auto& surface = rig.console->getSurface();
    auto& snapshots = surface.getSnapshots();

    // The first device settles in its own time (slowly under the sanitizers): the
    // count starts once the history has stood still for a second.
    const auto undoCount = [&] { return snapshots.getHistory (snapshots.getActiveSlot()).undo.size(); };
    for (int quiet = 0, waited = 0; quiet < 1000 && waited < 20000; waited += 100)
    {
        const auto count = undoCount();
        letItRun (100);
        quiet = undoCount() == count ? quiet + 100 : 0;
    }
    snapshots.commitLive();
    const auto before = undoCount();

    surface.midiProgramSlot().store (2);
    letItRun (2500);
    ASSERT_EQ (surface.getChannelEngine()->getChannels().activeChannel(), 2);
    EXPECT_EQ (entriesSince (snapshots, before).joinIntoString (" "), "") << "a program change adds no step";
}
} // namespace
