/*
 * Runs a channel store against a fake host and checks what a channel switch saves, restores and
 * leaves alone. The host supplies the live parameter values: leaving a channel stores them in the
 * node, and entering one writes them back. The six channels form three pairs, and each pair shares
 * one child of that node. A test that switches calls channelNode() first and then sets host
 * values, since selectChannel() acts on what the host holds at that moment. The host's lists and
 * counters show which route a switch took.
 */
#include "ChannelFixture.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::FakeChannelHost;

namespace
{
// Members are built in declaration order, so the set exists before the host and the host before
// the store that refers to it. GoogleTest builds a new fixture for each test, so host and store
// state do not carry over.
struct ChannelStoreTest : ::testing::Test
{
    const channels::ChannelSet& set = channels::sorrelwickChannels();
    FakeChannelHost host { set };
    channels::Channels store { host, set };

    // Looks the node up without creating it: it stays invalid until something such as
    // channelNode() has made it.
    juce::ValueTree node() { return store.setNode(); }
};
} // namespace

TEST_F (ChannelStoreTest, ActiveChannelIsClampedAndReadsZeroWithoutANode)
{
    EXPECT_FALSE (node().isValid());
    EXPECT_EQ (store.activeChannel(), 0);

    const std::pair<int, int> cases[] = { { 9, 5 }, { -3, 0 }, { 3, 3 }, { 5, 5 } };
    for (const auto& [stored, expected] : cases)
    {
        // Writing the property directly bypasses selectChannel(), so the clamp has to happen on
        // reading: 9 becomes 5, the last channel, and -3 becomes 0.
        store.channelNode().setProperty ("active", stored, nullptr);
        EXPECT_EQ (store.activeChannel(), expected) << stored;
    }
}

TEST_F (ChannelStoreTest, TurboTwinsShareTheirPairsChild)
{
    // A pair is named by its even twin, so 5 and 4 both give 4.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 0 }, { 2, 2 }, { 3, 2 }, { 4, 4 }, { 5, 4 } };
    for (const auto& [channel, pair] : cases)
        EXPECT_EQ (store.pairOf (channel), pair) << channel;

    store.channelNode();
    // Going to 5 and then to 0 leaves pair 4 with a remembered twin, pair 0 active and pair 2
    // never visited. Those are the three sources lastPlayedInPair() can answer from; the unvisited
    // pair falls back to its even channel.
    ASSERT_TRUE (store.selectChannel (5));
    ASSERT_TRUE (store.selectChannel (0));
    EXPECT_EQ (store.lastPlayedInPair (4), 5);
    EXPECT_EQ (store.lastPlayedInPair (5), 5);
    EXPECT_EQ (store.lastPlayedInPair (2), 2);
    EXPECT_EQ (store.lastPlayedInPair (1), 0) << "the active pair shows the active channel";

    // Only even keys exist; the child of the pair remembers which twin was played.
    EXPECT_FALSE (node().getChildWithProperty ("i", 5).isValid());
    EXPECT_EQ ((int) node().getChildWithProperty ("i", 4)["played"], 5);
}

TEST_F (ChannelStoreTest, StoredIdsAreTheChannelParametersOnce)
{
    EXPECT_EQ (store.getEqIds(), juce::StringArray ({ "preamp_meas1", "preamp_meas2", "preamp_meas3", "preamp_meas4" }));
    // The comparison covers order and count, so a repeated or moved id fails. The device parameter
    // is absent from the list because it follows from the channel.
    EXPECT_EQ (store.getStoredIds(),
               juce::StringArray ({ "preamp_gain", "preamp_boost", "preamp_meas1", "preamp_meas2", "preamp_meas3", "preamp_meas4",
                                    "preamp_sel1", "preamp_sel2", "cab_hpf_on", "cab_lpf_on", "reverb_mix", "reverb_type",
                                    "delay_mix", "delay_div" }));
    EXPECT_EQ (store.toneStackNames (0), juce::StringArray ({ "Gain", "Bass", "Middle", "Treble" }));
}

TEST_F (ChannelStoreTest, UnvisitedChannelsTakeTheirRowsValues)
{
    struct Case
    {
        int channel;
        float reverbMix, delayMix, boostSwitch;
    };

    // Twins read the pair's row for reverb and delay, but their own switch setting.
    const Case cases[] = { { 0, 20, 15, 0 }, { 1, 20, 15, 1 }, { 2, 15, 8, 0 }, { 3, 15, 8, 1 }, { 4, 10, 0, 0 }, { 5, 10, 0, 1 } };

    // No node is created in this test, so each value comes from the channel's row, a control's
    // default label or the parameter's default.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        EXPECT_EQ (store.channelValue (c.channel, "reverb_type"), 3.0f);
        EXPECT_EQ (store.channelValue (c.channel, "reverb_mix"), c.reverbMix);
        EXPECT_EQ (store.channelValue (c.channel, "delay_mix"), c.delayMix);
        EXPECT_EQ (store.channelValue (c.channel, "preamp_sel1"), c.boostSwitch);
        // A switch value is the position of its label. Off is the second of two, so it reads 1 /
        // (2 - 1) = 1.
        EXPECT_EQ (store.channelValue (c.channel, "preamp_sel2"), 1.0f) << "the default of On/Off is Off";
        EXPECT_FLOAT_EQ (store.channelValue (c.channel, "preamp_meas1"), 0.5f);
        EXPECT_FLOAT_EQ (store.channelValue (c.channel, "preamp_meas3"), 0.7f);
        EXPECT_EQ (store.channelValue (c.channel, "preamp_gain"), 5.0f) << "the parameter default";
        EXPECT_EQ (store.channelValue (c.channel, "delay_div"), 2.0f);
        EXPECT_EQ (store.channelValue (c.channel, "no_such_id"), 0.0f);
    }
}

TEST_F (ChannelStoreTest, DefaultControlPositionsFollowTheirLabels)
{
    struct Case
    {
        int steps;
        std::vector<juce::String> labels;
        const char *first, *second;
        float expected;
    };

    // A label's position is its index over the last index: High is 2 / 2 = 1 and Mid is 1 / 2 =
    // 0.5. The second label wins over the first when it is given, a lone label gives 0, and an
    // unknown one gives the middle. With steps, "3" of 4 is 0.75 and " 9 " is trimmed and limited
    // to 4 / 4, while "3.5" and "1234567" are not taken as steps and give 0.5.
    const Case cases[] = {
        { 0, { "Low", "Mid", "High" }, "High", "", 1.0f },
        { 0, { "Low", "Mid", "High" }, "High", "Mid", 0.5f },
        { 0, { "Low", "Mid", "High" }, "None", "", 0.5f },
        { 0, { "Only" }, "Only", "", 0.0f },
        { 4, {}, "3", "", 0.75f },
        { 4, {}, " 9 ", "", 1.0f },
        { 4, {}, "3.5", "", 0.5f },
        { 4, {}, "1234567", "", 0.5f },
    };

    for (const auto& c : cases)
    {
        // Device 1 is the one channel 0 plays. It is edited in place under the same store, so
        // channelValue() must read the controls afresh on each call.
        auto& control = host.devices[1].stages[1].controls[0];
        control.steps = c.steps;
        control.labels = c.labels;
        control.defaultLabel = c.first;
        control.secondDefaultLabel = c.second;
        EXPECT_FLOAT_EQ (store.channelValue (0, "preamp_meas1"), c.expected) << c.first << "/" << c.second;
    }
}

TEST_F (ChannelStoreTest, SelectingTheActiveChannelChangesNothing)
{
    store.channelNode();
    host.set ("preamp_gain", 8);
    const auto before = host.state.copyState().toXmlString();

    EXPECT_TRUE (store.selectChannel (0));
    // -4 is clamped to 0, which is already active, so this too succeeds without a switch.
    EXPECT_TRUE (store.selectChannel (-4));
    EXPECT_EQ (host.state.copyState().toXmlString(), before);
    EXPECT_TRUE (host.refreshes.isEmpty());
}

TEST_F (ChannelStoreTest, LeavingAChannelAndComingBackRestoresItsValues)
{
    store.channelNode();
    host.set ("preamp_gain", 8);
    host.set ("preamp_meas2", 0.9f);
    host.set ("reverb_mix", 44);
    host.set ("delay_div", 7);
    // These two live on the node and not among the host's parameters, yet they must follow the
    // channel as well.
    node().setProperty ("bright", true, nullptr);
    node().setProperty ("cabinet_slot", 7, nullptr);

    ASSERT_TRUE (store.selectChannel (4));
    EXPECT_EQ (store.activeChannel(), 4);
    EXPECT_EQ (host.value ("preamp_device"), 3.0f);
    EXPECT_EQ (host.value ("preamp_gain"), 5.0f);
    EXPECT_EQ (host.value ("reverb_mix"), 10.0f);
    EXPECT_FALSE (store.voicingFlag (1));
    EXPECT_EQ (store.cabinetIndex(), set.channels[4].cabinetSlot);
    // Gives channel 4 a value of its own, so the last switch shows that saving works in both
    // directions.
    host.set ("preamp_gain", 2);

    ASSERT_TRUE (store.selectChannel (0));
    EXPECT_EQ (host.value ("preamp_device"), 1.0f);
    EXPECT_EQ (host.value ("preamp_gain"), 8.0f);
    EXPECT_FLOAT_EQ (host.value ("preamp_meas2"), 0.9f);
    EXPECT_EQ (host.value ("reverb_mix"), 44.0f);
    EXPECT_EQ (host.value ("delay_div"), 7.0f);
    EXPECT_TRUE (store.voicingFlag (1));
    EXPECT_EQ (store.cabinetIndex(), 7);

    ASSERT_TRUE (store.selectChannel (4));
    EXPECT_EQ (host.value ("preamp_gain"), 2.0f);
    // Each of the three switches causes exactly one refresh and one forget.
    EXPECT_EQ (host.refreshes, juce::StringArray ({ "plain", "plain", "plain" }));
    EXPECT_EQ (host.forgets, 3);
}

TEST_F (ChannelStoreTest, AMoveInsideAPairCarriesTheToneKnobsOver)
{
    store.channelNode();
    ASSERT_TRUE (store.selectChannel (2));
    host.set ("preamp_meas1", 0.1f);
    host.set ("preamp_meas4", 0.2f);
    host.set ("preamp_gain", 9);

    ASSERT_TRUE (store.selectChannel (3));
    // Leaving channel 2 has written the pair's child, with 2 as the twin last played.
    const auto child = node().getChildWithProperty ("i", 2);
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ ((int) child["played"], 2);
    EXPECT_FLOAT_EQ ((float) (double) child["knob_1"], 0.1f);
    EXPECT_FALSE (child.hasProperty ("knob_5"));

    EXPECT_FLOAT_EQ (host.value ("preamp_meas1"), 0.1f);
    EXPECT_FLOAT_EQ (host.value ("preamp_meas4"), 0.2f);
    EXPECT_EQ (host.value ("preamp_gain"), 9.0f) << "the pair's values stay";
    EXPECT_EQ (host.value ("preamp_sel1"), 1.0f) << "the Turbo twin switches its boost on";
}

TEST_F (ChannelStoreTest, ADirectCaptureForcesTheDeviceMappingInsideAPair)
{
    store.channelNode();
    ASSERT_TRUE (store.selectChannel (2));
    host.set ("preamp_meas1", 0.1f);
    // Set after channel 2 is entered, so only the move to channel 3 sees it.
    host.directCapture = true;

    ASSERT_TRUE (store.selectChannel (3));
    EXPECT_FLOAT_EQ (host.value ("preamp_meas1"), 0.1f) << "restored from the pair's child";
    EXPECT_EQ (host.refreshes.strings.getLast(), "forced");
}

TEST_F (ChannelStoreTest, EnteringTheTwinNotPlayedLastTakesTheStoredKnobs)
{
    store.channelNode();
    ASSERT_TRUE (store.selectChannel (2));
    host.set ("preamp_meas1", 0.1f);
    ASSERT_TRUE (store.selectChannel (0));
    // If the knobs were carried over, as they are inside a pair, channel 3 would show this 0.8 and
    // not the stored 0.1.
    host.set ("preamp_meas1", 0.8f);

    ASSERT_TRUE (store.selectChannel (3));
    EXPECT_FLOAT_EQ (host.value ("preamp_meas1"), 0.1f);
    EXPECT_EQ (host.value ("preamp_sel1"), 1.0f);
}

TEST_F (ChannelStoreTest, AChannelWhoseCaptureIsMissingSelectsItByKey)
{
    store.channelNode();
    // Index 3 is the device of channels 4 and 5. With it gone there is no index to write, so the
    // capture is asked for by key and the device parameter stays at 2.
    host.devices.erase (host.devices.begin() + 3);
    host.set ("preamp_device", 2);
    host.state.state.setProperty ("preamp_meas1_pos", "x", nullptr);

    ASSERT_TRUE (store.selectChannel (5));
    EXPECT_EQ (store.activeChannel(), 5);
    EXPECT_EQ (host.selectedByKey, juce::StringArray ({ "v4-kraken-ch1-f7fc@2" }));
    EXPECT_FALSE (host.state.state.hasProperty ("preamp_meas1_pos"));
    EXPECT_EQ (host.mappings, 1);
    EXPECT_EQ (host.value ("preamp_device"), 2.0f);
}

TEST_F (ChannelStoreTest, MatchingTheDeviceChoosesTheChannelThatPlaysIt)
{
    // Devices 2 and 3 lead to the even twin of their pair; 0 and 99 end on channel 0, whose own
    // device is 1.
    const std::pair<float, int> cases[] = { { 0, 0 }, { 3, 4 }, { 2, 2 }, { 99, 0 } };

    for (const auto& [device, expected] : cases)
    {
        // Matching acts only while there is no node, so the node made in the previous round has to
        // go first.
        host.state.state.removeChild (host.state.state.getChildWithName ("zurer"), nullptr);
        host.set ("preamp_device", device);

        EXPECT_TRUE (store.matchDeviceToChannel());
        EXPECT_EQ (store.activeChannel(), expected) << device;
        EXPECT_FALSE (store.matchDeviceToChannel()) << "only without a node";
    }
}

TEST_F (ChannelStoreTest, SoundTreeHoldsEveryPairAndTheCabinetDescriptions)
{
    store.channelNode();
    host.set ("preamp_gain", 7);
    const auto sound = store.soundTree();

    EXPECT_EQ (sound.getType().toString(), "zurer");
    ASSERT_EQ (sound.getNumChildren(), 3);
    // Channel 0 was never left, so this 7 comes from the live host value; the next pair, never
    // visited, is filled from its row.
    EXPECT_EQ ((double) sound.getChild (0)["preamp_gain"], 7.0);
    EXPECT_EQ ((double) sound.getChild (1)["reverb_mix"], 15.0);
    EXPECT_EQ ((int) sound.getChild (2)["i"], 4);
    EXPECT_EQ ((int) sound.getChild (2)["played"], 4);
    EXPECT_EQ (sound["cabinet_slot_11"].toString(), "[cabinet]\nkind = 2\nindex = 11");
    // A ValueTree can have only one parent, so a result without one can be added to another tree.
    EXPECT_FALSE (sound.getParent().isValid());
}
