/*
 * Checks how a channel store for a bass product splits a device's controls into a level and tone
 * knobs, and when the preamp EQ stands in for them. The parameterised tests put a case's controls
 * on a fake host, build a store from it and compare names, knob ids and stored ids. The plain
 * tests set up a host or a real processor themselves, to compare with the guitar product and to
 * follow knob values from channel to channel. Devices are set on the host before the store is
 * built.
 */
#include "ChannelFixture.h"
#include "TestProduct.h"

#include "core/channels/ChannelEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tamsvik;
using tamsvik::test::FakeChannelHost;

namespace
{
using Control = device::DeviceLibrary::Control;

// The captures decide the role of a stepped control: on a bass, the first one whose first capture
// is above zero is taken as the level.
Control stepped (const char* name, std::vector<double> captures = {})
{
    Control control;
    control.name = name;
    control.steps = 10;
    control.defaultLabel = "5";
    control.captures = std::move (captures);
    return control;
}

// Without captures a named control is ignored, so the preamp EQ stays. With captures it gets no
// knob and no stored id on a bass, yet it still hides the preamp EQ.
Control named (const char* name, std::vector<double> captures = {})
{
    Control control;
    control.name = name;
    control.labels = { "A", "B" };
    control.defaultLabel = "A";
    control.captures = std::move (captures);
    return control;
}

struct BassCase
{
    const char* what;
    // The order matters: a control at index i owns the id "preamp_meas" followed by i + 1.
    std::vector<Control> controls;
    juce::StringArray toneNames;
    std::vector<juce::String> knobIds;    // eqParamId (0, k) for k = 0 .. 5; missing ones empty
    juce::StringArray storedMeasurements; // the "preamp_meas" ids stored per channel, sorted
};

// GoogleTest finds this by argument-dependent lookup and prints the description in failures
// instead of the raw bytes of the struct.
void PrintTo (const BassCase& c, std::ostream* out)
{
    *out << c.what;
}

// Names and ids pair up by index. Both must stand above bassCases, which copies them while it is
// initialised; globals in one source file are initialised from top to bottom.
const juce::StringArray preampEqNames { "Bass", "Middle", "Treble" };
const std::vector<juce::String> preampEqKnobs { "preamp_eq_lo_db", "preamp_eq_b1_db", "preamp_eq_hi_db" };

// Traced for Drive, Level, Tone: Drive starts at 0.0, so Level at index 1 becomes the level. The
// knobs are then preamp_meas1 and preamp_meas3, numbered by control and not by knob, while
// preamp_meas2 is stored without a knob.
const BassCase bassCases[] = {
    { "no controls", {}, preampEqNames, preampEqKnobs, {} },
    { "only a level control", { stepped ("Level", { 0.5, 1.0 }) }, preampEqNames, preampEqKnobs, { "preamp_meas1" } },
    { "named positions without captures count for nothing", { named ("Voice") }, preampEqNames, preampEqKnobs, {} },
    { "level then tone controls",
      { stepped ("Volume", { 1.0 }), stepped (" Bass "), stepped ("Middle"), stepped ("Treble") },
      { "Bass", "Middle", "Treble" },
      { "preamp_meas2", "preamp_meas3", "preamp_meas4" },
      { "preamp_meas1", "preamp_meas2", "preamp_meas3", "preamp_meas4" } },
    { "a first capture at zero is not a level, the first positive one is",
      { stepped ("Drive", { 0.0, 1.0 }), stepped ("Level", { 2.0 }), stepped ("Tone") },
      { "Drive", "Tone" },
      { "preamp_meas1", "preamp_meas3" },
      { "preamp_meas1", "preamp_meas2", "preamp_meas3" } },
    { "named positions are never the level; captured ones hide the preamp EQ",
      { named ("Voice", { 1.0 }), stepped ("Gain", { 3.0 }) },
      {},
      {},
      { "preamp_meas2" } },
    { "only the first six controls count",
      { stepped ("T1"), stepped ("T2"), stepped ("T3"), stepped ("T4"), stepped ("T5"), stepped ("T6"), stepped ("T7") },
      { "T1", "T2", "T3", "T4", "T5", "T6" },
      { "preamp_meas1", "preamp_meas2", "preamp_meas3", "preamp_meas4", "preamp_meas5", "preamp_meas6" },
      { "preamp_meas1", "preamp_meas2", "preamp_meas3", "preamp_meas4", "preamp_meas5", "preamp_meas6" } },
};

struct BassClassification : ::testing::TestWithParam<BassCase>
{
    const channels::ChannelSet& set = channels::sorrelwickChannels();
    FakeChannelHost host { set, test::bassTestProduct().isBass() };

    /** A store whose "Clean" pair plays a device with the case's controls; the other pairs have no device. */
    std::unique_ptr<channels::Channels> makeStore()
    {
        auto row = test::deviceRow ("v4-copper-4ae0");
        // The controls go on the last stage of the row, so the row must have at least one stage.
        row.stages.back().controls = GetParam().controls;
        host.devices = { row };
        return std::make_unique<channels::Channels> (host, set);
    }
};

// Trims like the store is expected to: the control " Bass " has to show up as "Bass".
juce::StringArray namesOf (const std::vector<Control>& controls)
{
    juce::StringArray names;
    for (const auto& control : controls)
        names.add (juce::String (control.name).trim());
    return names;
}
} // namespace

TEST_P (BassClassification, ToneStackAndKnobIds)
{
    const auto& c = GetParam();
    const auto store = makeStore();

    EXPECT_EQ (store->toneStackNames (0), c.toneNames);
    EXPECT_EQ (store->toneStackNames (1), c.toneNames) << "the Turbo twin plays the same device";

    const auto tones = namesOf (store->toneStackControls (0));
    // The ids tell whether the EQ stands in. The names cannot, because one case has device
    // controls that are also called Bass, Middle and Treble.
    EXPECT_EQ (tones, c.knobIds == preampEqKnobs ? juce::StringArray() : c.toneNames)
        << "only tone controls, none when the preamp EQ stands in";

    for (int k = 0; k < 6; ++k)
    {
        const auto expected = k < (int) c.knobIds.size() ? c.knobIds[(size_t) k] : juce::String();
        EXPECT_EQ (store->eqParamId (0, k), expected) << "knob " << k;
        // knobIndexOf must undo eqParamId, and an empty id must give -1 rather than the first
        // unused knob.
        EXPECT_EQ (store->knobIndexOf (0, expected), expected.isEmpty() ? -1 : k);
    }

    EXPECT_EQ (store->eqParamId (0, -1), "");
    EXPECT_EQ (store->eqParamId (0, 6), "");

    juce::StringArray measurements;
    for (const auto& id : store->getStoredIds())
        if (id.startsWith ("preamp_meas"))
            measurements.add (id);
    // Sorted so that the check does not depend on the order of the stored ids.
    measurements.sort (false);
    EXPECT_EQ (measurements, c.storedMeasurements);

    for (const auto& id : preampEqKnobs)
        EXPECT_TRUE (store->getStoredIds().contains (id)) << id << ": the pairs without a device use the preamp EQ";
}

TEST_P (BassClassification, ChannelsWithoutADeviceUseThePreampEq)
{
    const auto store = makeStore();

    // Neither channel belongs to the pair that plays the device, so the case's controls must not
    // change the result.
    for (int n : { 2, 5 })
    {
        EXPECT_EQ (store->toneStackNames (n), preampEqNames);
        EXPECT_TRUE (store->toneStackControls (n).empty());

        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (store->eqParamId (n, k), k < 3 ? preampEqKnobs[(size_t) k] : juce::String());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, BassClassification, ::testing::ValuesIn (bassCases),
                          [] (const ::testing::TestParamInfo<BassCase>& test)
                          {
                              // GoogleTest accepts letters, digits and underscores in these names,
                              // so punctuation is dropped and spaces are replaced: "level then
                              // tone controls" becomes "level_then_tone_controls".
                              auto name = juce::String (test.param.what).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (BassChannels, TheGuitarProductKeepsEveryControlAsAToneKnob)
{
    const auto& set = channels::sorrelwickChannels();
    // Without the bass flag a positive first capture does not make a level, and named positions
    // get a knob too.
    FakeChannelHost host { set };
    auto row = test::deviceRow ("v4-copper-4ae0");
    row.stages.back().controls = { stepped ("Level", { 1.0 }), named ("Voice", { 1.0 }) };
    host.devices = { row };
    channels::Channels store (host, set);

    EXPECT_EQ (store.toneStackNames (0), juce::StringArray ({ "Level", "Voice" }));
    EXPECT_EQ (store.toneStackControls (0).size(), 2u);
    EXPECT_EQ (store.eqParamId (0, 1), "preamp_meas2");
    EXPECT_EQ (store.toneStackNames (2), juce::StringArray()) << "no device, no knobs";
    EXPECT_EQ (store.eqParamId (2, 0), "");
}

TEST (BassChannels, ABassProcessorsStoreTakesThePreampEqAsItsToneStack)
{
    const auto bass = test::makeProcessor (test::bassTestProduct());
    const auto guitar = test::makeProcessor();
    // A failed cast gives null, and the assertions below end the test before the pointers are
    // used.
    auto* bassEngine = dynamic_cast<channels::Engine*> (bass->getEngine());
    auto* guitarEngine = dynamic_cast<channels::Engine*> (guitar->getEngine());
    ASSERT_NE (bassEngine, nullptr);
    ASSERT_NE (guitarEngine, nullptr);

    auto& store = bassEngine->getChannels();
    EXPECT_EQ (store.toneStackNames (0), preampEqNames);
    EXPECT_EQ (store.eqParamId (0, 2), "preamp_eq_hi_db");
    EXPECT_TRUE (store.getStoredIds().contains ("preamp_eq_b1_db"));

    EXPECT_EQ (guitarEngine->getChannels().eqParamId (0, 0), "");
}

TEST (BassChannels, ToneKnobsOfABassPairCarryOverByPosition)
{
    const auto& set = channels::sorrelwickChannels();
    FakeChannelHost host { set, true };
    auto row = test::deviceRow ("v4-copper-4ae0");
    // Volume is the level and owns preamp_meas1; Bass and Treble own preamp_meas2 and
    // preamp_meas3.
    row.stages.back().controls = { stepped ("Volume", { 1.0 }), stepped ("Bass"), stepped ("Treble") };
    host.devices = { row };
    channels::Channels store (host, set);

    store.selectChannel (0);
    host.set ("preamp_meas1", 0.9f);
    host.set ("preamp_meas2", 0.2f);
    host.set ("preamp_meas3", 0.7f);
    store.selectChannel (1);

    EXPECT_FLOAT_EQ (host.value ("preamp_meas2"), 0.2f);
    EXPECT_FLOAT_EQ (host.value ("preamp_meas3"), 0.7f);

    // Channel 2 is in another pair. The 0.1 written there must not replace the 0.9 that comes back
    // with channel 0.
    store.selectChannel (2);
    host.set ("preamp_meas1", 0.1f);
    store.selectChannel (0);
    EXPECT_FLOAT_EQ (host.value ("preamp_meas1"), 0.9f) << "the level is stored with the pair";
}
