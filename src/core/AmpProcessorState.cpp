// Saving and restoring the processor's state: the bytes, the cache and the
// load protocol live in PluginState; here are the processor's own parts.
#include "core/AmpProcessor.h"

#include "core/state/StateIds.h"

namespace tamsvik
{
void AmpProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    savedState.getStateInformation (destData);
}

void AmpProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    savedState.setStateInformation (data, sizeInBytes);
}

juce::ValueTree AmpProcessor::copyStateWithoutFiles (bool strip)
{
    prepareStateWrite();
    auto copy = parameters.copyState();

    if (strip)
    {
        copy.removeProperty ("preamp_device_dev", nullptr);

        for (int n = 1; n <= 6; ++n)
            copy.removeProperty ("preamp_meas" + juce::String (n) + "_pos", nullptr);

        for (const auto& id : { stateIds::cabIrUser, stateIds::cabIrName, stateIds::cabIrFrom })
            copy.removeProperty (id, nullptr);
    }

    return copy;
}

void AmpProcessor::replaceLiveState (const juce::ValueTree& tree)
{
    parameters.replaceState (tree);
}

void AmpProcessor::syncFromState()
{
    // The capture device, the cabinet and the channel engine follow the new
    // live state here as they are added to the processor.
}

void AmpProcessor::prepareStateWrite()
{
    // Model synchronisation and the device labels write into the tree here.
}

void AmpProcessor::migrateLoadedTree (juce::ValueTree&)
{
    // The migrations of older trees and the product's restore hook run here.
}

void AmpProcessor::pollDeviceRestore()
{
    // The saved device key and measurement labels are polled here.
}
} // namespace tamsvik
