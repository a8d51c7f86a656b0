// The Console's read-outs and callbacks on a real processor: the MIDI remote
// on its 100 Hz pulse and the drive knob's steps.
#include "TestFace.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"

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
