#pragma once

#include "capture/device/DeviceLibrary.h"

#include <vector>

namespace tamsvik::core
{
/** The processor's capture selection: the device rows and the selected one.
    Stand-in: selecting a row only records it; nothing is loaded yet. */
class CapturedBlock
{
public:
    std::vector<device::DeviceLibrary::Pack> devices;
    int selected = -1;

    void select (int index) { selected = juce::isPositiveAndBelow (index, (int) devices.size()) ? index : -1; }
};
} // namespace tamsvik::core
