#pragma once

#include "capture/device/DeviceLibrary.h"

namespace tamsvik::device
{

/** The user's "Devices" folder of a product, created when missing. */
juce::File deviceFolder (const juce::String& buildName);

/** The product's device library: its factory folder with the product's set list and the
    user's devices folder. An empty factory root means the system's. */
DeviceLibrary scanDevices (const juce::String& buildName, int mode, const juce::File& factoryRoot = {});

} // namespace tamsvik::device
