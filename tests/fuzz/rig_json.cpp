// A rig package's rig.json and the device library's view of its stages.
#include "capture/device/DeviceLibrary.h"
#include "capture/rig/RigPackage.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bool isRig = false;
    const auto rig = quorvane::rigplayer::readRigJson (std::string (reinterpret_cast<const char*> (data), size), &isRig);

    if (isRig)
        tamsvik::device::stagesOf (rig);

    return 0;
}
