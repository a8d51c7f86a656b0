/*
 * Checks the parameters a host sees, their order, ranges and defaults, and how defaults are
 * derived from a device's controls. The layout tests build whole processors, with or without the
 * product's hooks, and compare each parameter with a table of expected values. The device tests
 * need no processor: they put together small packs by hand and pass them to readControlDefaults or
 * findDefaultDevice. The order matters throughout, as several checks reach parameters, knobs and
 * switches by position.
 */
#include "TestProduct.h"

#include "core/ParameterLayout.h"
#include "support/ExpectedParameters.h"
#include "support/MinimalProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using namespace tamsvik::test::expected;

void expectRange (const juce::NormalisableRange<float>& range, const Expected& e)
{
    EXPECT_FLOAT_EQ (range.start, e.start);
    EXPECT_FLOAT_EQ (range.end, e.end);
    EXPECT_FLOAT_EQ (range.interval, e.interval);
    EXPECT_FALSE (range.symmetricSkew);

    switch (e.travel)
    {
        case Travel::linear:   EXPECT_FLOAT_EQ (range.skew, 1.0f); break;
        case Travel::skewHalf: EXPECT_FLOAT_EQ (range.skew, 0.5f); break;
        // The skew is not compared here. Half of the travel has to land on the stated centre, give
        // or take one step of the range.
        case Travel::centred:  EXPECT_NEAR (range.convertFrom0to1 (0.5f), e.centre, e.interval); break;
    }
}

void expectParameter (juce::AudioProcessorParameter* parameter, const Expected& e)
{
    SCOPED_TRACE (e.id);
    // A null parameter gives null here too. The ASSERT then leaves this helper, not the test that
    // called it, so the remaining parameters are still checked.
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    ASSERT_NE (ranged, nullptr);

    EXPECT_EQ (ranged->getParameterID(), e.id);
    EXPECT_EQ (ranged->getVersionHint(), 1);
    EXPECT_EQ (ranged->getName (100), e.name);
    EXPECT_TRUE (ranged->isAutomatable());
    EXPECT_FALSE (ranged->isMetaParameter());
    EXPECT_EQ (ranged->getLabel(), "");

    // The default in the parameter's own units. It is not the current value, which may already
    // have been changed when the processor was built.
    const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
    EXPECT_NEAR (ranged->getDefaultValue(), normalisedDefault (e), 1.0e-6f);

    switch (e.kind)
    {
        case Kind::boolean:
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
            EXPECT_EQ (defaultValue, e.value);
            break;

        case Kind::choice:
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (c, nullptr);
            // Must hold before the loop, which uses the same index for both lists.
            ASSERT_EQ (c->choices.size(), (int) e.choices.size());

            for (int i = 0; i < c->choices.size(); ++i)
                EXPECT_EQ (c->choices[i], e.choices[(size_t) i]);

            EXPECT_EQ (defaultValue, e.value);
            break;
        }

        case Kind::integer:
        {
            auto* i = dynamic_cast<juce::AudioParameterInt*> (ranged);
            ASSERT_NE (i, nullptr);
            EXPECT_EQ (i->getRange().getStart(), (int) e.start);
            EXPECT_EQ (i->getRange().getEnd(), (int) e.end);
            EXPECT_EQ (defaultValue, e.value);
            break;
        }

        case Kind::number:
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
            expectRange (ranged->getNormalisableRange(), e);
            // The tolerance grows with the value: 1e-4 up to 1, but 0.1 for a default of 1000,
            // where a float that went through the 0 to 1 range is less exact.
            EXPECT_NEAR (defaultValue, e.value, 1.0e-4f * std::max (1.0f, std::abs (e.value)));
            break;
    }
}

TEST (ParameterLayout, HostSeesEveryParameterInLayoutOrderThenBypass)
{
    const auto processor = test::makeProcessor();
    const auto& parameters = processor->getParameters();
    const auto expected = expectedLayout();

    // 76 common parameters, one from the product's hook, and bypass last at index 77.
    ASSERT_EQ (parameters.size(), 78);

    for (size_t i = 0; i < expected.size(); ++i)
        expectParameter (parameters[(int) i], expected[i]);

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters[77]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    // Compares pointers: the bypass the host asks for must be the same object it finds in the
    // list.
    EXPECT_EQ (processor->getBypassParameter(), bypass);
}

TEST (ParameterLayout, CommonLayoutHoldsSeventySixBeforeTheProductHook)
{
    auto product = test::sorrelwickProduct();
    // Without this hook the product adds nothing, so bypass moves up from index 77 to 76, right
    // behind the last common parameter.
    product.addParameters = nullptr;

    const auto processor = test::makeProcessor (product);
    const auto& parameters = processor->getParameters();

    ASSERT_EQ (parameters.size(), 77);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[75])->getParameterID(), "reverb_place");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[76])->getParameterID(), "bypass");
}

TEST (ParameterLayout, WithoutTheDefaultsHookTheCommonDefaultsApply)
{
    auto product = test::sorrelwickProduct();
    product.fillDefaults = nullptr;

    const auto processor = test::makeProcessor (product);
    auto& state = processor->getParameterState();

    // The defaults, not the live values: the channel engine applies its channel at construction.
    const auto defaultOf = [&state] (const char* id)
    {
        auto* parameter = state.getParameter (id);
        // The stored default lies between 0 and 1, so it is converted to the units the expected
        // values are written in.
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    };

    EXPECT_FLOAT_EQ (defaultOf ("reverb_mix"), 30.0f);
    EXPECT_FLOAT_EQ (defaultOf ("delay_mix"), 0.0f);
    EXPECT_FLOAT_EQ (defaultOf ("reverb_type"), 3.0f);
    EXPECT_FLOAT_EQ (defaultOf ("out_boost"), 3.0f);
}

struct StereoCase
{
    const char* name;
    juce::AudioProcessor::WrapperType wrapper;
    int kind;
    int inputs;
    int expected;
};

class DefaultStereoMode : public ::testing::TestWithParam<StereoCase> {};

TEST_P (DefaultStereoMode, FollowsProductWrapperAndInput)
{
    auto product = test::sorrelwickProduct();
    const auto& c = GetParam();
    product.kind = c.kind;
    // A static function that takes the wrapper type as an argument, so the plug-in rows need no
    // real plug-in host.
    EXPECT_EQ (AmpProcessor::defaultStereoMode (product, c.wrapper, c.inputs), c.expected) << c.name;
}

// The input count decides for the plug-in rows, with 1 for stereo and 0 for mono. Stand-alone, the
// product kind decides with the same two inputs: 2 for a guitar and 0 for a bass.
INSTANTIATE_TEST_SUITE_P (ParameterLayout, DefaultStereoMode, ::testing::Values (
    StereoCase { "stand-alone", juce::AudioProcessor::wrapperType_Standalone, Product::guitar, 2, 2 },
    StereoCase { "stand-alone bass", juce::AudioProcessor::wrapperType_Standalone, Product::bass, 2, 0 },
    StereoCase { "plug-in, stereo input", juce::AudioProcessor::wrapperType_VST3, Product::guitar, 2, 1 },
    StereoCase { "plug-in, mono input", juce::AudioProcessor::wrapperType_VST3, Product::guitar, 1, 0 }));

TEST (ParameterLayout, StandaloneProcessorDefaultsToStereoSpace)
{
    const auto processor = test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone);
    // The raw value is the index of the choice, not its place between 0 and 1.
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("stereo_mode")->load(), 2.0f);
}

//==============================================================================
using Pack = device::DeviceLibrary::Pack;
using Control = device::DeviceLibrary::Control;
using Selector = device::DeviceLibrary::Selector;

Control numeric (int steps, const char* label) { return { "n", steps, label, {}, {}, {} }; }
// A step count of 0 with a list of labels makes a control with named positions; numeric above has
// steps and no list.
Control positions (std::vector<juce::String> labels, const char* label) { return { "p", 0, label, {}, std::move (labels), {} }; }

Pack deviceWith (std::vector<Control> controls, std::vector<Selector> selectors = {})
{
    Pack pack;
    pack.name = "Device";
    // Stage kind 0 is the one whose controls are read. The test with kind 3 below shows another
    // kind being passed over.
    pack.stages.push_back ({ 0, std::move (controls), std::move (selectors) });
    return pack;
}

struct KnobCase
{
    const char* name;
    Control control;
    float expected;
};

class KnobDefault : public ::testing::TestWithParam<KnobCase> {};

TEST_P (KnobDefault, ComesFromTheControlsDefaultLabel)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (readControlDefaults (deviceWith ({ c.control })).knobs[0], c.expected) << c.name;
}

// A count is divided by the steps: 3 of 6 gives 0.5, and 3 of 2 gives 1.5, which is held at 1. A
// position is its index divided by the last index, so "d" of five is 3 / 4 = 0.75, while a single
// position gives 0. With "x" at both ends the later one counts, 2 / 2 = 1. Where nothing can be
// read, the knob stays at its start value of 0.5.
INSTANTIATE_TEST_SUITE_P (ParameterLayout, KnobDefault, ::testing::Values (
    KnobCase { "3 of 6 steps", numeric (6, "3"), 0.5f },
    KnobCase { "3 of 2 steps is clamped", numeric (2, "3"), 1.0f },
    KnobCase { "blanks around the count", numeric (4, " 1 "), 0.25f },
    KnobCase { "not a number", numeric (6, "loud"), 0.5f },
    KnobCase { "seven digits", numeric (6, "0000003"), 0.5f },
    KnobCase { "fourth of five positions", positions ({ "a", "b", "c", "d", "e" }, "d"), 0.75f },
    KnobCase { "single position", positions ({ "a" }, "a"), 0.0f },
    KnobCase { "last matching position wins", positions ({ "x", "y", "x" }, "x"), 1.0f },
    KnobCase { "no matching position", positions ({ "a", "b" }, "z"), 0.5f }));

TEST (ParameterLayout, SecondDefaultLabelIsUsedWhenTheFirstIsEmpty)
{
    auto control = numeric (4, "");
    control.secondDefaultLabel = "2";
    EXPECT_FLOAT_EQ (readControlDefaults (deviceWith ({ control })).knobs[0], 0.5f);
}

TEST (ParameterLayout, OnlySixKnobsAndTheFirstTwoChannelSwitchesAreRead)
{
    // Eight controls for six knobs, all at 10 of 10, so a knob that was left out would show as 0.5
    // instead of 1.
    std::vector<Control> controls (8, numeric (10, "10"));
    const auto defaults = readControlDefaults (deviceWith (
        controls, { { "mode", 1, { "on", "off" } },     // kind 1: not a channel switch
                    { "single", 0, { "only" } },        // fewer than two labels
                    { "boost", 0, { "on", "off" } },
                    { "bright", 0, { "No", "Yes" } },
                    { "third", 0, { "on", "off" } } }));

    for (auto knob : defaults.knobs)
        EXPECT_FLOAT_EQ (knob, 1.0f);

    // "mode" and "single" are passed over without using up a place, so "boost" fills the first
    // switch and "bright" the second, and "third" finds none left. A pair that begins with "on"
    // gives 1, one that begins with "No" gives 0.
    EXPECT_EQ (defaults.switches[0], 1);
    EXPECT_EQ (defaults.switches[1], 0);
    EXPECT_EQ (defaults.device, 0);
}

TEST (ParameterLayout, DeviceWithoutCaptureStageKeepsStartValues)
{
    Pack pack;
    // This control would give 2 / 2 = 1 if the stage were read, so a knob at 0.5 shows that it was
    // not.
    pack.stages.push_back ({ 3, { numeric (2, "2") }, {} });
    const auto defaults = readControlDefaults (pack);

    for (auto knob : defaults.knobs)
        EXPECT_FLOAT_EQ (knob, 0.5f);
}

TEST (ParameterLayout, DefaultDeviceIsThePreferredOneWithTheNamedDevicesControls)
{
    auto named = deviceWith ({ numeric (4, "1") }, { { "boost", 0, { "on", "off" } } });
    // With the name empty, the device can be found by its alias alone.
    named.name = "";
    named.alias = namedDefaultDevice;

    auto preferred = deviceWith ({ numeric (4, "4") });
    preferred.key = "v4-copper-4ae0";

    // The same key twice: the first match, index 2, has to win over index 3.
    auto second = preferred;

    const std::vector<Pack> devices { deviceWith ({}), named, preferred, second };

    // The two results come from different devices: the index is that of the preferred one, while
    // the knob is the named one's 1 of 4, so 0.25, and the switch is the named one's too.
    const auto guitar = findDefaultDevice (devices, namedDefaultDevice, "v4-copper-4ae0", false);
    EXPECT_EQ (guitar.device, 2);
    EXPECT_FLOAT_EQ (guitar.knobs[0], 0.25f);
    EXPECT_EQ (guitar.switches[0], 1);

    // A bass product reads the controls of the device it ends up with.
    const auto bass = findDefaultDevice (devices, namedDefaultDevice, "v4-copper-4ae0", true);
    EXPECT_EQ (bass.device, 2);
    // 4 of 4 from the preferred device, which has no selectors, so its switch stays at 0.
    EXPECT_FLOAT_EQ (bass.knobs[0], 1.0f);
    EXPECT_EQ (bass.switches[0], 0);

    // A null key means no preference, and the named device's own index, 1, is returned.
    const auto noPreference = findDefaultDevice (devices, namedDefaultDevice, nullptr, false);
    EXPECT_EQ (noPreference.device, 1);
}

TEST (ParameterLayout, EmptyLibraryGivesStartValues)
{
    // The index is 0 even though there is no device 0, so a caller has to check for an empty
    // library before using it.
    const auto defaults = findDefaultDevice (std::vector<Pack> {}, namedDefaultDevice, "v4-copper-4ae0", false);
    EXPECT_EQ (defaults.device, 0);
    EXPECT_EQ (defaults.switches, (std::array<int, 2> { 0, 0 }));

    for (auto knob : defaults.knobs)
        EXPECT_FLOAT_EQ (knob, 0.5f);
}

TEST (ParameterLayout, UnknownReverbTypeDefaultsToTheFirst)
{
    LayoutDefaults defaults;
    defaults.reverbType = "Cathedral";

    // The smallest owner a layout can have. The processor base is built before the state member,
    // which registers its parameters with it.
    struct Host : tamsvik::test::MinimalProcessor
    {
        explicit Host (juce::AudioProcessorValueTreeState::ParameterLayout layout) : state (*this, nullptr, "state", std::move (layout)) {}
        juce::AudioProcessorValueTreeState state;
    };

    Host host (buildParameterLayout ("SorrelwickAmp", defaults));
    // Built straight from the layout, so neither the product's hook nor bypass adds to the 76
    // common parameters.
    EXPECT_EQ (host.getParameters().size(), 76);
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue ("reverb_type")->load(), 0.0f);
}
} // namespace
