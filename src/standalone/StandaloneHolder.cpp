/*
 * Sits between the sound devices and the audio processor. Construction makes the processor,
 * restores its saved state, gives it to the player and then opens the devices; destruction undoes
 * this from the device end, so no callback meets a deleted processor. While a device runs, each
 * block arrives here first, where its inputs may be silenced and then rerouted before the player
 * runs the processor on them. The mute flag is atomic because the message and audio threads share
 * it, and the picker pointer changes under the device manager's callback lock.
 */
#include "standalone/StandaloneHolder.h"

#include "core/state/StateBytes.h"

namespace tamsvik
{
namespace
{
std::atomic<StandaloneHolder*> currentHolder { nullptr };

int mainBusInputs (const juce::AudioProcessor* processor)
{
    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}
} // namespace

StandaloneHolder::StandaloneHolder (juce::PropertiesFile* settingsToUse, ProcessorFactory makeProcessor,
                                    const juce::String& preferredDefaultDeviceName, DeviceTypes deviceTypes)
    : settings (settingsToUse)
{
    // Registered before the processor is made, so code run by the factory or the state restore can
    // already find the holder.
    currentHolder.store (this);

    for (auto& type : deviceTypes)
        deviceManager.addAudioDeviceType (std::move (type));

    if (makeProcessor != nullptr)
        processor = makeProcessor();

    if (processor != nullptr)
    {
        // With the main buses alone left on, the channel counts asked of the device in openDevices
        // cover the whole layout.
        processor->disableNonMainBuses();
        // Provisional values, so the processor has a rate and block size before a device starts
        // and brings its own.
        processor->setRateAndBufferSizeDetails (44100.0, 512);
    }

    // The state goes in before the player has the processor and before a device runs, so no audio
    // block can overlap the restore.
    reloadPluginState();
    player.setProcessor (processor.get());
    openDevices (preferredDefaultDeviceName);
}

StandaloneHolder::~StandaloneHolder()
{
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    // Removing the callback from a running device calls audioDeviceStopped, which still needs the
    // player and the buffers.
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    // The player keeps a plain pointer, so it must let go before the processor is deleted.
    player.setProcessor (nullptr);
    processor = nullptr;

    auto* self = this;
    // Clears the registration only if it is still this holder's. If a second holder has registered
    // since, the exchange fails and that one stays findable.
    currentHolder.compare_exchange_strong (self, nullptr);
}

StandaloneHolder* StandaloneHolder::getInstance() noexcept
{
    return currentHolder.load();
}

void StandaloneHolder::openDevices (const juce::String& preferredDefaultDeviceName)
{
    std::unique_ptr<juce::XmlElement> savedSetup;

    // Without settings the mute keeps its initial true, and a file without the key gives true as
    // well. It is read before the callback is added, so the first block already obeys it.
    if (settings != nullptr)
    {
        savedSetup = settings->getXmlValue ("audioSetup");
        muteInput.store (settings->getBoolValue ("shouldMuteInput", true));
    }

    // Without a processor this asks for 0 inputs and 2 outputs.
    const auto error = deviceManager.initialise (mainBusInputs (processor.get()),
                                                 processor != nullptr ? processor->getMainBusNumOutputChannels() : 2,
                                                 savedSetup.get(), true, preferredDefaultDeviceName, nullptr);
    // With no device the program still runs; the settings dialog lets the user pick one.
    juce::ignoreUnused (error);

    // If a device is open by now, this calls audioDeviceAboutToStart at once, which sizes the
    // buffers before the first block.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
}

void StandaloneHolder::setInputPicker (InputPicker* picker)
{
    // The audio callback runs under the same lock, so once this returns no block is still using
    // the previous picker and its owner may delete it.
    const juce::ScopedLock lock (deviceManager.getAudioCallbackLock());
    inputPicker = picker;
}

void StandaloneHolder::setMuteInput (bool shouldMute)
{
    muteInput.store (shouldMute);
    saveAudioDeviceState();
}

void StandaloneHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void StandaloneHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // If decoding fails or yields no bytes, the processor keeps the state it has. The limit of
    // 67174400 bytes fits in the int that JUCE takes.
    if (StateBytes::decodeBase64Block (settings->getValue ("filterState"), largestSavedStateBytes, data) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

bool StandaloneHolder::isSoundSetting (const juce::String& key, const juce::String& value)
{
    // Other keys and an empty value pass unchecked; a saved state is held to the same size limit
    // as in reloadPluginState.
    return key != "filterState" || value.isEmpty() || StateBytes::isSoundBase64Block (value, largestSavedStateBytes);
}

void StandaloneHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // JUCE returns null while no setup has been chosen explicitly; the stored one then stays, and
    // the mute is written either way.
    if (auto xml = deviceManager.createStateXml())
        settings->setValue ("audioSetup", xml.get());

    settings->setValue ("shouldMuteInput", muteInput.load());
}

void StandaloneHolder::showAudioSettingsDialog (juce::Component* parent)
{
    const int maxInputs = 64;
    // Offers up to 64 inputs, which may be more than the processor takes, because a picker can
    // choose among them; outputs stop at 2.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, maxInputs, 0, 2,
                                                                          true, false, true, false);
    selector->setSize (500, 450);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio/MIDI Settings";
    options.componentToCentreAround = parent;
    options.dialogBackgroundColour
        = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void StandaloneHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const int blockSize = device->getCurrentBufferSizeSamples();

    // Both buffers are allocated here so that the audio callback needn't. This one has a channel
    // per active device input and stays zero, as it is only read from.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), blockSize);
    emptyBuffer.clear();
    pickedBuffer.setSize (mainBusInputs (processor.get()), blockSize);
    pickedBuffer.clear();

    // Comes after the sizing, so the picker can already ask for the picked channel count.
    if (inputPicker != nullptr)
        inputPicker->prepare (device);

    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandaloneHolder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                         float* const* outputs, int numOutputs, int numSamples,
                                                         const juce::AudioIODeviceCallbackContext& context)
{
    // Muting comes before picking, so a picker also receives silence.
    if (muteInput.load (std::memory_order_relaxed))
    {
        inputs = emptyBuffer.getArrayOfReadPointers();
        numInputs = juce::jmin (numInputs, emptyBuffer.getNumChannels());

        // The silence covers just the prepared length: with 512 samples prepared, a block of 1024
        // gets no input channels at all.
        if (emptyBuffer.getNumSamples() < numSamples)
            numInputs = 0;
    }

    // A block longer than the prepared one bypasses the picker rather than overrun its buffer.
    if (inputPicker != nullptr && pickedBuffer.getNumSamples() >= numSamples)
    {
        inputPicker->route (inputs, numInputs, pickedBuffer.getArrayOfWritePointers(), pickedBuffer.getNumChannels(),
                            numSamples);
        // From here on the player sees the processor's channel count instead of the device's.
        inputs = pickedBuffer.getArrayOfReadPointers();
        numInputs = pickedBuffer.getNumChannels();
    }

    player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
}

void StandaloneHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
    pickedBuffer.setSize (0, 0);
}
} // namespace tamsvik
