/*
 * Checks channels::Engine, which keeps the channel parameter, the store's active channel and the
 * switches belonging to a channel in step. The fixture tests run an engine over FakeChannelHost,
 * change parameters or the store by hand, and compare what the engine then reports, writes or asks
 * for. In sync, a parameter that has moved leads; if only the store has changed, the parameter is
 * drawn after it; if the node is gone, it is rebuilt from the selected device. The last two tests
 * repeat the basics on a real processor with the factory catalog.
 */
#include "ChannelFixture.h"
#include "TestProduct.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabDescription.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::FakeChannelHost;

namespace
{
struct ChannelEngineTest : ::testing::Test
{
    const channels::ChannelSet& set = channels::sorrelwickChannels();
    FakeChannelHost host { set };

    // This moves the parameter alone; the store hears of it only when a test calls sync.
    void setChannelParameter (int channel) { host.set (set.parameterId, (float) channel); }
};
} // namespace

TEST_F (ChannelEngineTest, ConstructionCreatesTheNodeAndWritesEverySwitch)
{
    // The device is chosen before the engine exists, so the new node starts at the channel that
    // matches it rather than at 0, where the parameter stands.
    host.set ("preamp_device", 2);
    channels::Engine engine (host, set);

    EXPECT_EQ (engine.channels.activeChannel(), 2);
    EXPECT_EQ (engine.currentChannel(), 2) << "the parameter follows the matched channel";
    EXPECT_EQ (host.value ("tuner_on"), 1.0f);
    EXPECT_EQ (host.value ("cab_on"), 1.0f);
    EXPECT_FLOAT_EQ (host.value ("reverb_mix"), 15.0f);
    EXPECT_FLOAT_EQ (host.value ("delay_mix"), 8.0f);
    EXPECT_EQ (host.value ("preamp_sel2"), 1.0f);
    EXPECT_EQ (host.value ("preamp_eq_mode"), 0.0f);
    EXPECT_EQ (host.value ("cab_hpf_hz"), 80.0f);
    EXPECT_EQ (host.renders.size(), 1) << "the channel's cabinet is drawn";
}

TEST_F (ChannelEngineTest, CurrentChannelRoundsAndClampsTheParameter)
{
    channels::Engine engine (host, set);
    const int cases[] = { 0, 1, 2, 3, 4, 5 };

    for (auto channel : cases)
    {
        setChannelParameter (channel);
        EXPECT_EQ (engine.currentChannel(), channel);
    }
}

TEST_F (ChannelEngineTest, WithoutAChannelParameterTheStoreDecides)
{
    // The set is changed in a copy, while the host's layout was built from the original, so no
    // parameter of this name exists and the engine has to ask the store.
    channels::ChannelSet unnamed = set;
    unnamed.parameterId = "no_such_parameter";
    channels::Engine engine (host, unnamed);

    // 9 lies past the last channel, and the answer is clamped to 5.
    engine.channels.channelNode().setProperty ("active", 9, nullptr);
    EXPECT_EQ (engine.currentChannel(), 5);
}

TEST_F (ChannelEngineTest, SyncFollowsTheParameterAndCallsBackOnlyWhenItWorked)
{
    channels::Engine engine (host, set);
    int applied = 0;
    engine.onApplied = [&applied] { ++applied; };

    struct Step
    {
        // The expected calls are a running total since construction, not those of one step: the
        // second 3 changes nothing and keeps the total at 1, and the 5 after it makes it 2.
        int parameter, expectedChannel, expectedCalls;
    };

    // Each step moves the parameter, syncs, and checks store, parameter and callbacks.
    const Step steps[] = { { 0, 0, 0 }, { 3, 3, 1 }, { 3, 3, 1 }, { 5, 5, 2 }, { 4, 4, 3 }, { 0, 0, 4 } };

    for (const auto& step : steps)
    {
        setChannelParameter (step.parameter);
        EXPECT_EQ (engine.sync(), step.expectedChannel);
        EXPECT_EQ (engine.channels.activeChannel(), step.expectedChannel);
        EXPECT_EQ (engine.currentChannel(), step.expectedChannel);
        EXPECT_EQ (applied, step.expectedCalls) << "after " << step.parameter;
    }
}

TEST_F (ChannelEngineTest, ALoadedStoreMovesTheParameterBack)
{
    channels::Engine engine (host, set);
    int applied = 0;
    engine.onApplied = [&applied] { ++applied; };

    // A loaded state brings its own node: the parameter is still the last applied one.
    engine.channels.setNode().setProperty ("active", 4, nullptr);
    // The store says 4 and the parameter still 0. Because the parameter has not moved since it was
    // last applied, the store wins, which is the reverse of the steps in the test above.
    EXPECT_EQ (engine.sync(), 4);
    EXPECT_EQ (engine.currentChannel(), 4);
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (host.openBatches, 0);
}

TEST_F (ChannelEngineTest, SyncWithoutANodeRebuildsItInOneBatch)
{
    channels::Engine engine (host, set);
    setChannelParameter (3);
    host.set ("tuner_on", 0);
    // Device 3 belongs to channel 4, while the parameter says 3, so the result of 4 shows that the
    // rebuilt node follows the device and not the parameter.
    host.set ("preamp_device", 3);
    host.state.state.removeChild (host.state.state.getChildWithName ("zurer"), nullptr);

    int applied = 0, batchesSeen = 0;
    // The depth is noted inside the callback: 1 there and 0 after sync mean that onApplied runs
    // before the one batch is closed.
    engine.onApplied = [&] { ++applied; batchesSeen = host.openBatches; };

    EXPECT_EQ (engine.sync(), 4);
    EXPECT_TRUE (engine.channels.setNode().isValid());
    EXPECT_EQ (engine.currentChannel(), 4);
    EXPECT_EQ (host.value ("tuner_on"), 1.0f);
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (batchesSeen, 1);
    EXPECT_EQ (host.openBatches, 0);
}

TEST_F (ChannelEngineTest, PartialSwitchesLeaveTheChannelsOwnValues)
{
    channels::Engine engine (host, set);
    const char* untouched[] = { "tuner_on", "reverb_type", "reverb_mix", "cab_on", "preamp_boost", "delay_mix", "preamp_sel1", "preamp_sel2" };
    // These values differ from what a full write sets (reverb_mix would become 15 and delay_mix
    // 8), so a switch written by mistake shows up.
    const float odd[] = { 0, 1, 55, 0, 1, 66, 3, 4 };

    for (size_t i = 0; i < std::size (untouched); ++i)
        host.set (untouched[i], odd[i]);
    // The equalizer and the cabinet filters are moved away as well, but these the partial write
    // must bring back: the bands to 0 dB, the filters to 80 and 7000 Hz.
    for (auto id : { "preamp_eq_lo_db", "preamp_eq_b1_db", "preamp_eq_hi_db" })
        host.set (id, 6);
    host.set ("cab_hpf_hz", 300);
    host.set ("cab_lpf_hz", 3000);
    host.set ("preamp_eq_mode", 1);

    engine.writeSwitches (false);

    for (size_t i = 0; i < std::size (untouched); ++i)
        EXPECT_EQ (host.value (untouched[i]), odd[i]) << untouched[i];
    for (auto id : { "preamp_eq_lo_db", "preamp_eq_b1_db", "preamp_eq_hi_db", "preamp_eq_mode" })
        EXPECT_EQ (host.value (id), 0.0f) << id;
    EXPECT_EQ (host.value ("cab_hpf_hz"), 80.0f);
    EXPECT_EQ (host.value ("cab_lpf_hz"), 7000.0f);
    EXPECT_EQ (host.value ("delay_on"), 1.0f);
}

TEST_F (ChannelEngineTest, AmpBlendComesFromTheActiveRowItself)
{
    channels::ChannelSet blended = set;
    blended.channels[3].ampBlend = 0.25f;
    blended.channels[3].ampBlendOn = true;
    // Row 2 gets an amount without the flag and row 3 gets both, so the cases show that the flag
    // decides whether a blend is returned, not an unusual amount.
    blended.channels[2].ampBlend = 0.75f;
    channels::Engine engine (host, blended);

    const std::pair<int, std::optional<float>> cases[] = { { 0, std::nullopt }, { 2, std::nullopt }, { 3, 0.25f }, { 5, std::nullopt } };

    for (const auto& [channel, expected] : cases)
    {
        // The node is set directly and sync is not called, so ampBlend has to read the active row
        // at the moment it is asked.
        engine.channels.channelNode().setProperty ("active", channel, nullptr);
        EXPECT_EQ (engine.ampBlend(), expected) << channel;
    }

    channels::Engine plain (host, set);
    EXPECT_EQ (plain.ampBlend(), std::nullopt);
    EXPECT_TRUE (plain.drawsCabinets());
}

TEST_F (ChannelEngineTest, ForgettingTheCabinetDrawsItAgain)
{
    channels::Engine engine (host, set);
    const auto renders = host.renders.size();

    // The state forgets what was drawn: the channel asks for its cabinet, and
    // that request counts as current until the render arrives.
    host.state.state.setProperty ("cab_ir_from", "", nullptr);
    engine.channels.applyChannel();
    EXPECT_EQ (host.renders.size(), renders + 1);
    // Emptied once more, because the fake host filled it in during the last request. The channel's
    // own note of that request still holds, so applying again draws nothing.
    host.state.state.setProperty ("cab_ir_from", "", nullptr);
    engine.channels.applyChannel();
    EXPECT_EQ (host.renders.size(), renders + 1);

    // Forgetting drops that note too, and the same empty property now leads to a second request.
    engine.forgetCabinet();
    host.state.state.setProperty ("cab_ir_from", "", nullptr);
    engine.channels.applyChannel();
    EXPECT_EQ (host.renders.size(), renders + 2);
}

TEST (ChannelEngineInProcessor, TheProcessorsEngineKeepsParameterAndStoreTogether)
{
    const auto processor = test::makeProcessor();
    // The cast yields null if the processor carries another kind of engine, and the assertion then
    // stops the test before the pointer is used.
    auto* engine = dynamic_cast<channels::Engine*> (processor->getEngine());
    ASSERT_NE (engine, nullptr);

    auto& state = processor->getParameterState();
    EXPECT_TRUE (state.state.getChildWithName ("zurer").isValid());
    EXPECT_EQ (engine->currentChannel(), 0);

    channels::setParam (state, "zurer_channel", 3);
    EXPECT_EQ (engine->sync(), 3);
    EXPECT_EQ ((int) state.state.getChildWithName ("zurer")["active"], 3);
    EXPECT_FLOAT_EQ (channels::realValue (state, "reverb_mix"), 15.0f) << "the pair's row value";
}

TEST (ChannelEngineInProcessor, CabinetsComeFromTheFactoryCatalog)
{
    const auto processor = test::makeProcessor();
    auto* engine = dynamic_cast<channels::Engine*> (processor->getEngine());
    ASSERT_NE (engine, nullptr);
    auto& store = engine->channels;
    const auto& catalog = face::factoryCabinets (2);
    ASSERT_EQ (catalog.size(), 12u);

    EXPECT_EQ (store.cabinetTitle (11), juce::String (catalog[11].label));
    // With 12 cabinets the last index is 11; 12 is the first one past the end and gives an empty
    // title.
    EXPECT_EQ (store.cabinetTitle (12), "");
    EXPECT_TRUE (CabDescription::parse (store.cabinetDescription (0).toStdString()).has_value());
    EXPECT_TRUE (store.cabFiles().isEmpty());
}
