#include "TestProduct.h"

#include "core/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

enum class Kind { boolean, choice, integer, number };

/** How a float range moves along its travel. */
enum class Travel { linear, centred, skewHalf };

struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    float start = 0, end = 0, interval = 0;
    Travel travel = Travel::linear;
    float centre = 0;  // value at half travel for Travel::centred
    float value = 0;   // default: real value, choice index or 0/1
    std::vector<const char*> choices {};
};

Expected boolean (const char* id, const char* name, bool value) { return { id, name, Kind::boolean, 0, 1, 1, Travel::linear, 0, value ? 1.0f : 0.0f }; }
Expected choice (const char* id, const char* name, std::vector<const char*> texts, int index) { return { id, name, Kind::choice, 0, 0, 0, Travel::linear, 0, (float) index, std::move (texts) }; }
Expected integer (const char* id, const char* name, int lo, int hi, int value) { return { id, name, Kind::integer, (float) lo, (float) hi, 1, Travel::linear, 0, (float) value }; }
Expected number (const char* id, const char* name, float lo, float hi, float step, float value) { return { id, name, Kind::number, lo, hi, step, Travel::linear, 0, value }; }
Expected centred (const char* id, const char* name, float lo, float hi, float step, float centre, float value) { return { id, name, Kind::number, lo, hi, step, Travel::centred, centre, value }; }
Expected skewed (const char* id, const char* name, float lo, float hi, float step, float value) { return { id, name, Kind::number, lo, hi, step, Travel::skewHalf, 0, value }; }

const std::vector<const char*> slopes { "6", "12", "18", "24", "48" };
const std::vector<const char*> places { "PRE", "POST" };

const std::vector<const char*> cabinets {
    "COOKIE MONSTER", "DARTH GENOCIDER", "KITTEN SLAYER", "KAIJU TAMER", "ICEBURN SUICIDE", "VERTICAL LIP STABBER",
    "MANSLAUGHTER JOE", "BIG BUBBA", "DEVILS CUNNILINGUS", "OCTOBER 32TH", "WUMBO", "WORLD COLLIDER",
    "CANNIBAL CHOIR", "CATHODE RAY FLESHBURN", "IMPALER JIM", "NACHO GUACAMOLE", "PICKLE PUNISHER",
    "WASABI WARRIOR", "PESTO PALADIN", "DON SPINACIO", "KILL DILL", "DARK MATTER", "ION CAVITY", "EVENT HORIZON",
    "CORONAL FLARE", "BROWN DWARF", "ACCRETION GAP", "DUST CLOUD", "BLUE SHIFT", "RED GIANT", "PULSAR BEAM"
};

/** The host-visible layout of this product in a plug-in with a stereo input. */
std::vector<Expected> expectedLayout()
{
    return {
        boolean ("tuner_on", "Tuner", true),
        boolean ("tuner_mute", "Tuner Mute", false),
        boolean ("preamp_on", "Amp", true),
        boolean ("reverb_on", "Reverb", true),
        number ("in_trim", "Input Trim", -24, 24, 0.1f, 0),
        number ("out_trim", "Output Trim", -24, 24, 0.1f, 0),
        boolean ("limiter_on", "Limiter", true),
        number ("limiter_ceiling", "Limiter Ceiling", -3, -0.1f, 0.1f, -0.3f),
        number ("out_boost", "Boost Level", -3, 9, 1, 3),
        boolean ("gate_on", "Gate", false),
        number ("gate_threshold", "Gate Threshold", -80, -10, 1, -50),
        choice ("gate_pos", "Gate Mute At", { "Start", "End" }, 1),
        choice ("gate_decay", "Gate Decay", { "Normal", "Metal" }, 0),
        choice ("preamp_eq_mode", "Amp EQ", { "Device Tone", "Universal EQ" }, 0),
        boolean ("preamp_smooth", "Amp Smooth", false),
        integer ("preamp_sel1", "Amp Select 1", 0, 15, 0),
        integer ("preamp_sel2", "Amp Select 2", 0, 15, 0),
        integer ("preamp_device", "Amp Device", 0, 127, 0),
        number ("preamp_meas1", "Amp 1", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas2", "Amp 2", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas3", "Amp 3", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas4", "Amp 4", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas5", "Amp 5", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas6", "Amp 6", 0, 1, 0.001f, 0.5f),
        number ("preamp_gain", "Gain", 0, 10, 0.01f, 5),
        boolean ("preamp_boost", "Amp Boost", false),
        boolean ("preamp_eq_hpf_on", "Amp EQ HPF", false),
        centred ("preamp_eq_hpf_hz", "Amp EQ HPF Freq", 0, 1000, 0.1f, 80, 80),
        choice ("preamp_eq_hpf_slope", "Amp EQ HPF Slope", slopes, 1),
        boolean ("preamp_eq_lpf_on", "Amp EQ LPF", false),
        centred ("preamp_eq_lpf_hz", "Amp EQ LPF Freq", 1200, 20000, 0.1f, 8000, 10000),
        choice ("preamp_eq_lpf_slope", "Amp EQ LPF Slope", slopes, 1),
        number ("preamp_eq_lo_db", "Amp EQ Lo", -15, 15, 0.1f, 0),
        centred ("preamp_eq_lo_hz", "Amp EQ Lo Freq", 30, 500, 0.1f, 100, 100),
        number ("preamp_eq_hi_db", "Amp EQ Hi", -15, 15, 0.1f, 0),
        centred ("preamp_eq_hi_hz", "Amp EQ Hi Freq", 1500, 16000, 0.1f, 6000, 8000),
        number ("preamp_eq_b1_db", "Amp EQ B1", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b1_hz", "Amp EQ B1 Freq", 60, 3000, 0.1f, 400, 400),
        skewed ("preamp_eq_b1_q", "Amp EQ B1 Q", 0.3f, 6, 0.01f, 1),
        number ("preamp_eq_b2_db", "Amp EQ B2", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b2_hz", "Amp EQ B2 Freq", 300, 12000, 0.1f, 2500, 2500),
        skewed ("preamp_eq_b2_q", "Amp EQ B2 Q", 0.3f, 6, 0.01f, 1),
        boolean ("preamp_eq_b3_on", "Amp EQ B3", false),
        number ("preamp_eq_b3_db", "Amp EQ B3", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b3_hz", "Amp EQ B3 Freq", 100, 12000, 0.1f, 3000, 3000),
        skewed ("preamp_eq_b3_q", "Amp EQ B3 Q", 1, 18, 0.01f, 8),
        boolean ("cab_on", "Cabinet", true),
        boolean ("cab_hpf_on", "Cab HPF", false),
        skewed ("cab_hpf_hz", "Cab HPF Hz", 0, 1000, 1, 80),
        choice ("cab_hpf_slope", "Cab HPF Slope", slopes, 1),
        boolean ("cab_lpf_on", "Cab LPF", false),
        skewed ("cab_lpf_hz", "Cab LPF Hz", 1200, 20000, 10, 7000),
        choice ("cab_lpf_slope", "Cab LPF Slope", slopes, 1),
        boolean ("cab_trim_on", "Cab Trim", false),
        number ("cab_trim", "Cab Trim Length", 0.001f, 1, 0.001f, 1),
        boolean ("cab_phase", "Cab Phase", false),
        choice ("stereo_mode", "Stereo Mode", { "Mono", "Stereo", "Stereo Space" }, 1),
        boolean ("pack_level_comp", "Pack Level Comp", true),
        choice ("cab_ir", "Cabinet IR", cabinets, 29),
        boolean ("delay_on", "Delay", true),
        boolean ("delay_sync", "Delay Sync", true),
        boolean ("delay_host_tempo", "Delay Follows Host", true),
        choice ("delay_div", "Delay Division",
                { "1/1", "1/2.", "1/2", "1/2T", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T", "1/16.", "1/16", "1/16T" }, 5),
        number ("delay_bpm", "Delay BPM", 40, 240, 0.1f, 120),
        skewed ("delay_time_ms", "Delay Time", 20, 2000, 1, 350),
        number ("delay_repeats", "Delay Repeats", 0, 100, 0.1f, 35),
        number ("delay_dark", "Delay Dark", 0, 100, 0.1f, 45),
        number ("delay_offset", "Delay Offset", -30, 30, 0.1f, 0),
        number ("delay_mix", "Delay Mix", 0, 100, 0.1f, 15),
        choice ("delay_place", "Delay Place", places, 0),
        choice ("reverb_type", "Reverb", { "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated" }, 3),
        number ("reverb_mix", "Mix", 0, 100, 0.1f, 20),
        centred ("reverb_decay", "Reverb Decay", 0.5f, 2, 0.01f, 1, 1),
        number ("reverb_predelay", "Reverb Predelay", 0, 100, 1, 0),
        centred ("reverb_hpf_hz", "Reverb HPF Hz", 40, 500, 0.1f, 120, 120),
        choice ("reverb_place", "Reverb Place", places, 0),
        choice ("zurer_channel", "Channel", { "Clean", "Clean Turbo", "Crunch", "Crunch Turbo", "Hi-Gain", "Hi-Gain Turbo" }, 0),
    };
}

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
        case Travel::centred:  EXPECT_NEAR (range.convertFrom0to1 (0.5f), e.centre, e.interval); break;
    }
}

void expectParameter (juce::AudioProcessorParameter* parameter, const Expected& e)
{
    SCOPED_TRACE (e.id);
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    ASSERT_NE (ranged, nullptr);

    EXPECT_EQ (ranged->getParameterID(), e.id);
    EXPECT_EQ (ranged->getVersionHint(), 1);
    EXPECT_EQ (ranged->getName (100), e.name);
    EXPECT_TRUE (ranged->isAutomatable());
    EXPECT_FALSE (ranged->isMetaParameter());
    EXPECT_EQ (ranged->getLabel(), "");

    const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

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
            EXPECT_NEAR (defaultValue, e.value, 1.0e-4f * std::max (1.0f, std::abs (e.value)));
            break;
    }
}

TEST (ParameterLayout, HostSeesEveryParameterInLayoutOrderThenBypass)
{
    const auto processor = test::makeProcessor();
    const auto& parameters = processor->getParameters();
    const auto expected = expectedLayout();

    ASSERT_EQ (parameters.size(), 78);

    for (size_t i = 0; i < expected.size(); ++i)
        expectParameter (parameters[(int) i], expected[i]);

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters[77]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (processor->getBypassParameter(), bypass);
}

TEST (ParameterLayout, CommonLayoutHoldsSeventySixBeforeTheProductHook)
{
    auto product = test::sorrelwickProduct();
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

    EXPECT_FLOAT_EQ (state.getRawParameterValue ("reverb_mix")->load(), 30.0f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("delay_mix")->load(), 0.0f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("reverb_type")->load(), 3.0f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("out_boost")->load(), 3.0f);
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
    EXPECT_EQ (AmpProcessor::defaultStereoMode (product, c.wrapper, c.inputs), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P (ParameterLayout, DefaultStereoMode, ::testing::Values (
    StereoCase { "stand-alone", juce::AudioProcessor::wrapperType_Standalone, Product::guitar, 2, 2 },
    StereoCase { "stand-alone bass", juce::AudioProcessor::wrapperType_Standalone, Product::bass, 2, 0 },
    StereoCase { "plug-in, stereo input", juce::AudioProcessor::wrapperType_VST3, Product::guitar, 2, 1 },
    StereoCase { "plug-in, mono input", juce::AudioProcessor::wrapperType_VST3, Product::guitar, 1, 0 }));

TEST (ParameterLayout, StandaloneProcessorDefaultsToStereoSpace)
{
    const auto processor = test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("stereo_mode")->load(), 2.0f);
}

//==============================================================================
using Pack = device::DeviceLibrary::Pack;
using Control = device::DeviceLibrary::Control;
using Selector = device::DeviceLibrary::Selector;

Control numeric (int steps, const char* label) { return { "n", steps, label, {}, {} }; }
Control positions (std::vector<juce::String> labels, const char* label) { return { "p", 0, label, {}, std::move (labels) }; }

Pack deviceWith (std::vector<Control> controls, std::vector<Selector> selectors = {})
{
    Pack pack;
    pack.name = "Device";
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
    std::vector<Control> controls (8, numeric (10, "10"));
    const auto defaults = readControlDefaults (deviceWith (
        controls, { { "mode", 1, { "on", "off" } },     // kind 1: not a channel switch
                    { "single", 0, { "only" } },        // fewer than two labels
                    { "boost", 0, { "on", "off" } },
                    { "bright", 0, { "No", "Yes" } },
                    { "third", 0, { "on", "off" } } }));

    for (auto knob : defaults.knobs)
        EXPECT_FLOAT_EQ (knob, 1.0f);

    EXPECT_EQ (defaults.switches[0], 1);
    EXPECT_EQ (defaults.switches[1], 0);
    EXPECT_EQ (defaults.device, 0);
}

TEST (ParameterLayout, DeviceWithoutCaptureStageKeepsStartValues)
{
    Pack pack;
    pack.stages.push_back ({ 3, { numeric (2, "2") }, {} });
    const auto defaults = readControlDefaults (pack);

    for (auto knob : defaults.knobs)
        EXPECT_FLOAT_EQ (knob, 0.5f);
}

TEST (ParameterLayout, DefaultDeviceIsThePreferredOneWithTheNamedDevicesControls)
{
    auto named = deviceWith ({ numeric (4, "1") }, { { "boost", 0, { "on", "off" } } });
    named.name = "";
    named.secondName = namedDefaultDevice;

    auto preferred = deviceWith ({ numeric (4, "4") });
    preferred.key = "v4-copper-4ae0";

    auto second = preferred;

    const std::vector<Pack> devices { deviceWith ({}), named, preferred, second };

    const auto guitar = findDefaultDevice (devices, namedDefaultDevice, "v4-copper-4ae0", false);
    EXPECT_EQ (guitar.device, 2);
    EXPECT_FLOAT_EQ (guitar.knobs[0], 0.25f);
    EXPECT_EQ (guitar.switches[0], 1);

    // A bass product reads the controls of the device it ends up with.
    const auto bass = findDefaultDevice (devices, namedDefaultDevice, "v4-copper-4ae0", true);
    EXPECT_EQ (bass.device, 2);
    EXPECT_FLOAT_EQ (bass.knobs[0], 1.0f);
    EXPECT_EQ (bass.switches[0], 0);

    const auto noPreference = findDefaultDevice (devices, namedDefaultDevice, nullptr, false);
    EXPECT_EQ (noPreference.device, 1);
}

TEST (ParameterLayout, EmptyLibraryGivesStartValues)
{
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

    struct Host : juce::AudioProcessor
    {
        explicit Host (juce::AudioProcessorValueTreeState::ParameterLayout layout) : state (*this, nullptr, "state", std::move (layout)) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
    };

    Host host (buildParameterLayout ("SorrelwickAmp", defaults));
    EXPECT_EQ (host.getParameters().size(), 76);
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue ("reverb_type")->load(), 0.0f);
}
} // namespace
