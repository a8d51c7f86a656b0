#pragma once

#include "capture/device/DeviceLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tamsvik
{
/** Parameter defaults that depend on the product; filled before the layout
    is built. */
struct LayoutDefaults
{
    const char* deviceId = nullptr; // key of the device to select by default
    const char* reverbType = "Plate";
    float reverbMix = 30.0f;
    float delayMix = 0.0f;
    int stereoMode = 0;
    bool delayOn = true;
    bool reverbOn = true;
    float comp = 0.5f;
    bool bassLpfOn = false;
    bool compOn = true;
    bool filterPresent = true;
    bool reverbPresent = false;
    bool compPresent = false;
    bool octavePresent = false;
    float band1Hz = 400.0f;
    float ampBlend = 1.0f;
    float boostDb = 3.0f;
    bool isBass = false;
};

/** Defaults of the amp group, taken from the device library. */
struct DeviceDefaults
{
    int device = 0;
    std::array<float, 6> knobs { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    std::array<int, 2> switches { 0, 0 };
};

/** The device whose defaults the amp group takes when nothing else is asked for. */
inline constexpr const char* namedDefaultDevice = "Soldano X88-IR Crunch";

/** The 76 parameters common to every product, in their fixed order. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout (const juce::String& productName,
                                                                          const LayoutDefaults& defaults,
                                                                          const juce::File& factoryRoot = {});

/** Scans the product's device library and takes the amp group's defaults
    from it. An empty factory root means the system's. */
DeviceDefaults findDefaultDevice (const juce::String& productName, const char* namedDevice,
                                  const char* preferredDevice, bool bass, const juce::File& factoryRoot = {});

/** The same over a device list already at hand. */
DeviceDefaults findDefaultDevice (const std::vector<device::DeviceLibrary::Pack>& devices,
                                  const char* namedDevice, const char* preferredDevice, bool bass);

/** The knob and switch defaults of one device; leaves `device` at 0. */
DeviceDefaults readControlDefaults (const device::DeviceLibrary::Pack& device);

/** The boost level's range in dB, in whole steps. */
juce::NormalisableRange<float> boostLevelRange();

/** The skew that puts `centre` at the middle of a control's travel. */
float skewForCentre (float start, float end, float centre) noexcept;
} // namespace tamsvik
