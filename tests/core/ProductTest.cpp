/*
 * Pins down the fixed data of one product: its channels, cabinets, descriptor and skin, so an
 * accidental edit to any checked value fails here. Further tests cover behaviour: where the skin
 * finds its MIDI text and which files it refuses, and how the defaults hook copies a channel into
 * the layout defaults. makeSkin reads the environment variable and the factory root when it is
 * called, so the tests set up the files and the variable first.
 */
#include "TestProduct.h"

#include "core/ParameterLayout.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
using namespace tamsvik;

// Channels alternate between a plain one and its turbo twin. Twins share a capture and differ in
// the boost switch and, in this table, in their effect mixes.
TEST (Product, ChannelSetHoldsThreePairsWithTurboTwins)
{
    const auto& set = channels::sorrelwickChannels();

    EXPECT_STREQ (set.treeType, "zurer");
    EXPECT_STREQ (set.parameterId, "zurer_channel");
    EXPECT_STREQ (set.defaultCabinetStem, "red-giant");
    EXPECT_TRUE (set.twinsShareValues);
    EXPECT_TRUE (set.drawnCabinets);
    EXPECT_EQ (set.defaultChannel, 0);
    EXPECT_FALSE (set.boostDb.has_value());

    struct Row { const char* name; const char* capture; float reverbMix, delayMix; const char* boost; };
    const Row expected[] = { { "Clean", "v4-copper-4ae0", 20, 15, "off" },
                             { "Clean Turbo", "v4-copper-4ae0", 30, 30, "on" },
                             { "Crunch", "v4-sheriff-ch1-82ab", 15, 8, "off" },
                             { "Crunch Turbo", "v4-sheriff-ch1-82ab", 30, 30, "on" },
                             { "Hi-Gain", "v4-kraken-ch1-f7fc", 10, 0, "off" },
                             { "Hi-Gain Turbo", "v4-kraken-ch1-f7fc", 30, 0, "on" } };

    // Has to stop the test on a mismatch, because the loop below indexes the expected rows by the
    // set's own size.
    ASSERT_EQ (set.channels.size(), std::size (expected));

    for (size_t i = 0; i < set.channels.size(); ++i)
    {
        const auto& channel = set.channels[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_STREQ (channel.name, expected[i].name);
        EXPECT_STREQ (channel.captureId, expected[i].capture);
        EXPECT_STREQ (channel.reverbType, "Plate");
        EXPECT_EQ (channel.reverbMix, expected[i].reverbMix);
        EXPECT_EQ (channel.delayMix, expected[i].delayMix);
        EXPECT_STREQ (channel.switchName, "Boost");
        EXPECT_STREQ (channel.switchValue, expected[i].boost);
        EXPECT_EQ (channel.cabinetSlot, 0);
        EXPECT_FALSE (channel.ampBlend.has_value());
        EXPECT_FALSE (channel.ampBlendOn);
        EXPECT_FALSE (channel.gain.has_value());
    }
}

TEST (Product, TwelveFactoryCabinetsArePresetsInOrder)
{
    const auto& cabinets = channels::sorrelwickChannels().cabinets;
    ASSERT_EQ (cabinets.size(), 12u);
    // The number in a preset name is its index plus one, so cabinets[6] is number 07.
    EXPECT_STREQ (cabinets.front().preset, "top12-01-4x12-selfish-gene");
    EXPECT_STREQ (cabinets[6].preset, "top12-07-1x12-tiktaalik");
    EXPECT_STREQ (cabinets.back().preset, "top12-12-4x12-superstring");

    for (const auto& cabinet : cabinets)
    {
        EXPECT_EQ (cabinet.box, nullptr);
        EXPECT_EQ (cabinet.mic, nullptr);
        EXPECT_TRUE (cabinet.flag);
        EXPECT_TRUE (juce::String (cabinet.preset).startsWith ("top12-"));
    }
}

TEST (Product, DescriptorDescribesAGuitarProductWithoutOptionalStages)
{
    const auto& product = test::sorrelwickProduct();

    EXPECT_STREQ (product.name, "SorrelwickAmp");
    EXPECT_STREQ (product.version, "1.0.0");
    EXPECT_STREQ (product.inputZeroProperty, "zurer_input_zero");
    EXPECT_EQ (product.kind, Product::guitar);
    EXPECT_TRUE (product.tunerSwitch);
    EXPECT_FALSE (product.hasComp || product.hasOctave || product.hasDrive || product.hasPhaser);
    EXPECT_FALSE (product.blendFlag);
    EXPECT_FALSE (product.litByGuitarDefault);
    EXPECT_DOUBLE_EQ (product.tunerMinHz, 40.0);
    EXPECT_EQ (product.restoreHook, nullptr);
    EXPECT_NE (product.addParameters, nullptr);
    EXPECT_NE (product.makeEngine, nullptr);
    EXPECT_NE (product.fillDefaults, nullptr);
    // An assertion rather than an expectation, since the next line dereferences the skin.
    ASSERT_NE (product.skin, nullptr);
    // Compares addresses: the skin points at the shared channel set and holds no copy, so a set
    // handed to makeSkin must outlive the skin.
    EXPECT_EQ (product.skin->channelSet, &channels::sorrelwickChannels());
}

TEST (Product, SkinCarriesNamesLabelsAndViews)
{
    const auto& skin = *test::sorrelwickProduct().skin;

    EXPECT_STREQ (skin.name, "SorrelwickAmp");
    EXPECT_STREQ (skin.artEnvironmentVariable, "SORRELWICK_ART_DIR");
    EXPECT_EQ (skin.views, juce::StringArray ({ "Titan (GPU)", "1993 (CPU)", "Still" }));
    EXPECT_STREQ (skin.gainLabel, "GAIN");
    EXPECT_STREQ (skin.inLabel, "IN");
    EXPECT_STREQ (skin.outLabel, "OUT");
    EXPECT_EQ (skin.accentColour, juce::Colour (0xffff8a3d));
    EXPECT_EQ (skin.shadeColour, juce::Colours::black.withAlpha (0.7f));
    // Six channels in pairs of twins make three gears.
    EXPECT_EQ (sorrelwick::gearCount (*skin.channelSet), 3);
    // The test product's factory root holds no art, whatever is installed: no MIDI reference text.
    EXPECT_TRUE (skin.midiText.isEmpty());
}

TEST (Product, MidiTextComesFromTheArtOverrideFolder)
{
    const test::TemporaryFolder art;
    ASSERT_TRUE ((art / "midi.txt").replaceWithText ("CC 20: channel"));

    // The variable must be set before makeSkin runs, and is removed straight afterwards so that
    // later tests do not read this folder. The empty factory root leaves the override as the
    // source of the text.
    ASSERT_EQ (setenv ("SORRELWICK_ART_DIR", art.get().getFullPathName().toRawUTF8(), 1), 0);
    const auto skin = sorrelwick::makeSkin (channels::sorrelwickChannels(), test::emptyFactoryRoot());
    unsetenv ("SORRELWICK_ART_DIR");

    EXPECT_EQ (skin.midiText, "CC 20: channel");
}

TEST (Product, MidiTextComesFromTheArtBelowTheFactoryRootGiven)
{
    const test::TemporaryFolder root;
    // Here the art folder lies at the product's fixed path below the root that is passed in, with
    // no override set by this test.
    const auto art = root.get().getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory/Faces/SorrelwickAmp");
    ASSERT_TRUE (art.createDirectory());
    ASSERT_TRUE (art.getChildFile ("midi.txt").replaceWithText ("CC 21: boost"));

    EXPECT_EQ (sorrelwick::makeSkin (channels::sorrelwickChannels(), root.get()).midiText, "CC 21: boost");
}

TEST (Product, MidiTextIsReadOnlyFromARegularFileOfAtMostQuarterAMebibyte)
{
    const test::TemporaryFolder art;
    const auto file = art / "midi.txt";

    // Builds a new skin on each call, so every check reads the file as it is at that moment.
    const auto readSkin = [&]
    {
        setenv ("SORRELWICK_ART_DIR", art.get().getFullPathName().toRawUTF8(), 1);
        auto skin = sorrelwick::makeSkin (channels::sorrelwickChannels(), test::emptyFactoryRoot());
        unsetenv ("SORRELWICK_ART_DIR");
        return skin.midiText;
    };

    // Exactly the limit is read whole; one byte more is refused.
    const juce::String atLimit = juce::String::repeatedString ("x", 256 * 1024);
    // Without Unicode encoding or header bytes each "x" takes one byte, so the file is exactly
    // 262144 bytes long.
    ASSERT_TRUE (file.replaceWithText (atLimit, false, false, "\n"));
    EXPECT_EQ (readSkin(), atLimit);

    ASSERT_TRUE (file.replaceWithText (atLimit + "y", false, false, "\n"));
    EXPECT_TRUE (readSkin().isEmpty());

    // A FIFO with no writer would block a plain read for ever.
    ASSERT_TRUE (file.deleteFile());
    // mkfifo fails if the path exists, which is why the regular file is deleted first. The read
    // has to turn the FIFO away by its type, as opening it and waiting for data would hang the
    // test.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (readSkin().isEmpty());
}

// Index 42 is clamped to 5, "Hi-Gain Turbo", which explains the capture, the reverb mix of 30 and
// the delay mix of 0 expected below.
TEST (Product, DefaultsHookCopiesTheDefaultChannel)
{
    auto set = channels::sorrelwickChannels();
    set.defaultChannel = 42; // clamped to the last channel
    set.boostDb = 6.0f;
    // Presets are plain floats keyed by parameter id, even for switches: 0.0 for comp_on becomes
    // false and 0.7 for octave_present becomes true.
    set.parameterPresets = { { "comp", 0.25f }, { "comp_on", 0.0f }, { "octave_present", 0.7f } };

    auto skin = sorrelwick::makeSkin (set);
    const auto product = sorrelwick::makeProduct (skin, nullptr);

    LayoutDefaults defaults;
    // The hook receives the product as an argument and writes into the defaults it is given, so
    // values it does not touch keep their initial state.
    product.fillDefaults (product, defaults);

    EXPECT_STREQ (defaults.deviceId, "v4-kraken-ch1-f7fc");
    EXPECT_STREQ (defaults.reverbType, "Plate");
    EXPECT_FLOAT_EQ (defaults.reverbMix, 30.0f);
    EXPECT_FLOAT_EQ (defaults.delayMix, 0.0f);
    EXPECT_FLOAT_EQ (defaults.boostDb, 6.0f);
    EXPECT_FLOAT_EQ (defaults.comp, 0.25f);
    EXPECT_FALSE (defaults.compOn);
    EXPECT_TRUE (defaults.octavePresent);
}

// With no channel to clamp to, the hook must leave the defaults alone instead of indexing an empty
// list.
TEST (Product, EmptyChannelListChangesNoDefaultAndGivesNoGears)
{
    channels::ChannelSet empty;
    auto skin = sorrelwick::makeSkin (empty);
    const auto product = sorrelwick::makeProduct (skin, nullptr);

    LayoutDefaults defaults;
    product.fillDefaults (product, defaults);

    EXPECT_EQ (defaults.deviceId, nullptr);
    // These mixes are the initial values of LayoutDefaults, not taken from a channel.
    EXPECT_FLOAT_EQ (defaults.reverbMix, 30.0f);
    EXPECT_FLOAT_EQ (defaults.delayMix, 0.0f);
    EXPECT_EQ (sorrelwick::gearCount (empty), 0);
}
} // namespace
