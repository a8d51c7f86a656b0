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

        forgetCabinetChoice (copy);
    }

    return copy;
}

void AmpProcessor::replaceLiveState (const juce::ValueTree& tree)
{
    parameters.replaceState (tree);
}

} // namespace tamsvik
