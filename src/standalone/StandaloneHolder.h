#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

namespace tamsvik
{
/** Runs the processor on the program's own audio and MIDI devices: owns the
    device manager, the processor and the player between them, and keeps the
    device setup and the plug-in state in the program's settings file.

    One holder lives per process; `getInstance` finds it (null when none).
    An input picker may hook into the device callback and choose which device
    inputs reach the processor. */
class StandaloneHolder : private juce::AudioIODeviceCallback
{
public:
    /** Chooses and mixes device inputs into the processor's input buffer. */
    class InputPicker
    {
    public:
        virtual ~InputPicker() = default;
        /** The device is about to start (audio-callback lock held). */
        virtual void prepare (juce::AudioIODevice* device) = 0;
        /** Audio thread: fills the outputs from the device inputs; never allocates. */
        virtual void route (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                            int numSamples) noexcept = 0;
    };

    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;
    using DeviceTypes = std::vector<std::unique_ptr<juce::AudioIODeviceType>>;

    /** settings: not owned, may be null. deviceTypes: the device types to offer,
        empty for the system's own (ALSA, JACK). */
    StandaloneHolder (juce::PropertiesFile* settings, ProcessorFactory makeProcessor,
                      const juce::String& preferredDefaultDeviceName = {}, DeviceTypes deviceTypes = {});
    ~StandaloneHolder() override;

    static StandaloneHolder* getInstance() noexcept;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::PropertiesFile* getSettings() const noexcept { return settings; }

    /** Installs or removes (null) the picker under the audio-callback lock;
        the picker stays owned by its creator. */
    void setInputPicker (InputPicker* picker);
    InputPicker* getInputPicker() const noexcept { return inputPicker; }

    /** Channel count of the buffer that picked inputs are routed into. */
    int getPickedChannelCount() const noexcept { return pickedBuffer.getNumChannels(); }

    bool getMuteInput() const noexcept { return muteInput.load(); }
    void setMuteInput (bool shouldMute);

    /** "filterState": the processor's state bytes, base64. A value whose
        stated size is implausible or does not match its text is not read. */
    void savePluginState();
    void reloadPluginState();

    /** The largest saved state read back: the largest state the processor
        accepts, with room for its header. */
    static constexpr size_t largestSavedStateBytes = size_t (64) * 1024 * 1024 + 65536;

    /** Whether a value of the settings file can be read as it stands: the
        saved state must be sound base64 (see reloadPluginState). */
    static bool isSoundSetting (const juce::String& key, const juce::String& value);
    /** "audioSetup" and "shouldMuteInput". */
    void saveAudioDeviceState();

    /** Opens the device settings dialog (asynchronous). */
    void showAudioSettingsDialog (juce::Component* parent);

private:
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

    void openDevices (const juce::String& preferredDefaultDeviceName);

    juce::PropertiesFile* settings;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<juce::AudioProcessor> processor;
    InputPicker* inputPicker = nullptr;
    std::atomic<bool> muteInput { true };
    juce::AudioBuffer<float> emptyBuffer, pickedBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneHolder)
};
} // namespace tamsvik
