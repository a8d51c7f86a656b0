#include "core/devices/ModelSync.h"

#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/ProcessorReads.h"
#include "core/folders/ProductFolders.h"
#include "dsp/util/ApproxEqual.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{
namespace
{
const juce::Identifier deviceKeyProperty (juce::String (ids::preampDevice) + "_dev");

juce::Identifier measurementLabelProperty (int i)
{
    return juce::Identifier (juce::String (ids::preampMeasures[(size_t) i]) + "_pos");
}

constexpr float noCrossoverHz = 20000.0f;

/** How many of the two "Select" parameters the device has switches for. */
int channelSwitchCount (const core::CapturedBlock& block)
{
    if (block.devices.empty())
        return 0;

    const auto index = juce::isPositiveAndBelow (block.selectedIndex, (int) block.devices.size()) ? block.selectedIndex : 0;
    const auto& stages = block.devices[(size_t) index].stages;
    const auto capture = std::find_if (stages.begin(), stages.end(), [] (const auto& stage) { return stage.kind == 0; });

    if (capture == stages.end())
        return 0;

    return (int) std::count_if (capture->selectors.begin(), capture->selectors.end(),
                                [] (const auto& selector) { return selector.isChannelSwitch(); });
}
} // namespace

//==============================================================================
ModelSync::ModelSync (ModelOwner& ownerToUse, const Product& productToUse,
                      juce::AudioProcessorValueTreeState& parametersToUse, SnapshotManager& history)
    : owner (ownerToUse), product (productToUse), parameters (parametersToUse), snapshots (history)
{
    auto value = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    values = { value (ids::preampDevice), value (ids::preampSel1), value (ids::preampSel2), value (ids::preampBoost),
               value (ids::preampEqMode), value (ids::preampSmooth), value (ids::preampGain) };
}

ModelSync::~ModelSync()
{
    stopJobs();
}

void ModelSync::stopJobs()
{
    modelPool.removeAllJobs (true, -1);
}

void ModelSync::syncCapture()
{
    // A project's missing device keeps its row silent; choosing another row
    // (the editor, the host's automation) gives it up for the chosen device.
    if (const auto* device = values.device)
        if (const auto d = juce::roundToInt (device->load()); d != capturedBlock.selectedIndex)
        {
            capturedBlock.selectByKey ({}, -1);
            capturedBlock.select (d);
        }

    // A "Select" parameter without a switch of the device leaves the device's other
    // controls (its captured gain knob) at their defaults.
    const auto switchCount = channelSwitchCount (capturedBlock);
    capturedBlock.setSwitches (switchCount > 0 ? juce::roundToInt (rawOr (values.select1, -1.0f)) : -1,
                               switchCount > 1 ? juce::roundToInt (rawOr (values.select2, -1.0f)) : -1);

    syncRigControls();
    capturedBlock.pump (&modelPool);
    syncAmpBlend();
    owner.modelLatencyChanged();
}

void ModelSync::syncRigControls()
{
    auto& loader = capturedBlock.getLoader();
    const auto rigLoaded = loader.isRigLoaded();
    const auto bass = product.isBass();

    // A new rig starts from its own defaults, so every value is sent again.
    // Its switches change only with it.
    if (const auto serial = (juce::uint64) loader.requestSerial(); serial != rigSerial)
        takeNewRig (serial);

    // The boost stage follows the device's own boost switch when it has one,
    // else ids::preampBoost.
    owner.selectAmpSlot (boostSwitch);
    const auto parameterBoost = boostSwitch < 0 && ! bass && rawOr (values.boost, 0.0f) > 0.5f;

    followToneMode (bass);
    followSmoothing (rigLoaded);
    sendGain (rigLoaded, parameterBoost);

    if (! deviceToneOff && rigLoaded)
        sendToneKnobs();
}

void ModelSync::takeNewRig (juce::uint64 serial)
{
    rigSerial = serial;
    knobsSent.fill (-1.0f);
    lastGain = -1.0f;

    // A switch of the device's own named boost makes the boost parameter irrelevant.
    // Its slot counts only the switches that the "Select" parameters set.
    const auto switches = capturedBlock.channelSwitchNames();
    boostSwitch = -1;

    for (int k = 0; k < switches.size(); ++k)
    {
        if (switches[k].trim().equalsIgnoreCase ("boost"))
        {
            boostSwitch = k;
            break;
        }
    }
}

void ModelSync::followToneMode (bool bass)
{
    // With the universal EQ the device's tone controls rest at their stored
    // settings; back on the device tone the knobs are sent again.
    if (const auto toneOff = ! bass && juce::roundToInt (rawOr (values.eqMode, 0.0f)) == 1; toneOff != deviceToneOff)
    {
        deviceToneOff = toneOff;

        if (toneOff)
            capturedBlock.reapplyControls();
        else
            knobsSent.fill (-1.0f);
    }
}

void ModelSync::followSmoothing (bool rigLoaded)
{
    auto& loader = capturedBlock.getLoader();

    if (const auto smooth = rawOr (values.smooth, 0.0f) > 0.5f; (int) smooth != smoothingSent)
    {
        smoothingSent = (int) smooth;
        loader.shape.split = 0.5;
        loader.shape.width = smooth ? 1.0 : 0.0;

        if (rigLoaded)
            loader.rebuild();

        lastGain = -1.0f;
    }
}

void ModelSync::sendGain (bool rigLoaded, bool parameterBoost)
{
    auto& loader = capturedBlock.getLoader();
    const auto g = rawOr (values.gain, 5.0f);
    const auto& point = loader.operatingPoint();

    if (! rigLoaded || point.name.empty())
    {
        if (! approxEqual (g, lastGain))
        {
            lastGain = g;
            setOutputGainDb ((g - 5.0f) * 4.0f);
        }

        boostOverflowDb = rigLoaded && parameterBoost ? 6.0f : 0.0f;
        return;
    }

    // The gain moves the rig's operating point; the level stays where the captures put it.
    setOutputGainDb (0.0f);

    if (approxEqual (g, lastGain) && parameterBoost == parameterBoostSent)
        return;

    lastGain = g;
    parameterBoostSent = parameterBoost;
    auto o = point.maximum * juce::jlimit (0.0, 1.0, (double) g / 10.0);

    if (smoothingSent == 0)
        o = loader.nearestMeasured (o);

    boostOverflowDb = 0.0f;

    if (parameterBoost)
    {
        std::vector<double> measured;

        for (const auto& p : loader.currentPlan().points)
            measured.push_back (p.position);

        const auto boosted = boostTwoPoints (std::move (measured), o);
        o = boosted.value;
        boostOverflowDb = (float) (3.0 * boosted.overflow);
    }

    capturedBlock.setControlPosition (juce::String (point.name), o);
}

void ModelSync::sendToneKnobs()
{
    // Knob l sends "preamp_meas" (l + 1) to the control its caption names.
    const auto knobs = knobControls();

    for (size_t l = 0; l < juce::jmin (knobsSent.size(), knobs.size()); ++l)
    {
        const auto m = rawOr (parameters.getRawParameterValue (measureParamId ((int) l)), 0.0f);

        if (approxEqual (m, knobsSent[l]))
            continue;

        knobsSent[l] = m;
        const auto& knob = knobs[l];
        const auto n = (int) knob.labels.size();

        if (knob.steps >= 1)
            capturedBlock.setControlPosition (juce::String (knob.name), knob.steps * juce::jlimit (0.0, 1.0, (double) m));
        else if (n > 0)
            capturedBlock.setControl (juce::String (knob.name), knob.labels[(size_t) core::CapturedBlock::nearestPosition (m, n)]);
    }
}

std::vector<device::DeviceLibrary::Control> ModelSync::knobControls() const
{
    const auto& rows = capturedBlock.devices;
    const auto index = capturedBlock.selectedIndex;

    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return {};

    return device::knobControlsOf (rows[(size_t) index].stages, ! product.isBass());
}

int ModelSync::toneOfKnob (int knob) const
{
    const auto knobs = knobControls();

    if (! juce::isPositiveAndBelow (knob, (int) knobs.size()))
        return -1;

    const auto& tones = capturedBlock.getLoader().controls();

    for (size_t t = 0; t < tones.size(); ++t)
        if (tones[t].name == knobs[(size_t) knob].name)
            return (int) t;

    return -1;
}

juce::String ModelSync::knobLabel (int knob, float x) const
{
    return capturedBlock.positionLabel (toneOfKnob (knob), x);
}

void ModelSync::setOutputGainDb (float db)
{
    outputGain.exchange (db > -100.0f ? juce::Decibels::decibelsToGain (db, -1000.0f) : 0.0f);
    capturedBlock.outputDb.exchange (db > -100.0f ? db : -1000.0f);
}

ModelSync::BoostedPoint ModelSync::boostTwoPoints (std::vector<double> points, double value)
{
    std::sort (points.begin(), points.end());
    const auto n = (int) points.size();

    if (n == 0)
        return { value, 0.0 };

    if (n == 1)
        return { points.front(), 2.0 };

    // The fractional index of the value, extrapolated below the first point.
    auto segment = 0;

    while (segment < n - 2 && value > points[(size_t) segment + 1])
        ++segment;

    const auto low = points[(size_t) segment], high = points[(size_t) segment + 1];
    const auto t = (value >= points.back() ? (double) (n - 1) : segment + (high > low ? (value - low) / (high - low) : 0.0))
                   + 2.0;

    if (t >= n - 1)
        return { points.back(), t - (n - 1) };

    const auto at = t < 0.0 ? 0 : (int) t;
    const auto from = points[(size_t) at], to = points[(size_t) at + 1];
    return { from + (t - at) * (to - from), 0.0 };
}

double ModelSync::labelPosition (int measurement, const juce::String& label) const
{
    const auto& tones = capturedBlock.getLoader().controls();
    const auto index = toneOfKnob (measurement);

    if (index < 0)
        return -1.0;

    const auto& tone = tones[(size_t) index];
    const auto n = (int) tone.positions.size();

    if (tone.sweep >= 1 || n == 0)
        return -1.0;

    for (int j = 0; j < n; ++j)
        if (juce::String (tone.positions[(size_t) j].label) == label)
            return n < 2 ? 0.0 : (double) j / (double) (n - 1);

    return -1.0;
}

//==============================================================================
// The amp blend: how much of the clean input the rig player mixes under
// the captured amp, and below which frequency.
void ModelSync::syncAmpBlend()
{
    const auto* wetParameter = parameters.getRawParameterValue (ids::ampBlendWet);

    if (wetParameter == nullptr)
        return;

    // A host may prepare on its own thread while the timer syncs: the
    // remembered values are compared and stored under the block's set-up lock.
    const auto lock = capturedBlock.holdSetUp();

    // The channels live in the state tree, which only the message thread may
    // read; a preparation on another thread takes the channel blend last seen.
    const auto messageThread = onMessageThread();

    if (auto* engine = owner.productEngine(); messageThread && engine != nullptr)
        channelBlend = engine->ampBlend();

    const auto wet = channelBlend.value_or (wetParameter->load());

    // A missing crossover parameter reads as NaN, which leaves the player's as it is.
    const auto crossover = product.blendFlag
                               ? noCrossoverHz
                               : rawOr (parameters.getRawParameterValue (ids::ampBlendHz),
                                        std::numeric_limits<float>::quiet_NaN());
    const auto dry = 1.0f - wet;

    // Fit planning belongs to the message thread; a preparation elsewhere
    // leaves the start to the next model sync.
    if (! capturedBlock.fitsStarted() && messageThread)
        capturedBlock.enableFits();

    auto& player = capturedBlock.getPlayer();

    // Exact comparisons: a NaN is always new and is never written.
    if (dry != blendDry)
    {
        blendDry = dry;

        if (std::isfinite (dry))
            player.setCleanAmount (std::clamp (dry, 0.0f, 1.0f));
    }

    if (crossover != blendCrossover)
    {
        blendCrossover = crossover;

        if (std::isfinite (crossover))
            player.setCrossover (crossover >= noCrossoverHz ? noCrossoverHz : std::clamp (crossover, 20.0f, 2000.0f));
    }

    if (auto& dirty = capturedBlock.blendDirty; dirty[0])
        dirty.fill (false);
}
//==============================================================================
void ModelSync::setupDevices (std::vector<core::CapturedBlock::Pack> rows)
{
    // A host may take its own lock both around a preparation and in its
    // parameter callback: the host hears of a change only once the set-up
    // lock is given back, or the two threads could wait on each other.
    auto lock = capturedBlock.holdSetUp();
    owner.ensureFactoryIr();

    auto& block = capturedBlock;
    auto* parameter = parameters.getParameter (ids::preampDevice);
    const auto parameterIndex = juce::roundToInt (rawOr (parameters.getRawParameterValue (ids::preampDevice), 0.0f));
    const auto selectedKey = block.currentKey;
    const auto wanted = block.missingKey;

    block.devices = std::move (rows);
    defaultDevice = indexOfDeviceName (block.devices, namedDefaultDevice);

    // The device in use keeps playing wherever the new list puts it; one that
    // was missing plays as soon as the list has it.
    auto chosen = -1;

    if (selectedKey.isNotEmpty())
    {
        const auto found = block.indexOfKey (selectedKey);
        chosen = found >= 0 ? found : parameterIndex;

        if (found < 0 || found != block.selectedIndex)
            block.select (chosen);
    }
    else if (wanted.isNotEmpty())
    {
        const auto found = indexOfDeviceName (block.devices, wanted);
        chosen = found >= 0 ? found : parameterIndex;

        if (found >= 0)
        {
            block.selectByKey ({}, -1);
            block.select (found);
        }
    }

    const auto queueDevice = parameter != nullptr && chosen >= 0 && chosen != parameterIndex && chosen < 128;
    const auto storedKey = parameters.state.getProperty (deviceKeyProperty).toString();
    const auto mappingPending = storedKey.isEmpty() && wanted.isNotEmpty();

    lock.unlock();

    if (queueDevice || mappingPending)
    {
        const SnapshotManager::Derived derived (snapshots);

        if (queueDevice)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) chosen));

        if (mappingPending)
        {
            const auto relock = capturedBlock.holdSetUp();
            writeDeviceLabels (0, true);
        }
    }

    // The project names another device that the list now has: restore it.
    const auto relock = capturedBlock.holdSetUp();

    if (storedKey.isNotEmpty() && storedKey != block.currentKey && block.indexOfKey (storedKey) >= 0)
        owner.syncFromState();
}

int ModelSync::indexOfDeviceName (const std::vector<core::CapturedBlock::Pack>& rows, const juce::String& name)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].displayName() == name)
            return (int) i;

    return -1;
}

void ModelSync::applyState()
{
    restoreCountdown = 150;

    const auto deviceKey = parameters.state.getProperty (deviceKeyProperty).toString();

    if (deviceKey.isEmpty() || capturedBlock.indexOfKey (deviceKey) >= 0)
        capturedBlock.selectByKey ({}, -1);
    else
        capturedBlock.selectByKey (deviceKey, juce::roundToInt (rawOr (values.device, 0.0f)));
}

void ModelSync::armDeviceRestore()
{
    restoreCountdown = 150;

    if (auto* device = parameters.getParameter (ids::preampDevice))
    {
        storedDevice = rawOr (parameters.getRawParameterValue (ids::preampDevice), -1.0f);
        seenDevice = device->getValue();
    }

    for (int i = 0; i < 6; ++i)
        storedMeasurements[(size_t) i] = seenMeasurements[(size_t) i]
            = rawOr (parameters.getRawParameterValue (measureParamId (i)), 0.0f);
}

void ModelSync::runDeviceRestore()
{
    if (restoreCountdown <= 0)
        return;

    auto lock = capturedBlock.holdSetUp();
    --restoreCountdown;
    RestoreStep step;
    restoreDevice (step);

    if (step.settled)
        restoreMeasurements (step);
    else
        step.retry = true;

    // The host hears of the changes after the set-up lock is given back (see setupDevices).
    lock.unlock();

    if (! step.changes.empty())
    {
        // The numbers a restore finds for the saved texts are no edit of the user's.
        const SnapshotManager::Derived derived (snapshots);

        for (auto& [parameter, value] : step.changes)
            parameter->setValueNotifyingHost (value);
    }

    if (! step.retry)
        restoreCountdown = 0;
}

void ModelSync::restoreDevice (RestoreStep& step)
{
    auto* device = parameters.getParameter (ids::preampDevice);
    const auto key = parameters.state.getProperty (deviceKeyProperty).toString();

    if (key.isEmpty())
    {
        capturedBlock.selectByKey ({}, -1);
    }
    else if (device != nullptr && ! approxEqual (device->getValue(), seenDevice))
    {
        if (writeDeviceLabels (0, true))
            seenDevice = device->getValue();
        else
            step.settled = false, step.retry = true;
    }
    else if (const auto index = capturedBlock.indexOfKey (key); index < 0)
    {
        capturedBlock.selectByKey (key, juce::roundToInt (rawOr (parameters.getRawParameterValue (ids::preampDevice), 0.0f)));
        step.settled = false;
    }
    else
    {
        capturedBlock.selectByKey ({}, -1);

        if (device != nullptr)
        {
            const auto v = device->convertTo0to1 ((float) index);

            if (! approxEqual (device->getValue(), v))
            {
                step.changes.emplace_back (device, v);
                seenDevice = v;
            }
        }

        if (capturedBlock.currentKey != key)
            step.settled = false, step.retry = true;
    }
}

void ModelSync::restoreMeasurements (RestoreStep& step)
{
    for (int i = 0; i < 6; ++i)
    {
        const auto label = parameters.state.getProperty (measurementLabelProperty (i)).toString();
        auto* measurement = parameters.getParameter (measureParamId (i));

        if (label.isEmpty() || measurement == nullptr)
            continue;

        const auto value = measurement->getValue();

        if (! approxEqual (value, seenMeasurements[(size_t) i]))
        {
            writeMeasurementLabel (0, i);
            seenMeasurements[(size_t) i] = value;
            continue;
        }

        const auto rigLoaded = capturedBlock.getLoader().isRigLoaded();

        if (rigLoaded && knobLabel (i, measurement->convertFrom0to1 (value)) == label)
            continue;

        // Positions come from a loaded rig; until one is, the label waits.
        if (const auto p = labelPosition (i, label); p < 0.0)
        {
            if (! rigLoaded)
                step.retry = true;
        }
        else if (const auto target = measurement->convertTo0to1 ((float) p); ! approxEqual (value, target))
        {
            step.changes.emplace_back (measurement, target);
            seenMeasurements[(size_t) i] = measurement->convertTo0to1 (measurement->convertFrom0to1 (target));
        }
    }
}

bool ModelSync::writeDeviceLabels (int, bool rewrite)
{
    const auto d = rawOr (parameters.getRawParameterValue (ids::preampDevice), -1.0f);

    if (juce::roundToInt (d) != capturedBlock.selectedIndex)
        return false;

    auto& tree = parameters.state;

    if (capturedBlock.missingKey.isNotEmpty())
    {
        tree.setProperty (deviceKeyProperty, capturedBlock.missingKey, nullptr);
        storedDevice = d;

        for (int i = 0; i < 6; ++i)
            storedMeasurements[(size_t) i] = rawOr (parameters.getRawParameterValue (measureParamId (i)), 0.0f);

        return true;
    }

    if (const auto key = capturedBlock.currentKey; key.isNotEmpty())
        tree.setProperty (deviceKeyProperty, key, nullptr);
    else
        tree.removeProperty (deviceKeyProperty, nullptr);

    storedDevice = d;

    for (int i = 0; i < 6; ++i)
    {
        const auto m = rawOr (parameters.getRawParameterValue (measureParamId (i)), 0.0f);

        if (rewrite)
            tree.removeProperty (measurementLabelProperty (i), nullptr);

        if (const auto label = knobLabel (i, m); label.isNotEmpty())
            tree.setProperty (measurementLabelProperty (i), label, nullptr);
        else if (! rewrite)
            tree.removeProperty (measurementLabelProperty (i), nullptr);

        storedMeasurements[(size_t) i] = m;
    }

    return true;
}

void ModelSync::writeMeasurementLabel (int, int i)
{
    const auto m = rawOr (parameters.getRawParameterValue (measureParamId (i)), 0.0f);

    if (const auto label = knobLabel (i, m); label.isNotEmpty())
        parameters.state.setProperty (measurementLabelProperty (i), label, nullptr);
    else
        parameters.state.removeProperty (measurementLabelProperty (i), nullptr);

    storedMeasurements[(size_t) i] = m;
}

/** Holds the label writes of one refresh out of the undo history: what the
    processor derives as a device settles is no edit of the user's. The scope opens
    only when a label is about to change, and only on the message thread: a host
    thread writing its state writes the tree directly, and the next tick finds it. */
class ModelSync::DerivedWrites
{
public:
    explicit DerivedWrites (SnapshotManager& history) : snapshots (history) {}

    void open()
    {
        if (! scope.has_value() && onMessageThread())
            scope.emplace (snapshots);
    }

private:
    SnapshotManager& snapshots;
    std::optional<SnapshotManager::Derived> scope;
};

void ModelSync::refreshLabels()
{
    DerivedWrites derived (snapshots);
    const auto lock = capturedBlock.holdSetUp();
    const auto ready = restoreCountdown <= 0 && labelsReady;
    const auto d = rawOr (parameters.getRawParameterValue (ids::preampDevice), -1.0f);

    if (ready && ! approxEqual (d, storedDevice))
    {
        derived.open();
        writeDeviceLabels (0, true);
        labelsReady = true;
        return;
    }

    storedDevice = d;

    for (int i = 0; i < 6; ++i)
    {
        const auto m = rawOr (parameters.getRawParameterValue (measureParamId (i)), 0.0f);

        if (ready && ! approxEqual (m, storedMeasurements[(size_t) i]))
        {
            derived.open();
            writeMeasurementLabel (0, i);
        }

        storedMeasurements[(size_t) i] = m;
    }

    labelsReady = true;
}
} // namespace tamsvik
