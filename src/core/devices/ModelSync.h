#pragma once

#include "capture/block/CapturedBlock.h"
#include "core/Product.h"
#include "core/ProductEngine.h"
#include "core/state/SnapshotManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tamsvik
{
/** What the model synchronisation needs of the processor that owns it. */
class ModelOwner
{
public:
    virtual ~ModelOwner() = default;

    /** The product's channels, when it has them; null before they are made. */
    virtual ProductEngine* productEngine() const = 0;
    /** Points the boost stage at the device's own boost switch; -1 when it has none. */
    virtual void selectAmpSlot (int slot) = 0;
    /** Loads the current factory cabinet on demand when the project needs it. */
    virtual void ensureFactoryIr() = 0;
    /** Brings derived values in line with the live state (a device the new list brings back). */
    virtual void syncFromState() = 0;
    /** The captured block's latency may have changed: the bypass wire follows it. */
    virtual void modelLatencyChanged() = 0;
};

/** The capture side of the processor: the device list, the captured block
    and its model pool, the operating point the gain and boost parameters
    ask for, the tone controls and the amp blend carried into the rig
    player, and the labels that give the device and measurement numbers
    their meaning in the state tree, with the restore of a saved device.

    Message thread unless said otherwise; the callers hold the captured
    block's set-up lock where a host thread may prepare at the same time. */
class ModelSync
{
public:
    ModelSync (ModelOwner& owner, const Product& product, juce::AudioProcessorValueTreeState& parameters,
               SnapshotManager& snapshots);
    ~ModelSync();

    core::CapturedBlock& getCapturedBlock() noexcept { return capturedBlock; }
    const core::CapturedBlock& getCapturedBlock() const noexcept { return capturedBlock; }
    juce::ThreadPool& getModelPool() noexcept { return modelPool; }
    int getDefaultDevice() const noexcept { return defaultDevice; }

    /** Builds the device list anew from rows already read: the device in use
        stays selected where the new list puts it, and a missing one that the
        list now has is taken into use. */
    void setupDevices (std::vector<core::CapturedBlock::Pack> rows);
    /** The first row whose display name (its second name when the first is empty) is the name; -1 when none. */
    static int indexOfDeviceName (const std::vector<core::CapturedBlock::Pack>& rows, const juce::String& name);

    /** The capture part of the model sync, under the set-up lock: device,
        switches, operating point, tone controls, the block's pump and the blend. */
    void syncCapture();
    /** Carries the amp blend (the channel's, else ids::ampBlendWet) and its crossover into the rig player; any thread. */
    void syncAmpBlend();
    /** Stops the modelling jobs; the block is not used again. */
    void stopJobs();

    /** The device part of applying a new live state: the saved device key is
        looked for, and the restore starts again. */
    void applyState();
    /** Remembers the applied device and measurements and starts the restore's countdown. */
    void armDeviceRestore();
    /** One poll of the saved device key and measurement labels while the countdown runs. */
    void runDeviceRestore();

    void refreshLabels();
    bool writeDeviceLabels (int slot, bool rewrite);
    void writeMeasurementLabel (int slot, int measurement);
    /** From here on a change of device or measurement rewrites its labels. */
    void startLabels() noexcept { labelsReady = true; }
    int getRestoreCountdown() const noexcept { return restoreCountdown; }

    /** The linear output gain that the preamp gain asks for; any thread. */
    float getOutputGain() const noexcept { return outputGain.load(); }
    /** Which of the device's first two switches is its boost; -1 when none. */
    int getBoostSwitch() const noexcept { return boostSwitch; }
    /** The boost the operating point could not give, in dB. */
    float getBoostOverflowDb() const noexcept { return boostOverflowDb; }

    /** The operating point after the parameter boost moved it two measured
        points up, and how many points the move went past the last one. */
    struct BoostedPoint
    {
        double value = 0.0, overflow = 0.0;
    };
    static BoostedPoint boostTwoPoints (std::vector<double> points, double value);

private:
    class DerivedWrites;

    /** What one pass of the device restore found: the parameter changes to send,
        whether the device is in place, and whether to try again. */
    struct RestoreStep
    {
        std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
        bool settled = true, retry = false;
    };

    void restoreDevice (RestoreStep& step);
    void restoreMeasurements (RestoreStep& step);
    void syncRigControls();
    // The steps of syncRigControls, in its order.
    void takeNewRig (juce::uint64 serial);
    void followToneMode (bool bass);
    void followSmoothing (bool rigLoaded);
    void sendGain (bool rigLoaded, bool parameterBoost);
    void sendToneKnobs();
    /** The controls behind the tone knobs of the selected device, in knob order (the
        channel store's list for that device). */
    std::vector<device::DeviceLibrary::Control> knobControls() const;
    /** The position label of the rig control behind a tone knob at x (0..1). */
    juce::String knobLabel (int knob, float x) const;
    /** The index among the rig's tone controls of the one behind a tone knob; -1 none. */
    int toneOfKnob (int knob) const;
    void setOutputGainDb (float db);
    /** Where a measurement's position label sits on its control (0..1); -1 when it has none there. */
    double labelPosition (int measurement, const juce::String& label) const;

    ModelOwner& owner;
    const Product& product;
    juce::AudioProcessorValueTreeState& parameters;
    SnapshotManager& snapshots;

    // The parameters the capture side reads, looked up once; null where the layout lacks one.
    struct Values
    {
        const std::atomic<float>*device = nullptr, *select1 = nullptr, *select2 = nullptr, *boost = nullptr,
        *eqMode = nullptr, *smooth = nullptr, *gain = nullptr;
    } values;

    juce::ThreadPool modelPool { 1 };
    core::CapturedBlock capturedBlock;
    int defaultDevice = -1;

    // What was last sent to the rig player.
    std::atomic<float> outputGain { 1.0f };
    float lastGain = -1.0f;
    int boostSwitch = -1;
    float boostOverflowDb = 0.0f;
    bool parameterBoostSent = false, deviceToneOff = false;
    int smoothingSent = -1;
    std::array<float, 6> knobsSent { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    juce::uint64 rigSerial = 0;

    // The amp blend last carried into the rig player.
    float blendDry = std::numeric_limits<float>::quiet_NaN(), blendCrossover = std::numeric_limits<float>::quiet_NaN();
    std::optional<float> channelBlend;

    // Device restore and labels.
    int restoreCountdown = 0;
    bool labelsReady = false;
    float storedDevice = -1.0f, seenDevice = -1.0f;
    std::array<float, 6> storedMeasurements {}, seenMeasurements {};

    JUCE_DECLARE_NON_COPYABLE (ModelSync)
};
} // namespace tamsvik
