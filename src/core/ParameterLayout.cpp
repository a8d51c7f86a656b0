/*
 * Builds the processor's parameter list and works out which capture device and control positions
 * it starts from. buildParameterLayout first gets a DeviceDefaults from findDefaultDevice, then
 * adds the parameters group by group; addAmpGroup turns those defaults into the amp's knobs,
 * selectors and device index. findDefaultDevice scans the library, picks an entry and reads its
 * controls through readControlDefaults. No state is kept here between calls, so the defaults
 * follow from the arguments and the devices found.
 */
#include "core/ParameterLayout.h"

#include "core/Choices.h"
#include "core/ParameterIds.h"
#include "core/devices/DeviceScan.h"

#include <cmath>

namespace tamsvik
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID idOf (const juce::String& id)
{
    // The 1 is JUCE's version hint. Audio Unit hosts order parameters by it, so one added in a
    // later release takes a higher hint to leave the existing order alone.
    return { id, 1 };
}

std::unique_ptr<juce::AudioParameterBool> boolean (const juce::String& id, const juce::String& name, bool value)
{
    return std::make_unique<juce::AudioParameterBool> (idOf (id), name, value);
}

std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int index)
{
    return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, index);
}

std::unique_ptr<juce::AudioParameterInt> integer (const juce::String& id, const juce::String& name,
                                                  int minimum, int maximum, int value)
{
    return std::make_unique<juce::AudioParameterInt> (idOf (id), name, minimum, maximum, value);
}

std::unique_ptr<juce::AudioParameterFloat> number (const juce::String& id, const juce::String& name,
                                                   juce::NormalisableRange<float> range, float value)
{
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, value);
}

juce::NormalisableRange<float> linear (float start, float end, float interval)
{
    return { start, end, interval };
}

juce::NormalisableRange<float> centred (float start, float end, float interval, float centre)
{
    return { start, end, interval, skewForCentre (start, end, centre) };
}

// A skew of 0.5 squares the travel: half travel lands a quarter of the way up the range, so 20 to
// 2000 reads 515 there.
juce::NormalisableRange<float> skewed (float start, float end, float interval)
{
    return { start, end, interval, 0.5f };
}

/** An amp group's id and display-name prefixes. */
struct AmpPrefix
{
    juce::String id;
    juce::String name;
};

void addAmpGroup (Layout& layout, const AmpPrefix& amp, const DeviceDefaults& device, float band1Hz)
{
    const auto& p = amp.id;
    const auto& n = amp.name;
    const auto eq = p + "_eq_";
    const auto eqName = n + " EQ ";

    layout.add (choice (p + "_eq_mode", n + " EQ", choices::eqModes, 0),
                boolean (p + "_smooth", n + " Smooth", false));

    // The counts of this loop and the knob loop below match the arrays in DeviceDefaults, 2 and 6;
    // a larger count would read past them. Ids count from 1, the arrays from 0.
    for (int i = 0; i < 2; ++i)
        layout.add (integer (p + "_sel" + juce::String (i + 1), n + " Select " + juce::String (i + 1), 0, 15,
                             juce::jlimit (0, 15, device.switches[(size_t) i])));

    // The device list may be longer than the parameter's range; the default stays inside it.
    layout.add (integer (p + "_device", n + " Device", 0, 127, juce::jlimit (0, 127, device.device)));

    for (int i = 0; i < 6; ++i)
        layout.add (number (p + "_meas" + juce::String (i + 1), n + " " + juce::String (i + 1),
                            linear (0.0f, 1.0f, 0.001f), device.knobs[(size_t) i]));

    layout.add (number (p + "_gain", "Gain", linear (0.0f, 10.0f, 0.01f), 5.0f),
                boolean (p + "_boost", n + " Boost", false));

    layout.add (boolean (eq + "hpf_on", eqName + "HPF", false),
                number (eq + "hpf_hz", eqName + "HPF Freq", centred (0.0f, 1000.0f, 0.1f, 80.0f), 80.0f),
                choice (eq + "hpf_slope", eqName + "HPF Slope", choices::slopes, 1),
                boolean (eq + "lpf_on", eqName + "LPF", false),
                number (eq + "lpf_hz", eqName + "LPF Freq", centred (1200.0f, 20000.0f, 0.1f, 8000.0f), 10000.0f),
                choice (eq + "lpf_slope", eqName + "LPF Slope", choices::slopes, 1));

    layout.add (number (eq + "lo_db", eqName + "Lo", linear (-15.0f, 15.0f, 0.1f), 0.0f),
                number (eq + "lo_hz", eqName + "Lo Freq", centred (30.0f, 500.0f, 0.1f, 100.0f), 100.0f),
                number (eq + "hi_db", eqName + "Hi", linear (-15.0f, 15.0f, 0.1f), 0.0f),
                number (eq + "hi_hz", eqName + "Hi Freq", centred (1500.0f, 16000.0f, 0.1f, 6000.0f), 8000.0f));

    struct Band
    {
        float loHz, hiHz, centreHz, defaultHz, loQ, hiQ, defaultQ;
    };

    // The first band's starting frequency comes from the product and is not clamped here, so
    // band1Hz has to lie within 60 to 3000.
    const Band bands[] = { { 60.0f, 3000.0f, 400.0f, band1Hz, 0.3f, 6.0f, 1.0f },
                           { 300.0f, 12000.0f, 2500.0f, 2500.0f, 0.3f, 6.0f, 1.0f },
                           { 100.0f, 12000.0f, 3000.0f, 3000.0f, 1.0f, 18.0f, 8.0f } };

    for (int i = 0; i < 3; ++i)
    {
        const auto& band = bands[i];
        // With i = 0 and the amp prefix x, the ids become x_eq_b1_db, x_eq_b1_hz and x_eq_b1_q.
        const auto id = eq + "b" + juce::String (i + 1);
        const auto name = eqName + "B" + juce::String (i + 1);
        if (i == 2)
            layout.add (boolean (id + "_on", name, false));

        layout.add (number (id + "_db", name, linear (-15.0f, 15.0f, 0.1f), 0.0f),
                    number (id + "_hz", name + " Freq", centred (band.loHz, band.hiHz, 0.1f, band.centreHz), band.defaultHz),
                    number (id + "_q", name + " Q", skewed (band.loQ, band.hiQ, 0.01f), band.defaultQ));
    }
}
} // namespace

// Thirteen steps from -3 to 9; the LayoutDefaults boost of 3 sits at half travel.
juce::NormalisableRange<float> boostLevelRange()
{
    return linear (-3.0f, 9.0f, 1.0f);
}

float skewForCentre (float start, float end, float centre) noexcept
{
    // JUCE raises a value's proportion of the range to the power of the skew, so this solves
    // proportion ^ skew = 0.5. For 0.5 to 2 with centre 1 the proportion is 1/3 and the skew about
    // 0.631. The centre must lie strictly between start and end, or one logarithm becomes infinite
    // or zero.
    return (float) (std::log (0.5) / std::log ((double) (centre - start) / (double) (end - start)));
}

Layout buildParameterLayout (const juce::String& productName, const LayoutDefaults& defaults, const juce::File& factoryRoot)
{
    const auto device = findDefaultDevice (productName, namedDefaultDevice, defaults.deviceId, defaults.isBass, factoryRoot);

    Layout layout;
    layout.add (boolean (ids::tunerOn, "Tuner", true),
                boolean (ids::tunerMute, "Tuner Mute", false));
    layout.add (boolean (ids::preampOn, "Amp", true),
                boolean (ids::reverbOn, "Reverb", defaults.reverbOn));
    layout.add (number (ids::inTrim, "Input Trim", linear (-24.0f, 24.0f, 0.1f), 0.0f),
                number (ids::outTrim, "Output Trim", linear (-24.0f, 24.0f, 0.1f), 0.0f));
    layout.add (boolean (ids::limiterOn, "Limiter", true),
                number (ids::limiterCeiling, "Limiter Ceiling", linear (-3.0f, -0.1f, 0.1f), -0.3f));
    layout.add (number (ids::outBoost, "Boost Level", boostLevelRange(), defaults.boostDb));
    layout.add (boolean (ids::gateOn, "Gate", false),
                number (ids::gateThreshold, "Gate Threshold", linear (-80.0f, -10.0f, 1.0f), -50.0f),
                choice (ids::gatePos, "Gate Mute At", choices::gatePositions, 1),
                choice (ids::gateDecay, "Gate Decay", choices::gateDecays, 0));

    // A list of one amp; the framework's other products add a second prefix.
    for (const auto& amp : { AmpPrefix { ids::ampPrefix, "Amp" } })
        addAmpGroup (layout, amp, amp.id == ids::ampPrefix ? device : DeviceDefaults {}, defaults.band1Hz);

    layout.add (boolean (ids::cabOn, "Cabinet", true));
    // Unlike the amp EQ, these filters use the fixed skew: half travel is 250 for the high-pass
    // and 5900 for the low-pass. The trim length stops at 0.001, so it cannot reach zero.
    layout.add (boolean (ids::cabHpfOn, "Cab HPF", false),
                number (ids::cabHpfHz, "Cab HPF Hz", skewed (0.0f, 1000.0f, 1.0f), 80.0f),
                choice (ids::cabHpfSlope, "Cab HPF Slope", choices::slopes, 1),
                boolean (ids::cabLpfOn, "Cab LPF", false),
                number (ids::cabLpfHz, "Cab LPF Hz", skewed (1200.0f, 20000.0f, 10.0f), 7000.0f),
                choice (ids::cabLpfSlope, "Cab LPF Slope", choices::slopes, 1),
                boolean (ids::cabTrimOn, "Cab Trim", false),
                number (ids::cabTrim, "Cab Trim Length", linear (0.001f, 1.0f, 0.001f), 1.0f),
                boolean (ids::cabPhase, "Cab Phase", false));
    layout.add (choice (ids::stereoMode, "Stereo Mode", choices::stereoModes,
                        juce::jlimit (0, choices::stereoModes.size() - 1, defaults.stereoMode)));
    layout.add (boolean (ids::packLevelComp, "Pack Level Comp", true));
    // Index 29 counts from 0, so the cabinet list needs at least 30 entries, and reordering it
    // changes the default.
    layout.add (choice (ids::cabIr, "Cabinet IR", choices::cabinets, 29));

    layout.add (boolean (ids::delayOn, "Delay", defaults.delayOn),
                boolean (ids::delaySync, "Delay Sync", true),
                boolean (ids::delayHostTempo, "Delay Follows Host", true),
                choice (ids::delayDiv, "Delay Division", choices::divisions, 5),
                number (ids::delayBpm, "Delay BPM", linear (40.0f, 240.0f, 0.1f), 120.0f),
                number (ids::delayTimeMs, "Delay Time", skewed (20.0f, 2000.0f, 1.0f), 350.0f),
                number (ids::delayRepeats, "Delay Repeats", linear (0.0f, 100.0f, 0.1f), 35.0f),
                number (ids::delayDark, "Delay Dark", linear (0.0f, 100.0f, 0.1f), 45.0f),
                number (ids::delayOffset, "Delay Offset", linear (-30.0f, 30.0f, 0.1f), 0.0f),
                number (ids::delayMix, "Delay Mix", linear (0.0f, 100.0f, 0.1f), defaults.delayMix),
                choice (ids::delayPlace, "Delay Place", choices::places, 0));

    // A null type skips the search and an unknown one also gives -1; either way the jmax below
    // selects the first reverb type.
    const auto reverbIndex = defaults.reverbType != nullptr ? choices::reverbTypes.indexOf (defaults.reverbType) : -1;

    layout.add (choice (ids::reverbType, "Reverb", choices::reverbTypes, juce::jmax (0, reverbIndex)),
                number (ids::reverbMix, "Mix", linear (0.0f, 100.0f, 0.1f), defaults.reverbMix),
                number (ids::reverbDecay, "Reverb Decay", centred (0.5f, 2.0f, 0.01f, 1.0f), 1.0f),
                number (ids::reverbPredelay, "Reverb Predelay", linear (0.0f, 100.0f, 1.0f), 0.0f),
                number (ids::reverbHpfHz, "Reverb HPF Hz", centred (40.0f, 500.0f, 0.1f, 120.0f), 120.0f),
                choice (ids::reverbPlace, "Reverb Place", choices::places, 0));
    return layout;
}

namespace
{
/** 1 to 6 decimal digits after trimming blanks give their value; anything else gives -1. */
int parseShortDecimal (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Six digits at most fit an int, and a sign is not a digit, so -1 cannot come from accepted
    // text: " 5 " gives 5, while "-5" and "1.5" give -1.
    if (trimmed.isEmpty() || trimmed.length() > 6 || ! trimmed.containsOnly ("0123456789"))
        return -1;

    return trimmed.getIntValue();
}

/** A switch's default is the label that reads as off; the first label when none does. */
juce::String defaultSwitchLabel (const std::vector<std::string>& labels)
{
    for (const auto& label : labels)
    {
        // Trimming and lower case serve the comparison alone. The label is returned as written,
        // because readControlDefaults looks it up again by equality.
        const auto text = juce::String (label).trim().toLowerCase();

        if (text == "off" || text == "no" || text == "false")
            return label;
    }

    return labels.empty() ? juce::String() : juce::String (labels.front());
}

// Turns a control's default label into a fraction of its travel. With a step count the label is
// read as a number, without one it is looked up among the positions; if that fails the knob stays
// at 0.5.
float knobDefault (const device::DeviceLibrary::Control& control)
{
    // The second label counts only when the first is empty, not when the first is unusable.
    const auto label = control.defaultLabel.isNotEmpty() ? control.defaultLabel : control.secondDefaultLabel;
    auto knob = 0.5f;

    if (control.steps > 0)
    {
        const auto count = parseShortDecimal (label);

        // With 10 steps, "3" gives 0.3 and "12" is clamped to 1.
        if (count >= 0)
            knob = juce::jlimit (0.0f, 1.0f, (float) count / (float) control.steps);

        return knob;
    }

    const auto positions = (int) control.labels.size();

    // Positions spread evenly: the second of five labels gives 1/4. A lone label gives 0, which
    // avoids a division by zero. Of several equal labels the last one counts.
    for (int i = 0; i < positions; ++i)
        if (control.labels[(size_t) i] == label)
            knob = positions > 1 ? (float) i / (float) (positions - 1) : 0.0f;

    return knob;
}
} // namespace

DeviceDefaults readControlDefaults (const device::DeviceLibrary::Pack& device)
{
    DeviceDefaults defaults;

    // The first stage of kind 0 supplies everything; without one the knobs stay at 0.5 and the
    // switches at 0.
    const auto stage = std::find_if (device.stages.begin(), device.stages.end(),
                                     [] (const auto& s) { return s.kind == 0; });

    if (stage == device.stages.end())
        return defaults;

    // A stage with fewer than six controls leaves the remaining knobs at 0.5; controls beyond the
    // sixth are ignored.
    for (size_t i = 0; i < stage->controls.size() && i < defaults.knobs.size(); ++i)
        defaults.knobs[i] = knobDefault (stage->controls[i]);

    // Counts the channel switches used, not the selectors visited, so skipped selectors leave no
    // gap in switches.
    size_t taken = 0;

    for (const auto& selector : stage->selectors)
    {
        if (taken == defaults.switches.size())
            break;

        if (! selector.isChannelSwitch())
            continue;

        const auto label = defaultSwitchLabel (selector.labels);

        // The labels "On", "Off" give position 1. A selector without labels stays at 0 but still
        // uses up a slot.
        for (size_t i = 0; i < selector.labels.size(); ++i)
            if (juce::String (selector.labels[i]) == label)
                defaults.switches[taken] = (int) i;

        ++taken;
    }

    return defaults;
}

// One pass looks for two entries: the preferred key decides the index, the display name supplies
// the controls. With the named device at 4 and the preferred one at 9, the result is index 9 with
// the controls of 4, or with those of 9 when bass is set. If neither is found the index is 0.
DeviceDefaults findDefaultDevice (const std::vector<device::DeviceLibrary::Pack>& devices,
                                  const char* namedDevice, const char* preferredDevice, bool bass)
{
    DeviceDefaults defaults;
    int preferred = -1;
    bool namedFound = false;

    for (size_t i = 0; i < devices.size(); ++i)
    {
        const auto& pack = devices[i];

        if (preferred < 0 && preferredDevice != nullptr && pack.key == preferredDevice)
            preferred = (int) i;

        if (! namedFound && namedDevice != nullptr && pack.displayName() == namedDevice)
        {
            namedFound = true;
            // This replaces the whole struct, including device, which comes back as 0, so the
            // index must be set afterwards.
            defaults = readControlDefaults (pack);
            defaults.device = (int) i;
        }
    }

    if (preferred >= 0)
        defaults.device = preferred;

    // The bound check covers an empty list, where index 0 names no entry. In a filled list without
    // a match, bass reads the controls of the first device.
    if (bass && juce::isPositiveAndBelow (defaults.device, (int) devices.size()))
    {
        const auto controls = readControlDefaults (devices[(size_t) defaults.device]);
        // Copied field by field, since controls.device is 0 and would overwrite the chosen index.
        defaults.knobs = controls.knobs;
        defaults.switches = controls.switches;
    }

    return defaults;
}

DeviceDefaults findDefaultDevice (const juce::String& productName, const char* namedDevice,
                                  const char* preferredDevice, bool bass, const juce::File& factoryRoot)
{
    // The scan result is a temporary that lasts until the inner call returns; that is long enough,
    // as DeviceDefaults holds plain numbers and refers to no pack.
    return findDefaultDevice (device::scanDevices (productName, device::DeviceLibrary::keepAll, factoryRoot).packs(),
                              namedDevice, preferredDevice, bass);
}
} // namespace tamsvik
