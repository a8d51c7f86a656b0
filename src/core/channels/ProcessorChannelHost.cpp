#include "core/channels/ProcessorChannelHost.h"

#include "core/AmpProcessor.h"

// The processor's model synchronisation, device mapping, cabinet renders and
// embedded impulse-response store are still to come; until they do, the
// calls that need them change nothing here and the store's own work
// (parameters, channel node, files) goes on regardless.

namespace tamsvik::channels
{

ProcessorChannelHost::ProcessorChannelHost (AmpProcessor& owner)
    : processor (owner), folders (owner.getProduct().name)
{
}

juce::AudioProcessorValueTreeState& ProcessorChannelHost::parameterState()
{
    return processor.getParameterState();
}

bool ProcessorChannelHost::isBassProduct() const
{
    return processor.getProduct().isBass();
}

float ProcessorChannelHost::resetValueOf (const juce::RangedAudioParameter& parameter) const
{
    return parameter.convertFrom0to1 (processor.resetValueFor (parameter));
}

void ProcessorChannelHost::beginChangeBatch()
{
    batches.push_back (std::make_unique<SnapshotManager::Batch> (processor.getSnapshots()));
}

void ProcessorChannelHost::endChangeBatch()
{
    if (! batches.empty())
        batches.pop_back();
}

const std::vector<device::DeviceLibrary::Pack>& ProcessorChannelHost::deviceRows() const
{
    return processor.getCapturedBlock().devices;
}

bool ProcessorChannelHost::playsDirectCapture() const
{
    return false;
}

void ProcessorChannelHost::selectDeviceByKey (const juce::String& key, int index)
{
    auto& block = processor.getCapturedBlock();

    if (key.isNotEmpty())
    {
        if (key != missingDeviceKey || index != block.selected)
        {
            missingDeviceKey = key;
            block.select (index);
        }
    }
    else if (missingDeviceKey.isNotEmpty())
    {
        missingDeviceKey.clear();
        block.selected = -1;
    }
}

void ProcessorChannelHost::syncModelsAndMapDevice() {}
void ProcessorChannelHost::refreshDevice (bool) {}

void ProcessorChannelHost::forgetMissingDevice()
{
    missingDeviceKey.clear();
}

std::vector<CatalogCabinet> ProcessorChannelHost::factoryCabinets (int) const
{
    return {};
}

bool ProcessorChannelHost::isCabinetDescription (const juce::String&) const
{
    return false;
}

juce::String ProcessorChannelHost::defaultCabinetDescription (const juce::String&, bool, const juce::String&) const
{
    return {};
}

void ProcessorChannelHost::requestCabSynth (const juce::String&) {}

bool ProcessorChannelHost::isMissingImpulseResponse (const juce::String&) const
{
    return false;
}

juce::String ProcessorChannelHost::impulseResponseKeyOf (const juce::MemoryBlock& bytes) const
{
    return EmbeddedIrStore::keyOf (bytes);
}

juce::String ProcessorChannelHost::addEmbeddedImpulseResponse (const juce::MemoryBlock& bytes)
{
    return processor.getEmbeddedIrs().add (bytes);
}

bool ProcessorChannelHost::isImpulseResponse (const juce::MemoryBlock&) const
{
    return false;
}

bool ProcessorChannelHost::importUserCabinet (const juce::File&)
{
    return false;
}

void ProcessorChannelHost::nonParameterStateChanged()
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

juce::String ProcessorChannelHost::productName() const
{
    return processor.getProduct().name;
}

juce::String ProcessorChannelHost::inputZeroProperty() const
{
    const auto* property = processor.getProduct().inputZeroProperty;
    return property != nullptr ? juce::String (property) : juce::String();
}

juce::ValueTree ProcessorChannelHost::presetState()
{
    auto tree = processor.getParameterState().copyState();
    tree.setProperty ("product", juce::String (processor.getProduct().name), nullptr);
    tree.setProperty ("chain", isBassProduct() ? "bass" : "guitar", nullptr);
    return tree;
}

void ProcessorChannelHost::prepareLoadedState (juce::ValueTree&) {}

void ProcessorChannelHost::loadAsCurrent (const juce::ValueTree& tree, const juce::String& label)
{
    auto& snapshots = processor.getSnapshots();
    snapshots.loadAsCurrent (snapshots.getActiveSlot(), tree, label);
}

} // namespace tamsvik::channels
