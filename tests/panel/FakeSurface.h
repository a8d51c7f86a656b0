/*
 * Stands in for the running amplifier wherever code needs an editor surface, with no audio, engine
 * or demos behind it. Parameters and snapshots are real objects on a processor that does nothing:
 * the snapshot manager copies and replaces the parameter tree through two callbacks. Meter levels,
 * clip flags, version and banner are public members that a test sets and the surface's getters
 * then report. The remaining queries answer with fixed idle values, and most commands do nothing.
 */
#pragma once

#include "core/AmpProcessor.h"
#include "core/TestProduct.h"
#include "support/MinimalProcessor.h"

#include <array>

namespace tamsvik::test
{

/** Taps that were never fed. */
class SilentTaps final : public MonitorRecords
{
public:
    // A rate of zero goes with the empty blocks and scope below: there is no signal to analyse.
    double monitorRate() const noexcept override { return 0.0; }
    AnalysisBlock analysisBlock (int) const noexcept override { return {}; }
    void takeAnalysisBlock (int) noexcept override {}
    // Returning false tells the caller that nothing was copied; neither buffer is written.
    bool copyTap (float*, float*) noexcept override { return false; }
    ScopeColumns scope() const noexcept override { return {}; }
};

/** Load figures of an audio thread that never ran. */
class IdleLoads final : public LoadRecords
{
public:
    float meanLoad (int) const noexcept override { return 0.0f; }
    float worstLoad (int) const noexcept override { return 0.0f; }
    int overrunCount() const noexcept override { return 0; }
    float historyAt (int) const noexcept override { return 0.0f; }
    int historyIndex() const noexcept override { return 0; }
    void resetLoad() noexcept override {}
    double loadRate() const noexcept override { return 0.0; }
    int loadBlockSize() const noexcept override { return 0; }
    dsp::ProductStages productStages() const noexcept override { return {}; }
    juce::String productName() const override { return "Fake"; }
    juce::String stereoModeName() const override { return "Stereo"; }
    // Whatever switch is asked for, the answer is -1, without looking at the name.
    float switchValue (const char*) const noexcept override { return -1.0f; }
};

/** An editor surface with no processor behind it: the product's parameter
    layout on a processor that does nothing, a history of its own, silent
    records, and switches a test sets. */
class FakeSurface : public EditorSurface, private TunerOwner
{
public:
    // The surface keeps a reference to the product, so the product must outlive it. The callbacks
    // given to the snapshot manager capture this object and reach the parameters through it.
    explicit FakeSurface (const Product& productToUse = sorrelwickProduct())
        : product (productToUse),
          parameters (processor, nullptr, "state", AmpProcessor::createLayout (productToUse, 2)),
          snapshots ([this] { return parameters.copyState(); }, [this] (const juce::ValueTree& t) { parameters.replaceState (t); }),
          updates (quorvane::appkit::UpdateChecker::Config {}),
          tuner (*this, productToUse, ring, nullptr)
    {
        // The array's braces leave zeros in the atomics, and zero is a usable controller number's
        // value, so -1 is stored in every slot, the value the program slot starts with too.
        for (auto& slot : midiControllers)
            slot.store (-1);
    }

    juce::AudioProcessor& audioProcessor() noexcept override { return processor; }
    const Product& getProduct() const noexcept override { return product; }
    juce::String versionText() const override { return version; }
    juce::String editorCaption() const override { return "Fake  Surface"; }
    // Reported as a VST3 plug-in, so code that asks for the wrapper type takes its plug-in branch
    // and not the stand-alone one.
    juce::AudioProcessor::WrapperType getWrapperType() const noexcept override { return juce::AudioProcessor::wrapperType_VST3; }

    juce::AudioProcessorValueTreeState& getParameterState() noexcept override { return parameters; }
    // JUCE gives a parameter's default in its normalised 0 to 1 form, not in the parameter's own
    // units.
    float resetValueFor (const juce::RangedAudioParameter& p) const override { return p.getDefaultValue(); }
    SnapshotManager& getSnapshots() noexcept override { return snapshots; }
    // The slot is handed out by reference, so the caller installs its callback by assigning to it.
    std::function<void()>& registerChangeSlot() noexcept override { return registerChange; }

    // There is no channel engine here; callers must check for null before using it.
    channels::Engine* getChannelEngine() const noexcept override { return nullptr; }
    void presetExtras (juce::ValueTree&, bool) override {}
    void restoreUserCab (juce::ValueTree&) override {}
    juce::StringArray deviceNames() const override { return {}; }

    quorvane::appkit::UpdateChecker& getUpdateChecker() noexcept override { return updates; }
    juce::String recordedLatestVersion() const override { return {}; }

    const TunerBlock& getTuner() const noexcept override { return tuner; }
    MeterView meters() const noexcept override { return { inputDb, outputDb, gateGainDb, limiterGainDb, loadPercent }; }
    const std::atomic<float>& gateLevel() const noexcept override { return gateGainDb; }
    const std::atomic<float>& gateInputLevel() const noexcept override { return gateInput; }
    MonitorRecords& monitorRecords() noexcept override { return monitor; }
    LoadRecords& loadRecords() noexcept override { return loads; }
    // Reading and clearing happen in one atomic step, so a clip set once is reported once: the
    // first call returns true and the next false.
    bool takeInputClip() noexcept override { return inputClip.exchange (false); }
    bool takeOutputClip() noexcept override { return outputClip.exchange (false); }
    double readHostBpm() const noexcept override { return 0.0; }
    int captureStepCount() const noexcept override { return 0; }
    // With a step count of zero there is nothing to round to, so the value comes back unchanged.
    double roundToCaptureStep (double value) const override { return value; }
    std::atomic<int>& midiProgramSlot() noexcept override { return midiProgram; }
    std::atomic<int>& midiControllerSlot (int controller) noexcept override
    {
        // Out-of-range controllers are held to the array's ends: -1 gives slot 0 and 200 gives
        // slot 127.
        return midiControllers[(size_t) juce::jlimit (0, 127, controller)];
    }

    core::CaptureExport exportCapture() override { return {}; }
    juce::String bannerText() const override { return banner; }
    juce::StringArray demoNames() const override { return {}; }
    bool isDemoPlaying() const override { return false; }
    int demoIndex() const override { return -1; }
    void setDemoPlaying (bool) override {}
    bool selectDemo (int) override { return false; }

    int inputChannelCount() const noexcept override { return 2; }
    int getInputMode() const override { return 2; }
    void setInputMode (int) override {}
    std::function<void()>& inputChangeSlot() noexcept override { return inputChange; }

    juce::String version { "9.8.7" }, banner;
    std::atomic<float> inputDb { -90.0f }, outputDb { -90.0f }, gateGainDb { 0.0f }, limiterGainDb { 0.0f },
        loadPercent { 0.0f }, gateInput { -90.0f };
    std::atomic<bool> inputClip { false }, outputClip { false };

private:
    // The tuner's owner reports no sample rate and no visible editor.
    double tunerSampleRate() const override { return 0.0; }
    bool isEditorShowing() const override { return false; }

    // Members are constructed in this order whatever the initialiser list says: the parameters
    // need the processor, and the tuner is given the ring, so both must stay declared ahead of
    // their users.
    const Product& product;
    MinimalProcessor processor;
    juce::AudioProcessorValueTreeState parameters;
    SnapshotManager snapshots;
    std::function<void()> registerChange, inputChange;
    quorvane::appkit::UpdateChecker updates;
    TunerRing ring { 0 };
    TunerBlock tuner;
    SilentTaps monitor;
    IdleLoads loads;
    std::atomic<int> midiProgram { -1 };
    std::array<std::atomic<int>, 128> midiControllers {};
};

} // namespace tamsvik::test
