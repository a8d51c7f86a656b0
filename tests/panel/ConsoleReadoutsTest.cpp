// The Console's read-outs and callbacks on a real processor: the MIDI remote
// on its 100 Hz pulse and the drive knob's steps.
#include "TestFace.h"
#include "core/BuiltFactory.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"
#include "panel/FaceMenus.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"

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
    auto& surface = static_cast<EditorSurface&> (*rig.processor);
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
    EXPECT_FLOAT_EQ (rig.console->findSection<face::DriveSection>()->mapValue (0.37f), 0.37f);

    rig.console->menuHost().setDriveTurn (1);
    EXPECT_FLOAT_EQ (rig.console->findSection<face::DriveSection>()->mapValue (1.3f), 1.0f);
    EXPECT_LE (rig.parameter (ids::preampSmooth).getValue(), 0.5f) << "the smoothing follows the steps";

    rig.console->menuHost().setDriveTurn (0);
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
    const auto legends = rig.console->findSection<face::EffectsSection>()->getDelayLegends();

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

/** Runs the processor's heartbeat and the message loop until the capture and
    cabinet jobs are done, the device restore has ended and the live state has
    stood still for longer than the history's settling takes. Counted in ticks,
    not in time, so that a slow machine only waits longer. */
void settle (AmpProcessor& processor)
{
    auto& loader = processor.getCapturedBlock().getLoader();
    const auto idle = [&]
    {
        return processor.getModelPool().getNumJobs() == 0 && processor.getCabinetPool().getNumJobs() == 0
               && ! loader.isJobInFlight() && processor.getRestoreCountdown() == 0;
    };
    auto live = processor.getParameterState().copyState();
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    for (int still = 0; still < 30 && juce::Time::getMillisecondCounter() < deadline;)
    {
        processor.tick();
        letItRun (5);
        auto now = processor.getParameterState().copyState();
        still = idle() && now.isEquivalentTo (live) ? still + 1 : 0;
        live = now;
    }
}

// What the processor derives as a device and its cabinet settle (the device key,
// the position labels, the rendered cabinet) is no step of its own, whichever
// comes first: the settling or the history's own rest of 12 ticks.
TEST (ConsoleHistory, AProgramChangeAddsNoStepAndAChannelSwitchOnlyItsOwn)
{
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Undefined, test::testPlaces(), test::productOnBuiltFactory());
    rig.processor->prepareToPlay (48000.0, 256);
    auto& surface = static_cast<EditorSurface&> (*rig.processor);
    auto& snapshots = surface.getSnapshots();
    auto& channels = surface.getChannelEngine()->getChannels();
    const auto undoCount = [&] { return snapshots.getHistory (snapshots.getActiveSlot()).undo.size(); };

    settle (*rig.processor);
    EXPECT_EQ (entriesSince (snapshots, 0).joinIntoString (" "), "") << "opening adds no step";

    // The first channel gets a cabinet of its own, so that a switch to it or away
    // from it renders one.
    const auto cabinets = (int) channels.getChannelSet().cabinets.size();
    ASSERT_GT (cabinets, 1);
    face::chooseDrawnCabinet (rig.console->menuHost(), cabinets - 1);
    settle (*rig.processor);

    struct Case
    {
        const char* what;
        int channel;
        bool programChange, restsFirst;
        size_t steps;
    };

    for (const auto& c : { Case { "program change", 2, true, false, 0 }, Case { "program change, slow load", 0, true, true, 0 },
                           Case { "program change, slow load", 4, true, true, 0 }, Case { "switch", 0, false, false, 1 },
                           Case { "switch, slow load", 2, false, true, 1 }, Case { "switch, slow load", 0, false, true, 1 } })
    {
        const auto before = undoCount();
        const auto from = channels.activeChannel();
        const auto cab = rig.processor->getParameterState().state["cab_ir_user"].toString();

        if (c.programChange)
        {
            // The face's MIDI pulse takes the program change in its own time.
            surface.midiProgramSlot().store (c.channel);
            for (const auto deadline = juce::Time::getMillisecondCounter() + 60000;
                 surface.midiProgramSlot().load() >= 0 && juce::Time::getMillisecondCounter() < deadline;)
                letItRun (5);
        }
        else
        {
            rig.console->selectChannel (c.channel);
        }

        // On a loaded machine the history rests before the device has loaded.
        for (int tick = 0; c.restsFirst && tick < 13; ++tick)
            snapshots.tick();

        settle (*rig.processor);
        ASSERT_EQ (channels.activeChannel(), c.channel) << c.what;
        EXPECT_EQ (entriesSince (snapshots, before).size(), c.steps)
            << c.what << ": " << entriesSince (snapshots, before).joinIntoString (" ");

        if (c.steps == 0)
            continue;

        // The switch's step holds what settled with it: UNDO brings back the channel
        // and its cabinet, and the settling that follows keeps the way back to REDO.
        const auto switched = rig.processor->getParameterState().copyState();
        snapshots.undo();
        settle (*rig.processor);
        EXPECT_EQ (channels.activeChannel(), from) << c.what;
        EXPECT_EQ (rig.processor->getParameterState().state["cab_ir_user"].toString(), cab) << c.what;
        ASSERT_TRUE (snapshots.canRedo()) << c.what;
        snapshots.redo();
        settle (*rig.processor);
        EXPECT_TRUE (rig.processor->getParameterState().copyState().isEquivalentTo (switched)) << c.what;
    }
}
} // namespace
