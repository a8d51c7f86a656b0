// Saving and restoring the processor's state: the bytes, the cache and the
// load protocol live in PluginState; here are the processor's own parts.
#include "core/AmpProcessor.h"

#include "core/ParameterIds.h"
#include "core/state/BypassTrailer.h"
#include "core/state/StateIds.h"
#include "core/state/StateTrees.h"

namespace tamsvik
{
namespace
{
/** JUCE 7's VST3 wrapper keeps the bypass in its own private data only for a
    processor without a bypass parameter; this one has its own, so the bypass
    travels in a trailer of ours there. Elsewhere the bytes are the product's own. */
bool carriesBypassTrailer (juce::AudioProcessor::WrapperType wrapper) noexcept
{
    return wrapper == juce::AudioProcessor::wrapperType_VST3;
}
} // namespace

void AmpProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    savedState.getStateInformation (destData);

    if (carriesBypassTrailer (wrapperType) && destData.getSize() > 0)
        BypassTrailer::append (destData, bypass->get());
}

void AmpProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto bypassed = carriesBypassTrailer (wrapperType) && sizeInBytes > 0
                              ? BypassTrailer::read (data, (size_t) sizeInBytes)
                              : std::nullopt;
    const auto stateSize = bypassed.has_value() ? sizeInBytes - (int) BypassTrailer::size : sizeInBytes;

    if (savedState.setStateInformation (data, stateSize) && bypassed.has_value())
        if (bypass->get() != *bypassed)
            *bypass = *bypassed;
}

void AmpProcessor::takeParameterValues (const juce::ValueTree& live)
{
    // As the tree's own replacement does later: a parameter the tree lacks keeps its value.
    for (const auto& child : live)
    {
        auto* parameter = parameters.getParameter (child.getProperty ("id").toString());

        if (parameter == nullptr || ! child.hasProperty ("value"))
            continue;

        const auto value = parameter->convertTo0to1 ((float) child.getProperty ("value"));

        if (std::isfinite (value) && parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);
    }
}

juce::ValueTree AmpProcessor::copyStateWithoutFiles (bool strip)
{
    prepareStateWrite();
    auto copy = parameters.copyState();

    if (strip)
    {
        copy.removeProperty (juce::String (ids::preampDevice) + "_dev", nullptr);

        for (const auto* measure : ids::preampMeasures)
            copy.removeProperty (juce::String (measure) + "_pos", nullptr);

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

        // Each value stays inside its own parameter's range.
        auto shift = [&] (const char* id)
        {
            const auto* parameter = parameters.getParameter (id);

            if (auto child = parameterChild (state, id); parameter != nullptr && child.isValid() && child.hasProperty ("value"))
            {
                const auto& range = parameter->getNormalisableRange();
                child.setProperty ("value", juce::jlimit ((double) range.start, (double) range.end, (double) child["value"] - zero), nullptr);
            }
        };

        shift (ids::inTrim);
        shift (ids::gateThreshold);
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
