// Saving and restoring the processor's state: the bytes, the cache and the
// load protocol live in PluginState; here are the processor's own parts.
#include "core/AmpProcessor.h"

#include "core/ParameterIds.h"
#include "core/state/StateIds.h"
#include "core/state/StateTrees.h"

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

void AmpProcessor::migrateInputZero (juce::ValueTree& tree) const
{
    if (product->inputZeroProperty == nullptr)
        return;

    const juce::Identifier zeroId (product->inputZeroProperty);

    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        if (! state.hasProperty (zeroId))
            return;

        const auto zero = (double) (int) state.getProperty (zeroId);

        auto shift = [&] (const char* id, double low, double high)
        {
            if (auto child = parameterChild (state, id); child.isValid() && child.hasProperty ("value"))
                child.setProperty ("value", juce::jlimit (low, high, (double) child["value"] - zero), nullptr);
        };

        shift (ids::inTrim, -24.0, 24.0);
        shift (ids::gateThreshold, -80.0, -10.0);
        state.removeProperty (zeroId, nullptr);
    });
}

void AmpProcessor::migrateLoadedTree (juce::ValueTree& tree)
{
    migrateInputZero (tree);
    cabinets.migrateLoadedTree (tree);
}

void AmpProcessor::prepareStateWrite()
{
    syncModels();
    models.refreshLabels();
}

void AmpProcessor::pollDeviceRestore()
{
    models.runDeviceRestore();
}

void AmpProcessor::replaceLiveState (const juce::ValueTree& tree)
{
    parameters.replaceState (tree);
}

//==============================================================================
// What user presets need of the saved state.
juce::ValueTree AmpProcessor::presetStateTree()
{
    prepareStateWrite();
    auto tree = parameters.copyState();

    if (auto irs = embeddedIrs.writeTree (PluginState::namedIrKeys (tree)); irs.isValid())
        tree.appendChild (irs, nullptr);

    savedState.tagWithProduct (tree);
    return tree;
}

void AmpProcessor::prepareLoadedPreset (juce::ValueTree& tree)
{
    savedState.restoreEmbeddedIrs (tree);
    migrateLoadedTree (tree);
}
} // namespace tamsvik
