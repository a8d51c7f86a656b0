/*
 * Lets tests run audio code without sound hardware or an audio thread. The device type hands out a
 * device by name, a device manager opens and starts it, and each block runs on the calling thread
 * when the test asks for one. Sample rate, buffer size and channel values are fixed, so a test can
 * work out the expected result beforehand. A block reaches the callback only between start and
 * stop.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>

namespace tamsvik::test
{
/** A device with a given number of inputs and two outputs and no thread:
    the test plays blocks through it with `playBlock`. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // The input buffer keeps at least one channel even for a device without inputs. The 4096
    // samples here are the upper limit for `playBlock`.
    FakeAudioDevice (const juce::String& deviceName, int inputs)
        : juce::AudioIODevice (deviceName, "Fake"), numInputs (inputs), input (juce::jmax (inputs, 1), 4096), output (2, 4096) {}
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < numInputs; ++i)
            names.add ("In " + juce::String (i + 1));
        return names;
    }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    // Ignores the requested rate and buffer size, which stay at 48000 and 256. The empty string it
    // returns means success.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        // Drops the requested inputs the device lacks. With 2 inputs and bits 0 to 63 requested,
        // the 62 bits from bit 2 up are cleared. An empty request has highest bit -1, and the
        // clamp to 0 then clears nothing.
        activeInputs.setRange (numInputs, juce::jmax (0, activeInputs.getHighestBit() + 1 - numInputs), false);
        activeOutputs = outputs;
        activeOutputs.setRange (2, juce::jmax (0, activeOutputs.getHighestBit() - 1), false);
        opened = true;
        return {};
    }
    void close() override { stop(); opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        // A second start while one callback runs is ignored. The callback is told to prepare
        // before it is stored, so `isPlaying` is still false during that call.
        if (cb != nullptr && callback == nullptr)
        {
            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }
    }
    void stop() override
    {
        // The pointer is emptied before the call, so a repeated stop, such as the one from the
        // destructor, notifies nobody twice.
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Plays one block of at most 4096 samples, without allocating; active
        input k carries the value (k + 1) / 100. */
    const juce::AudioBuffer<float>& playBlock (int numSamples)
    {
        // Channels are packed: with device inputs 0 and 2 active, buffer channels 0 and 1 carry
        // 0.01 and 0.02.
        const int ins = activeInputs.countNumberOfSetBits();

        for (int k = 0; k < ins; ++k)
            juce::FloatVectorOperations::fill (input.getWritePointer (k), (float) (k + 1) * 0.01f, numSamples);

        output.clear();

        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), ins, output.getArrayOfWritePointers(),
                                                        activeOutputs.countNumberOfSetBits(), numSamples, {});
        // The caller gets the device's own buffer, which the next block overwrites. Without a
        // callback it is silent.
        return output;
    }

private:
    int numInputs;
    juce::AudioBuffer<float> input, output;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** Offers fake devices by name, each with its number of inputs. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (std::vector<std::pair<juce::String, int>> devicesToOffer)
        : juce::AudioIODeviceType ("Fake"), devices (std::move (devicesToOffer)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;
        for (auto& d : devices)
            names.add (d.first);
        return names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Finds the device by name; null or a name not on offer gives -1.
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The output name wins when both are given. The caller owns the new device, and an unknown
        // name gives null.
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        for (auto& d : devices)
            if (d.first == name)
                return new FakeAudioDevice (name, d.second);
        return nullptr;
    }

private:
    std::vector<std::pair<juce::String, int>> devices;
};
} // namespace tamsvik::test
