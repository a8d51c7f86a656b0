/*
 * Carries out what the channel store and the presets ask by passing it to the amp processor and
 * its parts: the captured block for devices, the snapshots for change batches and loading, the
 * cabinet code for impulse responses. Cabinets cross this border as description text, written on
 * the way out and parsed on the way in, so callers need no cabir types. Two things are kept
 * between calls: the open batches, and the flag by which forgetMissingDevice makes the next
 * refreshDevice write the device labels.
 */
#include "core/channels/ProcessorChannelHost.h"

#include "core/AmpProcessor.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabDescription.h"
#include "cabinet/ir/IrReader.h"

namespace tamsvik::channels
{

ProcessorChannelHost::ProcessorChannelHost (AmpProcessor& owner)
    : processor (owner), folders (owner.getProduct().name, owner.getProduct().factoryRoot)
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
    // The processor gives the reset value in the 0..1 range; the caller gets it in the parameter's
    // real units.
    return parameter.convertFrom0to1 (processor.resetValueFor (parameter));
}

void ProcessorChannelHost::beginChangeBatch()
{
    batches.push_back (std::make_unique<SnapshotManager::Batch> (processor.getSnapshots()));
}

void ProcessorChannelHost::endChangeBatch()
{
    // Closes the newest batch, so begin and end pairs may nest. The check keeps an end without a
    // begin harmless, as pop_back on an empty vector is undefined.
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
    processor.getCapturedBlock().selectByKey (key, index);
}

void ProcessorChannelHost::syncModelsAndMapDevice()
{
    processor.syncModels();
}

void ProcessorChannelHost::refreshDevice (bool forced)
{
    // The sync comes before the labels: ModelSync writes none while the selected row differs from
    // the device parameter, and its syncCapture is what brings the two together.
    processor.syncModels();

    // A channel that gave up a missing device names its own in the project at once,
    // even on the same row, so that the restore poll does not take the missing one back.
    if (forced || missingDeviceForgotten)
        processor.writeDeviceLabels (0, true);

    // Cleared on both paths, so one forgotten device forces one write of the labels.
    missingDeviceForgotten = false;
}

void ProcessorChannelHost::forgetMissingDevice()
{
    // The row is selected again, so that the channel's device plays even on the same row.
    auto& block = processor.getCapturedBlock();
    // Read before the selection below, which gives up the missing key.
    missingDeviceForgotten = block.missingKey.isNotEmpty();
    block.selectByKey ({}, -1);
}

std::vector<CatalogCabinet> ProcessorChannelHost::factoryCabinets (const CatalogKey& key) const
{
    std::vector<CatalogCabinet> catalog;

    // Of the key only the kind counts here; the catalog keeps the order of the factory list.
    for (const auto& entry : face::factoryCabinets (key.kind))
        catalog.push_back ({ juce::String (entry.label), juce::String (CabDescription::write (entry.cabinet)) });

    return catalog;
}

bool ProcessorChannelHost::isCabinetDescription (const juce::String& text) const
{
    return text.isNotEmpty() && CabDescription::parse (text.toStdString()).has_value();
}

juce::String ProcessorChannelHost::defaultCabinetDescription (const juce::String& box, bool flag, const juce::String& mic) const
{
    // No cabinet entry of this product lacks a preset; the flag stands for a box against a wall.
    cabir::State state;
    state.box = box.toStdString();
    state.wall = flag;

    // An empty name leaves the microphone that a new State starts with.
    if (mic.isNotEmpty())
        state.mic_a.model = mic.toStdString();

    return CabDescription::write (state);
}

void ProcessorChannelHost::requestCabSynth (const juce::String& description)
{
    // Text that does not parse makes no request; isCabinetDescription applies the same parse and
    // can tell beforehand.
    if (const auto state = CabDescription::parse (description.toStdString()))
        processor.requestCabSynth (*state);
}

bool ProcessorChannelHost::isMissingImpulseResponse (const juce::String& key) const
{
    const auto source = processor.cabSource();
    // Only the key stored in the state can be reported missing: with "a" stored and its source
    // missing, asking for "b" gives false.
    return source.missing.isNotEmpty() && processor.getParameterState().state.getProperty ("cab_ir_user").toString() == key;
}

juce::String ProcessorChannelHost::impulseResponseKeyOf (const juce::MemoryBlock& bytes) const
{
    // The key comes from the bytes alone, without touching the processor's own store.
    return EmbeddedIrStore::keyOf (bytes);
}

juce::String ProcessorChannelHost::addEmbeddedImpulseResponse (const juce::MemoryBlock& bytes)
{
    return processor.getEmbeddedIrs().add (bytes);
}

bool ProcessorChannelHost::isImpulseResponse (const juce::MemoryBlock& bytes) const
{
    // The decode itself is the test and its result is dropped, so a call costs as much as a
    // decode.
    return decodeIrFile (bytes.getData(), bytes.getSize()) != nullptr;
}

bool ProcessorChannelHost::importUserCabinet (const juce::File& file)
{
    return processor.importUserCab (file);
}

void ProcessorChannelHost::nonParameterStateChanged()
{
    // Tells the host that state outside the parameters changed, since no parameter callback would
    // announce it.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

juce::String ProcessorChannelHost::productName() const
{
    return processor.getProduct().name;
}

juce::String ProcessorChannelHost::inputZeroProperty() const
{
    const auto* property = processor.getProduct().inputZeroProperty;
    // A null property means that the product has none, which callers see as an empty string.
    return property != nullptr ? juce::String (property) : juce::String();
}

juce::ValueTree ProcessorChannelHost::presetState()
{
    return processor.presetStateTree();
}

void ProcessorChannelHost::prepareLoadedState (juce::ValueTree& tree)
{
    processor.prepareLoadedPreset (tree);
}

void ProcessorChannelHost::loadAsCurrent (const juce::ValueTree& tree, const juce::String& label)
{
    auto& snapshots = processor.getSnapshots();
    snapshots.loadAsCurrent (snapshots.getActiveSlot(), tree, label);
}

} // namespace tamsvik::channels
