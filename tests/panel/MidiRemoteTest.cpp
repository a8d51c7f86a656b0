// The MIDI remote on a real processor: program changes pick channels, the
// controllers of one tick reach their parameters as one undo step.
#include "core/ChannelFixture.h"
#include "core/TestProduct.h"

#include "core/ParameterIds.h"
#include "panel/MidiRemote.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

/** Records what the remote asks of the editor besides parameters. */
struct RecordingTarget : face::RemoteTarget
{
    void selectProgram (int program) override { programs.push_back (program); }
    void setTurbo (bool on) override { turbos.push_back (on); }

    // The calls are kept in order, so a test can check both how many came and which came first.
    std::vector<int> programs;
    std::vector<bool> turbos;
};

/** Device rows for the product's captures whose tone controls carry the given names. */
std::vector<core::CapturedBlock::Pack> rowsWithTones (std::initializer_list<const char*> names)
{
    std::vector<core::CapturedBlock::Pack> rows;

    for (const auto& channel : channels::sorrelwickChannels().channels)
    {
        // Each channel gets a row of its own, found by its capture id, so the names hold whichever
        // channel is active.
        auto row = test::deviceRow (channel.captureId);
        auto& controls = row.stages.back().controls;
        // The resize drops or adds controls to fit the names: three names leave three controls,
        // which is how a test removes Treble.
        controls.resize (names.size());
        size_t i = 0;

        for (auto* name : names)
            controls[i++].name = name;

        rows.push_back (row);
    }

    return rows;
}

// A processor with known tone names, a recording target and the remote between them. Tests put
// values into the slots and call applyWaiting() by hand as the tick.
struct MidiRemoteTest : ::testing::Test
{
    MidiRemoteTest() { useTones ({ "Gain", "Bass", "Middle", "Treble" }); }

    // Can be called again inside a test to replace the tone names. The sync comes after the new
    // rows, before any tone is looked up by name.
    void useTones (std::initializer_list<const char*> names)
    {
        processor->setupDevices (rowsWithTones (names));
        processor->getEngine()->sync();
    }

    // Writes the slot directly, as the audio side would. Nothing reaches a parameter until the
    // next applyWaiting(), and a second value for the same controller replaces the first.
    void send (int controller, int value) { surface.midiControllerSlot (controller).store (value); }

    float normalised (const juce::String& id) const
    {
        return surface.getParameterState().getParameter (id)->getValue();
    }

    // The id belongs to the active channel, so it is looked up at each call. With the default
    // names index 0 is Gain and 1 to 3 are Bass, Middle and Treble.
    juce::String toneId (int index) const
    {
        auto& channels = surface.getChannelEngine()->getChannels();
        return channels.eqParamId (channels.activeChannel(), index);
    }

    /** A normalised value as the parameter keeps it (tone controls may move in steps). */
    float onGrid (const juce::String& id, float value) const
    {
        // The trip through the real range puts the value where the parameter itself would. A tone
        // of 0.5 + 0.5 / 63 may lie between two steps, and a plain comparison would then fail.
        auto* parameter = surface.getParameterState().getParameter (id);
        return parameter->convertTo0to1 (parameter->convertFrom0to1 (value));
    }

    size_t undoSteps() const { return surface.getSnapshots().getHistory (0).undo.size(); }

    // Members are built in this order: the surface refers to the processor, and the remote to both
    // the surface and the target.
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor();
    EditorSurface& surface = editorSurfaceOf (*processor);
    RecordingTarget target;
    face::MidiRemote remote { surface, target };
};

TEST (MidiControllers, OneTableMapsTwentyToTwentySix)
{
    const auto& table = face::remoteControllers();
    int expected = 20;

    // Rows must stand in number order without gaps, so row i is controller 20 + i: table[3] is 23
    // and table[5] is 25.
    for (const auto& controller : table)
        EXPECT_EQ (controller.number, expected++);

    EXPECT_STREQ (table[3].parameterId, ids::preampGain);
    EXPECT_STREQ (table[5].toneNames[0], "Middle");
    EXPECT_STREQ (table[5].toneNames[1], "Mid");
}

TEST (MidiControllers, LevelsAndTonesMapTheirWholeRange)
{
    struct Case { int value; float level, tone; };
    // Levels are value / 127. Tones use two halves so that 64 lands on the middle: below it value
    // / 128, above it 0.5 + 0.5 * (value - 64) / 63, which gives 1.0 at 127. Values past 127 are
    // held at 1.0.
    const Case cases[] = {
        { 0, 0.0f, 0.0f },
        { 63, 63.0f / 127.0f, 63.0f / 128.0f },
        { 64, 64.0f / 127.0f, 0.5f },
        { 65, 65.0f / 127.0f, 0.5f + 0.5f / 63.0f },
        { 127, 1.0f, 1.0f },
        { 200, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (face::levelFromController (c.value), c.level) << c.value;
        EXPECT_FLOAT_EQ (face::toneFromController (c.value), c.tone) << c.value;
    }

    // Compared without the tolerance of EXPECT_FLOAT_EQ, because a centred tone control must be
    // exactly centred.
    EXPECT_EQ (face::toneFromController (64), 0.5f) << "exactly the middle";
}

TEST_F (MidiRemoteTest, ControllersReachTheirParametersAsTheTableSays)
{
    // The id is a function because a tone's id depends on the channel active when the case runs.
    struct Case { int controller, value; std::function<juce::String()> id; float expected; };
    const Case cases[] = {
        { 23, 127, [] { return juce::String (ids::preampGain); }, 1.0f },
        { 23, 0, [] { return juce::String (ids::preampGain); }, 0.0f },
        { 21, 64, [] { return juce::String (ids::cabHpfOn); }, 1.0f },
        { 21, 63, [] { return juce::String (ids::cabHpfOn); }, 0.0f },
        { 22, 64, [] { return juce::String (ids::cabLpfOn); }, 1.0f },
        { 22, 63, [] { return juce::String (ids::cabLpfOn); }, 0.0f },
        { 24, 64, [this] { return toneId (1); }, 0.5f },
        { 24, 65, [this] { return toneId (1); }, 0.5f + 0.5f / 63.0f },
        { 25, 127, [this] { return toneId (2); }, 1.0f },
        { 26, 0, [this] { return toneId (3); }, 0.0f },
    };

    for (const auto& c : cases)
    {
        send (c.controller, c.value);
        remote.applyWaiting();
        EXPECT_FLOAT_EQ (normalised (c.id()), onGrid (c.id(), c.expected)) << "CC " << c.controller << " at " << c.value;
        // An empty slot reads -1. Taking a value must leave that behind, or the next tick would
        // apply it again.
        EXPECT_EQ (surface.midiControllerSlot (c.controller).load(), -1) << "taken once";
    }

    // None of these controllers may also reach the target, which hears only of programs and turbo.
    EXPECT_TRUE (target.programs.empty());
    EXPECT_TRUE (target.turbos.empty());
}

TEST_F (MidiRemoteTest, TurboSwitchesAtSixtyFour)
{
    // Each value needs its own tick: the slot holds one value, so without the first applyWaiting()
    // the 63 would replace the 64 and only the "off" would arrive.
    send (20, 64);
    remote.applyWaiting();
    send (20, 63);
    remote.applyWaiting();

    EXPECT_EQ (target.turbos, std::vector<bool> ({ true, false }));
}

TEST_F (MidiRemoteTest, ToneNamesMatchIgnoringCaseAndAMissingOneDoesNothing)
{
    // Index 1 is "bass" and index 2 is "MID", the second spelling the table allows for controller
    // 25. There is no fourth control.
    useTones ({ "Gain", "bass", "MID" });
    const auto before = surface.getParameterState().copyState();

    send (25, 127);
    remote.applyWaiting();
    EXPECT_FLOAT_EQ (normalised (toneId (2)), 1.0f) << "\"MID\" answers controller 25";

    send (24, 0);
    remote.applyWaiting();
    EXPECT_FLOAT_EQ (normalised (toneId (1)), 0.0f) << "\"bass\" answers controller 24";

    const auto gain = normalised (toneId (0));
    send (26, 127);
    remote.applyWaiting();
    EXPECT_FLOAT_EQ (normalised (toneId (0)), gain) << "no Treble: controller 26 has no effect";
    // The value is taken although no control answers it, so it cannot turn up later when a device
    // with a Treble is loaded.
    EXPECT_EQ (surface.midiControllerSlot (26).load(), -1);
}

TEST_F (MidiRemoteTest, ProgramChangesGoToTheTargetAndOpenNoUndoStep)
{
    const auto steps = undoSteps();
    surface.midiProgramSlot().store (4);
    remote.applyWaiting();

    EXPECT_EQ (target.programs, std::vector<int> ({ 4 }));
    EXPECT_EQ (surface.midiProgramSlot().load(), -1);
    // No gesture may stay open after the tick, even when only a program change was waiting.
    EXPECT_EQ (surface.getSnapshots().getGestureCount(), 0);
    EXPECT_EQ (undoSteps(), steps) << "a program change alone adds no undo step";

    remote.applyWaiting();
    EXPECT_EQ (target.programs.size(), 1u) << "a slot applies once";
}

TEST_F (MidiRemoteTest, TheControllersOfOneTickAreOneUndoStep)
{
    auto& snapshots = surface.getSnapshots();
    // Ticks once before counting, so that whatever this call records is already part of the
    // starting count.
    snapshots.tick();
    const auto steps = undoSteps();
    const auto gainBefore = normalised (ids::preampGain);
    const auto bassBefore = normalised (toneId (1));
    const auto filterBefore = normalised (ids::cabHpfOn);

    send (23, 127);
    send (24, 0);
    // Sends the opposite of the switch's present state, so the filter really changes and the undo
    // below has something to bring back.
    send (21, filterBefore > 0.5f ? 0 : 127);
    // All three values wait for this one call, which makes them one tick and therefore one step.
    remote.applyWaiting();

    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (snapshots.getHistory (0).undo.back().label, "MIDI");

    // A single undo must restore all three parameters; separate steps would bring back only the
    // last one.
    snapshots.undo();
    EXPECT_FLOAT_EQ (normalised (ids::preampGain), gainBefore);
    EXPECT_FLOAT_EQ (normalised (toneId (1)), bassBefore);
    EXPECT_EQ (normalised (ids::cabHpfOn), filterBefore);
}

TEST_F (MidiRemoteTest, ControllersOutsideTwentyToTwentySixStayInTheirSlots)
{
    const auto state = surface.getParameterState().copyState().createCopy();
    send (19, 127);
    send (27, 127);
    remote.applyWaiting();

    // The remote leaves these slots as they are: 127 is still there, not the -1 of a taken value.
    EXPECT_EQ (surface.midiControllerSlot (19).load(), 127);
    EXPECT_EQ (surface.midiControllerSlot (27).load(), 127);
    EXPECT_TRUE (surface.getParameterState().copyState().isEquivalentTo (state));
}

TEST_F (MidiRemoteTest, TheEngineTargetSelectsExistingChannelsAndTheTurboTwin)
{
    // Uses the target that acts on the engine in place of the recording one. The fixture's own
    // remote reads the same slots but is not ticked here, so it takes nothing away.
    face::EngineRemoteTarget engineTarget (surface);
    face::MidiRemote engineRemote (surface, engineTarget);
    auto& channels = surface.getChannelEngine()->getChannels();

    // The program number is the channel index itself, with no offset: program 2 gives channel 2.
    surface.midiProgramSlot().store (2);
    engineRemote.applyWaiting();
    EXPECT_EQ (channels.activeChannel(), 2);
    EXPECT_EQ (surface.getChannelEngine()->currentChannel(), 2) << "the channel parameter follows";

    surface.midiProgramSlot().store (6);
    engineRemote.applyWaiting();
    EXPECT_EQ (channels.activeChannel(), 2) << "past the last channel: nothing";

    // Turbo moves between the two channels of a pair: on takes channel 2 to 3, off takes it back
    // to 2.
    send (20, 127);
    engineRemote.applyWaiting();
    EXPECT_EQ (channels.activeChannel(), 3);

    send (20, 0);
    engineRemote.applyWaiting();
    EXPECT_EQ (channels.activeChannel(), 2);
}
} // namespace
