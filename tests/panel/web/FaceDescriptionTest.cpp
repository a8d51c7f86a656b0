/*
 * Checks the juce::var trees that face::web builds for the web export, by the order of their keys
 * and by sample values. The lineup tests read a Channels object running on a fake host; the
 * channel face and look tests fill plain structs and need none. Callbacks passed in by the tests
 * supply the channel faces and tone icons, so no picture is drawn. An absent part may be a null
 * under a key that stays or a key left out, depending on the field.
 */
#include "panel/web/FaceDescription.h"
#include "panel/web/JsonText.h"

#include "core/ChannelFixture.h"
#include "core/channels/Channels.h"

#include "KeysOf.h"

#include <gtest/gtest.h>

using namespace tamsvik;

namespace
{
using test::keysOf;

// Owns a copy of the set, so a test can edit its own before handing it over. The order of the
// members matters: host is built from set, and channels from both, so set has to come first.
struct Store
{
    explicit Store (const channels::ChannelSet& setToUse) : set (setToUse), host (set), channels (host, set) {}

    channels::ChannelSet set;
    test::FakeChannelHost host;
    channels::Channels channels;
};
} // namespace

TEST (WebLineup, DescribesTheProductsChannelsCabinetsAndDelay)
{
    Store store (channels::sorrelwickChannels());
    // The callback receives the channel's index and its result lands under "face": channel 3 gives
    // 30.
    const auto lineup = face::web::lineup (store.channels, &store.host.state, [] (int c) { return juce::var (c * 10); });

    EXPECT_EQ (keysOf (lineup), juce::StringArray ({ "channels", "cabinet", "cabinets", "cabSteps", "delay" }));
    ASSERT_EQ (lineup["channels"].size(), 6);

    const auto turbo = lineup["channels"][3];
    EXPECT_EQ (keysOf (turbo), juce::StringArray ({ "name", "pack", "held", "pair", "hot", "reverb", "reverbMix",
                                                    "delayMix", "drive", "tones", "face", "switches" }));
    EXPECT_EQ (turbo["name"].toString(), "Crunch Turbo");
    EXPECT_EQ (turbo["pack"].toString(), "v4-sheriff-ch1-82ab");
    EXPECT_EQ (turbo["held"]["Boost"].toString(), "on");
    // Pairs are written as the index of the other channel, which may lie before or after: 3 points
    // back to 2, and 4 points on to 5.
    EXPECT_EQ ((int) turbo["pair"], 2);
    EXPECT_EQ ((int) lineup["channels"][4]["pair"], 5);
    EXPECT_FALSE ((bool) turbo["hot"]);
    EXPECT_EQ ((int) turbo["face"], 30);
    EXPECT_EQ (turbo["drive"]["param"].toString(), "preamp_gain");
    EXPECT_EQ ((double) turbo["drive"]["min"], 0.0);
    EXPECT_EQ ((double) turbo["drive"]["max"], 10.0);

    ASSERT_EQ (lineup["cabinets"].size(), 12);
    EXPECT_EQ (lineup["cabinets"][0]["file"].toString(), "top12-01-4x12-selfish-gene");
    EXPECT_EQ (lineup["cabinets"][0]["folder"].toString(), "");
    EXPECT_EQ (lineup["cabinet"].toString(), "top12-01-4x12-selfish-gene");
    EXPECT_EQ ((int) lineup["cabSteps"], 12);
    EXPECT_EQ (keysOf (lineup["delay"]), juce::StringArray ({ "division", "bpm" }));
}

// Each change to the set switches off one part of the lineup. Without shared twin values no
// channel has a pair, and an empty callback leaves every face null. With reverb_present at 0 the
// mix reads 0 on all channels, even on channel 0, which asks for 40.
TEST (WebLineup, UnpairedChannelsOneCabinetAndAbsentEffects)
{
    auto set = channels::sorrelwickChannels();
    set.twinsShareValues = false;
    set.cabinets.resize (1);
    set.parameterPresets = { { "reverb_present", 0.0f }, { "delay_present", 1.0f } };
    set.channels[0].reverbMix = 40.0f;
    Store store (set);

    const auto lineup = face::web::lineup (store.channels, &store.host.state, {});

    for (const auto& channel : *lineup["channels"].getArray())
    {
        EXPECT_TRUE (channel["pair"].isVoid());
        EXPECT_EQ ((double) channel["reverbMix"], 0.0);
        EXPECT_TRUE (channel["face"].isVoid());
    }

    // A single cabinet still gives two steps, whereas the twelve of the full set give twelve.
    EXPECT_EQ ((int) lineup["cabSteps"], 2);
    EXPECT_EQ (lineup["cabinets"].size(), 1);
}

TEST (WebChannelFace, WritesTonesAndTheRigKeysByTheirRoles)
{
    face::ChannelLayout layout;
    layout.knobs.push_back ({ { 10, 20, 30, 30 }, { 10, 52, 30, 8 }, "BASS", 2, "preamp_meas2", {} });
    layout.rowScale = 0.75f;
    // Keys before this index are left out of the result: HIGHPASS is skipped, and the four roles
    // belong to BOOST, BRIGHT, SPARE and MINE in that order.
    layout.firstRigKey = 1;

    for (const auto* caption : { "HIGHPASS", "BOOST", "BRIGHT", "SPARE", "MINE" })
        layout.keys.push_back ({ { 100, 200, 40, 40 }, { 100, 244, 40, 10 }, caption, false, false });

    using Role = face::web::KeyRole;
    // The fourth field counts from 0 while the parameter names count from 1, so 0 becomes
    // preamp_sel1 and 1 becomes preamp_sel2. A last field of -1 drops the "off" key. roles[3]
    // keeps its defaults, which make the key the face's "own".
    std::vector<Role> roles (4);
    roles[0] = { Role::Kind::control, {}, "Boost", 0, 1, 0 };
    roles[1] = { Role::Kind::control, {}, "Bright", 1, 0, -1 };
    roles[2] = { Role::Kind::dark, "NO RIG  SPARE KEY", {}, -1, 0, -1 };

    const auto face = face::web::channelFace (2, layout, roles, [] (int c, const face::ChannelLayout::Knob& knob)
    {
        return juce::var ("sprites/tone-" + juce::String (c) + "-" + juce::String (knob.toneIndex) + ".webp");
    });

    EXPECT_EQ (keysOf (face), juce::StringArray ({ "tones", "toneScale", "keys", "keyScale", "frame" }));
    EXPECT_EQ (keysOf (face["tones"][0]), juce::StringArray ({ "box", "label", "icon", "text", "tone", "param" }));
    EXPECT_EQ (face["tones"][0]["icon"].toString(), "sprites/tone-2-2.webp");
    EXPECT_EQ ((double) face["toneScale"], 0.75);
    EXPECT_TRUE (face["frame"].isVoid());

    const auto& keys = *face["keys"].getArray();
    ASSERT_EQ (keys.size(), 4);
    EXPECT_EQ (keysOf (keys[0]), juce::StringArray ({ "box", "label", "text", "control", "param", "lit", "off" }));
    EXPECT_EQ (keys[0]["param"].toString(), "preamp_sel1");
    EXPECT_EQ (keysOf (keys[1]), juce::StringArray ({ "box", "label", "text", "control", "param", "lit" }));
    EXPECT_EQ (keys[1]["param"].toString(), "preamp_sel2");
    EXPECT_EQ (keys[2]["says"].toString(), "NO RIG  SPARE KEY");
    EXPECT_TRUE ((bool) keys[2]["dark"]);
    EXPECT_TRUE ((bool) keys[3]["own"]);
}

TEST (WebLook, ColoursPointersAndTheBoostLevels)
{
    face::web::LookInks inks;
    inks.driveKnobArt = { 0.3f, 0.66f, 0.06f };
    inks.accent = juce::Colour (0xffe8a24a);
    const auto look = face::web::look (inks);

    EXPECT_EQ (keysOf (look), juce::StringArray ({ "drivePointer", "tonePointer", "pointerColour", "pointerGlow", "handLight",
                                                   "ink", "labelLilac", "labelPx", "keyTracking", "tuner" }));
    // Compared as text to fix the exact output. Floats are widened to double, so 0.04f prints as
    // 0.03999999910593033, and colours are written with alpha last: the ARGB value 0xffe8a24a
    // becomes #e8a24aff.
    const auto text = face::jsonText (look);
    for (const auto* expected : { "\"keyTracking\": 0.03999999910593033", "\"px16\": 26.125001907348633",
                                  "\"idle\": \"#b9a6ff59\"", "\"quiet\": \"#b9a6ffcc\"", "\"numbers\": \"#b9a6ff99\"",
                                  "\"majorTickAlpha\": 0.8999999761581421", "\"minorTickAlpha\": 0.4000000059604645",
                                  "\"handLight\": \"#e8a24aff\"", "\"pointerGlow\": \"#9778ffff\"", "\"edgeDrop\": 1" })
        EXPECT_TRUE (text.contains (expected)) << expected;

    // A null argument still yields the full table, five levels from -3 to 9 in steps of 3 with 3
    // as the default. The expected text contains JUCE's CRLF line breaks.
    EXPECT_EQ ((double) face::web::boostLevel (nullptr)["default"], 3.0);
    EXPECT_EQ (face::jsonText (face::web::boostLevel (nullptr)["levels"]), "[\r\n  -3,\r\n  0,\r\n  3,\r\n  6,\r\n  9\r\n]");
}
