/*
 * Checks how the preamp's host parameters reach a loaded rig: knobs become tone values, gain
 * becomes an operating point, and boost becomes either a shift of that point or a gain stage.
 * Small packs are built in memory, and a Rig puts one of them into a processor whose timer is
 * stopped. The tests write parameters, call tick() to apply them, then read the loader, the state
 * tree or the audio engine.
 */
#include "ProcessorDriving.h"
#include "TestProduct.h"

#include "core/folders/ProductFolders.h"
#include "support/RigStages.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using namespace quorvane::rigplayer;
using Pack = core::CapturedBlock::Pack;

Pack deviceOf (const char* name, RigStage stage)
{
    stage.kind = StageKind::nam;
    Pack pack;
    pack.name = name;
    pack.rig.chain.push_back (std::move (stage));
    pack.stages = device::stagesOf (pack.rig);
    return pack;
}

/** A device with a numeric "Treble" (0..10) and a "Voice" of three named positions. */
Pack toneDevice()
{
    RigStage stage;
    stage.models.modelFiles = { test::modelFileOf ("a") };

    ToneControl treble;
    treble.name = "Treble";
    treble.sweep = 10;

    ToneControl voice;
    voice.name = "Voice";
    // The order sets the knob mapping: warm sits at 0, bright at 0.5 and dark at 1.
    for (const auto& [value, label] : { std::pair { "warm", "Warm" }, { "bright", "Bright" }, { "dark", "Dark" } })
    {
        TonePosition position;
        position.value = value;
        position.label = label;
        voice.positions.push_back (position);
    }
    voice.defaultValue = "warm";

    stage.tones = { treble, voice };
    return deviceOf ("Tones", stage);
}

/** A device whose gain knob is an operating point measured at 2, 5 and 8 of 10. */
Pack gainDevice()
{
    RigStage stage;
    stage.models.modelFiles = { test::modelFileOf ("g2", { { "Gain", "2" } }), test::modelFileOf ("g5", { { "Gain", "5" } }),
                                test::modelFileOf ("g8", { { "Gain", "8" } }) };
    stage.models.controls = { test::rigControlOf ("Gain", ControlRole::gain, 10, { "2", "5", "8" }) };
    return deviceOf ("Gain", stage);
}

/** A device whose first switch is its own boost. */
Pack boostDevice()
{
    RigStage stage;
    stage.models.modelFiles = { test::modelFileOf ("off", { { "Boost", "off" } }), test::modelFileOf ("on", { { "Boost", "on" } }) };
    // The name differs from the files' "Boost" in case and outer spaces, and must still be
    // recognised as the boost switch.
    stage.models.controls = { test::rigControlOf (" BOOST ", ControlRole::boost, 0, { "off", "on" }) };
    return deviceOf ("Boosted", stage);
}

/** The boost device with a control of the given role and two labels ahead of its boost. */
Pack boostAfter (ControlRole role)
{
    RigStage stage;
    stage.models.modelFiles = { test::modelFileOf ("off", { { "Mode", "a" }, { "Boost", "off" } }),
                                test::modelFileOf ("on", { { "Mode", "a" }, { "Boost", "on" } }) };
    stage.models.controls = { test::rigControlOf ("Mode", role, 0, { "a", "b" }),
                              test::rigControlOf ("Boost", ControlRole::boost, 0, { "off", "on" }) };
    return deviceOf ("Boost after mode", stage);
}

// Holds a processor with one device. The constructor's order matters: the device list must exist
// before index 0 can be chosen, and the closing tick acts on that choice, so a test starts with
// the rig loaded.
struct Rig
{
    std::unique_ptr<AmpProcessor> processor;

    explicit Rig (Pack device)
        : processor (test::makeProcessor (test::productWithoutChannels()))
    {
        // With the timer stopped, ticks come from the tests' own tick() calls, so none can slip in
        // between two parameter writes.
        processor->stopTimer();
        processor->setupDevices ({ std::move (device) });
        test::chooseDevice (*processor, 0);
        processor->tick();
    }

    // Takes the value in the parameter's own units, such as 7 on the 0..10 gain knob, and
    // normalises it, because the notifying setter expects 0..1.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const TextMap& tones() { return processor->getCapturedBlock().getLoader().toneOverrides(); }
    juce::String treeText (const char* property) { return processor->getParameterState().state[property].toString(); }
};

//==============================================================================
TEST (ProcessorRigControls, KnobsMoveTheDeviceTonesUnlessTheUniversalEqRuns)
{
    Rig rig (toneDevice());
    ASSERT_TRUE (rig.processor->getCapturedBlock().getLoader().isRigLoaded());

    struct Step
    {
        float treble, voice;
        const char *trebleStored, *voiceStored;
    };

    // Treble scales by 10 and rounds to a whole number: 0.55 gives 5.5, stored as "6". Voice takes
    // the nearest of three positions spread over 0..1: 0.4 is nearest to 0.5, so "bright", and 0.2
    // is nearest to 0, so "warm".
    for (const auto& step : { Step { 0.55f, 1.0f, "6", "dark" }, Step { 0.0f, 0.4f, "0", "bright" }, Step { 1.0f, 0.2f, "10", "warm" } })
    {
        rig.set (measureParamId (0), step.treble);
        rig.set (measureParamId (1), step.voice);
        rig.processor->tick();
        EXPECT_EQ (rig.tones().at ("Treble"), step.trebleStored) << step.treble;
        EXPECT_EQ (rig.tones().at ("Voice"), step.voiceStored) << step.voice;
    }

    // The universal EQ leaves the device's tones alone...
    rig.set (ids::preampEqMode, 1.0f);
    rig.set (measureParamId (0), 0.3f);
    rig.processor->tick();
    EXPECT_EQ (rig.tones().at ("Treble"), "10");

    // ...and the device tone takes up the knobs again on the same tick.
    rig.set (ids::preampEqMode, 0.0f);
    // No knob is written here: the tick must pick up the 0.3 set while the universal EQ ran, and
    // 0.3 of 10 is "3".
    rig.processor->tick();
    EXPECT_EQ (rig.tones().at ("Treble"), "3");
}

// Parameter indices count from 0 but the tree's property names count from 1, so measureParamId (1)
// pairs with preamp_meas2_pos.
TEST (ProcessorRigControls, MeasurementLabelsNameThePositionsOfNamedControlsOnly)
{
    Rig rig (toneDevice());
    rig.set (measureParamId (1), 0.5f);
    rig.set (measureParamId (0), 0.7f);
    rig.processor->tick();

    EXPECT_EQ (rig.treeText ("preamp_meas2_pos"), "Bright");
    EXPECT_FALSE (rig.processor->getParameterState().state.hasProperty ("preamp_meas1_pos")) << "a numeric control has no label";
}

// The saved state names the position by label, and the label has to move the parameter once the
// rig is there. "Dark" is the last of three positions, so the parameter ends at 1.0.
TEST (ProcessorRigControls, ALoadedLabelFindsItsPositionOnTheRig)
{
    Rig rig (toneDevice());
    auto tree = rig.processor->getParameterState().copyState();
    tree.setProperty ("preamp_device_dev", "Tones", nullptr);
    tree.setProperty ("preamp_meas2_pos", "Dark", nullptr);
    tree.setProperty ("preamp_meas1_pos", "Loud", nullptr);   // Treble is numeric here
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    rig.processor->setStateInformation (bytes.getData(), (int) bytes.getSize());

    for (int i = 0; i < 10; ++i)
        rig.processor->tick();

    EXPECT_EQ (rig.processor->getRestoreCountdown(), 0);
    EXPECT_FLOAT_EQ (rig.processor->getParameterState().getRawParameterValue (measureParamId (1))->load(), 1.0f);
    EXPECT_EQ (rig.tones().at ("Voice"), "dark");
    EXPECT_EQ (rig.treeText ("preamp_meas1_pos"), "Loud") << "a label the rig cannot place is kept";
    // Placing the label moves a parameter, but that belongs to the load and must not appear as an
    // undo step.
    EXPECT_TRUE (rig.processor->getSnapshots().getHistory (0).undo.empty());
}

//==============================================================================
struct GainCase
{
    float gain;
    bool smooth, boost;
    double point;
    float overflowDb;
};

class ProcessorOperatingPoint : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (ProcessorOperatingPoint, TheGainKnobMovesTheOperatingPoint)
{
    const auto& c = GetParam();
    Rig rig (gainDevice());
    rig.set (ids::preampSmooth, c.smooth ? 1.0f : 0.0f);
    rig.set (ids::preampBoost, c.boost ? 1.0f : 0.0f);
    rig.set (ids::preampGain, c.gain);
    rig.processor->tick();

    EXPECT_DOUBLE_EQ (rig.processor->getCapturedBlock().getLoader().operatingPoint().value, c.point);
    EXPECT_FLOAT_EQ (rig.processor->getBoostOverflowDb(), c.overflowDb);
    EXPECT_FLOAT_EQ (rig.processor->getOutputGain(), 1.0f) << "the captures set the level";
}

// Overflow is worth 3 dB per measured point. At 3.5 with smooth on, the knob lies half a point
// above 2; two points up is 2.5 on an index that ends at 2, so the value stops at 8 and the half
// point left over gives 1.5 dB.
INSTANTIATE_TEST_SUITE_P (
    Knob, ProcessorOperatingPoint,
    ::testing::Values (GainCase { 10.0f, true, false, 10.0, 0.0f },  // smooth: anywhere on the range
                       GainCase { 7.0f, false, false, 8.0, 0.0f },   // stepped: the nearest measured point
                       GainCase { 3.0f, false, false, 2.0, 0.0f },
                       GainCase { 2.0f, false, true, 8.0, 0.0f },    // two points up lands on the last
                       GainCase { 5.0f, false, true, 8.0, 3.0f },    // one point past the end
                       GainCase { 10.0f, false, true, 8.0, 6.0f },   // two points past the end
                       GainCase { 3.5f, true, true, 8.0, 0.5f * 3.0f }));

TEST (ProcessorOperatingPoint, BoostMovesTwoMeasuredPointsUp)
{
    struct Case
    {
        std::vector<double> points;
        double from, value, overflow;
    };

    // Fractions between points carry over: 3.5 is halfway from 2 to 5, so two points up is halfway
    // from 8 to 11, which is 9.5. The points may come unsorted. A start of -1 lands on 5, while 12
    // counts as the last point and overflows by two. A lone point also overflows by two, and an
    // empty list returns the start unchanged.
    for (const auto& c : { Case { { 2, 5, 8, 11 }, 2.0, 8.0, 0.0 }, Case { { 2, 5, 8, 11 }, 3.5, 9.5, 0.0 },
                           Case { { 8, 2, 5 }, 5.0, 8.0, 1.0 }, Case { { 2, 5, 8 }, -1.0, 5.0, 0.0 },
                           Case { { 2, 5, 8 }, 12.0, 8.0, 2.0 }, Case { { 4 }, 0.0, 4.0, 2.0 }, Case { {}, 3.0, 3.0, 0.0 } })
    {
        const auto boosted = AmpProcessor::boostTwoPoints (c.points, c.from);
        EXPECT_DOUBLE_EQ (boosted.value, c.value) << c.from;
        EXPECT_DOUBLE_EQ (boosted.overflow, c.overflow) << c.from;
    }
}

// getBoostSwitch gives the index of the device's boost among its switches, or -1 when it has none.
// With -1 the boost parameter engages the engine's stage; otherwise the switch's own position
// decides.
TEST (ProcessorRigControls, ADeviceBoostSwitchTakesOverFromTheBoostParameter)
{
    const auto sixDb = juce::Decibels::decibelsToGain (6.0f);
    const auto boostStage = [] (Rig& rig) { return rig.processor->getAudioEngine().boostGain(); };

    Rig plain (gainDevice());
    plain.set (ids::outBoost, 6.0f);
    plain.set (ids::preampBoost, 1.0f);
    plain.processor->tick();
    EXPECT_EQ (plain.processor->getBoostSwitch(), -1);
    EXPECT_NEAR (boostStage (plain), sixDb, 1.0e-5f) << "without a switch the boost parameter engages the stage";

    Rig boosted (boostDevice());
    boosted.set (ids::outBoost, 6.0f);
    boosted.set (ids::preampBoost, 1.0f);
    boosted.processor->tick();
    EXPECT_EQ (boosted.processor->getBoostSwitch(), 0);
    EXPECT_FLOAT_EQ (boosted.processor->getBoostOverflowDb(), 0.0f) << "the boost parameter is irrelevant";
    EXPECT_EQ (boostStage (boosted), 1.0f) << "the device's boost switch is off";

    // Position 1 of "off", "on" is on. The boost parameter goes off at the same time, so the gain
    // can come from the switch alone.
    boosted.set (ids::preampSel1, 1.0f);
    boosted.set (ids::preampBoost, 0.0f);
    boosted.processor->tick();
    EXPECT_NEAR (boostStage (boosted), sixDb, 1.0e-5f) << "the device's boost switch engages the stage";
}
// A control that no "Select" parameter sets takes no slot ahead of the boost.
TEST (ProcessorRigControls, TheBoostSwitchCountsOnlyTheSelectableSwitches)
{
    const auto sixDb = juce::Decibels::decibelsToGain (6.0f);

    for (const auto& [role, kind] : { std::pair { ControlRole::topology, "topology" }, { ControlRole::gain, "labelled gain" } })
    {
        Rig rig (boostAfter (role));
        rig.set (ids::outBoost, 6.0f);
        rig.processor->tick();
        EXPECT_EQ (rig.processor->getBoostSwitch(), 0) << kind;
        EXPECT_EQ (rig.processor->getAudioEngine().boostGain(), 1.0f) << kind;

        // If Mode held a slot, preampSel1 would turn it and leave the boost off.
        rig.set (ids::preampSel1, 1.0f);
        rig.processor->tick();
        EXPECT_NEAR (rig.processor->getAudioEngine().boostGain(), sixDb, 1.0e-5f) << kind;
    }
}
} // namespace
