#pragma once

#include "appkit/UpdateChecker.h"
#include "capture/block/CaptureExport.h"
#include "core/Product.h"
#include "core/state/SnapshotManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tamsvik
{
class AmpProcessor;
class LoadRecords;
class MonitorRecords;
class TunerBlock;

namespace channels
{
class Engine;
}

/** The audio thread's figures for the meters and lamps, read-only: each is
    one atomic word written once per chunk, so a reader needs no lock. */
struct MeterView
{
    /** Peak of the processed input channels, dB, floored at -90. */
    const std::atomic<float>& inputDb;
    /** Peak over all output channels after the flush, dB, floored at -90. */
    const std::atomic<float>& outputDb;
    /** The noise gate's present gain, dB (0 open, down to -90). */
    const std::atomic<float>& gateGainDb;
    /** The limiter's gain reduction, dB: 0 or negative, 0 when it is off. */
    const std::atomic<float>& limiterGainDb;
    /** The audio chunk's smoothed processing time, in percent of its audio time. */
    const std::atomic<float>& loadPercent;
};

/** Everything the editor side (the Console, the product's editor, the
    stand-alone input picker) reads of the processor and sends to it.
    The processor implements it; the editor reaches the processor through
    nothing else, and the widgets below it take values and records, not this. */
class EditorSurface
{
public:
    virtual ~EditorSurface() = default;

    /** The processor as JUCE's processor, for the editor base an editor is built on. */
    virtual juce::AudioProcessor& audioProcessor() noexcept = 0;

    //==============================================================================
    // What the product is.
    virtual const Product& getProduct() const noexcept = 0;
    /** The running version text. */
    virtual juce::String versionText() const = 0;
    /** The editor's title line: product, format and, in a plug-in, the host. */
    virtual juce::String editorCaption() const = 0;
    virtual juce::AudioProcessor::WrapperType getWrapperType() const noexcept = 0;
    /** The format as hosts and users name it: JUCE knows no CLAP, so our own
        CLAP wrapper runs the processor as its "Undefined" type. */
    juce::String formatName() const
    {
        const auto type = getWrapperType();
        return type == juce::AudioProcessor::wrapperType_Undefined
                   ? juce::String ("CLAP")
                   : juce::String (juce::AudioProcessor::getWrapperTypeDescription (type));
    }

    //==============================================================================
    // The parameters and their history (message thread).
    virtual juce::AudioProcessorValueTreeState& getParameterState() noexcept = 0;
    /** The normalised value a parameter is reset to (the reset gesture, a widget's default). */
    virtual float resetValueFor (const juce::RangedAudioParameter& parameter) const = 0;
    /** Undo, redo, change batches, the registers and loading a tree as the current one. */
    virtual SnapshotManager& getSnapshots() noexcept = 0;
    /** Called on the message thread after a register switch, an undo or a redo;
        the Console fills it. */
    virtual std::function<void()>& registerChangeSlot() noexcept = 0;

    //==============================================================================
    // Channels, presets and cabinets (message thread).
    /** The product's channel engine: its channel store and channel callback; null when the product has none. */
    virtual channels::Engine* getChannelEngine() const noexcept = 0;
    /** The live state as a preset keeps it; without the extras, the properties
        that name devices, measurement positions and cabinet files are left out. */
    virtual void presetExtras (juce::ValueTree& tree, bool extras) = 0;
    /** Restores the user cabinet a state tree names, in every "state" tree inside it. */
    virtual void restoreUserCab (juce::ValueTree& tree) = 0;
    /** The names of the device list's rows, in order. */
    virtual juce::StringArray deviceNames() const = 0;

    //==============================================================================
    // Updates.
    virtual quorvane::appkit::UpdateChecker& getUpdateChecker() noexcept = 0;
    /** The newest version the update store recorded; empty when none. */
    virtual juce::String recordedLatestVersion() const = 0;

    //==============================================================================
    // The audio thread's records.
    /** The tuner's needle history, strobe and string analyser. */
    virtual const TunerBlock& getTuner() const noexcept = 0;
    virtual MeterView meters() const noexcept = 0;
    /** The gate's present gain in dB, as the gate lamp reads it. */
    virtual const std::atomic<float>& gateLevel() const noexcept = 0;
    /** The level the gate hears, dB (floored at -90), as the gate learner reads it. */
    virtual const std::atomic<float>& gateInputLevel() const noexcept = 0;
    /** The amp's two monitored taps, for the face's monitor. */
    virtual MonitorRecords& monitorRecords() noexcept = 0;
    /** The per-stage load figures, for the load panel. */
    virtual LoadRecords& loadRecords() noexcept = 0;
    /** The input and output clip latches: true once when the peak went over
        full scale since the last take, which clears them. */
    virtual bool takeInputClip() noexcept = 0;
    virtual bool takeOutputClip() noexcept = 0;
    /** The host tempo of the last block; 0 when the host gives none. */
    virtual double readHostBpm() const noexcept = 0;
    /** The steps of the playing capture set's operating point (the DRIVE knob
        turned in steps), 0 when no set with one is loaded; and the nearest
        measured step to a value in 0..steps. */
    virtual int captureStepCount() const noexcept = 0;
    virtual double roundToCaptureStep (double value) const = 0;
    /** The last MIDI program change and controller values; -1 when empty.
        The MIDI panel takes them by exchange with -1. */
    virtual std::atomic<int>& midiProgramSlot() noexcept = 0;
    virtual std::atomic<int>& midiControllerSlot (int controller) noexcept = 0;

    //==============================================================================
    // The playing capture and the demo clips (message thread).
    /** The playing capture as a .nam file of the user's own: its name, its
        bytes (a .trov container converted) and the gain knob's clock position;
        empty when no capture plays. */
    virtual core::CaptureExport exportCapture() = 0;
    /** The missing-file note the editor lays over itself: the channel or cabinet
        the project names that this computer lacks; empty when nothing is missing. */
    virtual juce::String bannerText() const = 0;
    /** The titles of the product kind's demo clips whose files exist, in order. */
    virtual juce::StringArray demoNames() const = 0;
    virtual bool isDemoPlaying() const = 0;
    /** The chosen clip, an index into demoNames; -1 before the first choice. */
    virtual int demoIndex() const = 0;
    /** Plays the chosen clip in place of the input (the first when none was chosen), or stops it. */
    virtual void setDemoPlaying (bool on) = 0;
    /** Loads clip n of demoNames and plays it; false when its file does not read. */
    virtual bool selectDemo (int index) = 0;

    //==============================================================================
    // The stand-alone input picker.
    /** The processor's total input channel count. */
    virtual int inputChannelCount() const noexcept = 0;
    /** 0 left, 1 right, 2 both: the state's "input" choice. */
    virtual int getInputMode() const = 0;
    virtual void setInputMode (int mode) = 0;
    /** Called on the message thread after a register switch, an undo or a redo;
        the input picker fills it. */
    virtual std::function<void()>& inputChangeSlot() noexcept = 0;
};

/** The surface of a processor, for editor code that holds the processor by
    its own type and includes no more than this header. */
EditorSurface& editorSurfaceOf (AmpProcessor& processor) noexcept;
/** The processor as JUCE's processor, for the editor base an editor is built on. */
juce::AudioProcessor& audioProcessorOf (AmpProcessor& processor) noexcept;
} // namespace tamsvik
