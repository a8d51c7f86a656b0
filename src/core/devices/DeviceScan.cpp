/*
 * Builds a product's device library from its factory folder and the user's own. A scan can write
 * to the disk, as it creates the user's folder when that is missing.
 */
#include "core/devices/DeviceScan.h"

#include "core/folders/ProductFolders.h"
#include "core/prefs/Preferences.h"

namespace tamsvik::device
{

juce::File deviceFolder (const juce::String& buildName)
{
    const auto folder = userProductFolder (buildName).getChildFile ("Devices");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

DeviceLibrary scanDevices (const juce::String& buildName, int mode, const juce::File& factoryRoot)
{
    const auto factory = ProductFolders (buildName, factoryRoot).factoryFolder();
    return DeviceLibrary (mode, factory, deviceFolder (buildName), readPresetSets (factory, buildName));
}

} // namespace tamsvik::device
