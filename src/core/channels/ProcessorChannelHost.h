/*
 * Joins the interfaces of the channel store and the presets in one adapter, so that both act on
 * the same processor, product folders and open change batches. It does little work itself and
 * holds the processor by reference.
 */
#pragma once

#include "core/presets/Presets.h"
#include "core/state/SnapshotManager.h"

#include <memory>
#include <vector>

namespace tamsvik
{
// Declared only, since a reference needs no full type; the source file includes the processor's
// header.
class AmpProcessor;
}

namespace tamsvik::channels
{

/** The channel store's and the presets' view of the amp processor. */
class ProcessorChannelHost : public ChannelHost, public PresetHost
{
public:
    explicit ProcessorChannelHost (AmpProcessor& processor);

    juce::AudioProcessorValueTreeState& parameterState() override;
    bool isBassProduct() const override;
    const ProductFolders& productFolders() const override { return folders; }
    float resetValueOf (const juce::RangedAudioParameter& parameter) const override;
    // Every begin needs its own end: a batch stays open until then, or until this object is
    // destroyed.
    void beginChangeBatch() override;
    void endChangeBatch() override;

    const std::vector<device::DeviceLibrary::Pack>& deviceRows() const override;
    bool playsDirectCapture() const override;
    void selectDeviceByKey (const juce::String& key, int index) override;
    void syncModelsAndMapDevice() override;
    void refreshDevice (bool forced) override;
    void forgetMissingDevice() override;

    std::vector<CatalogCabinet> factoryCabinets (const CatalogKey& key) const override;
    bool isCabinetDescription (const juce::String& text) const override;
    juce::String defaultCabinetDescription (const juce::String& box, bool flag, const juce::String& mic) const override;
    void requestCabSynth (const juce::String& description) override;
    bool isMissingImpulseResponse (const juce::String& key) const override;
    juce::String impulseResponseKeyOf (const juce::MemoryBlock& bytes) const override;
    juce::String addEmbeddedImpulseResponse (const juce::MemoryBlock& bytes) override;
    bool isImpulseResponse (const juce::MemoryBlock& bytes) const override;
    bool importUserCabinet (const juce::File& file) override;
    void nonParameterStateChanged() override;

    juce::String productName() const override;
    juce::String inputZeroProperty() const override;
    juce::ValueTree presetState() override;
    void prepareLoadedState (juce::ValueTree& tree) override;
    void loadAsCurrent (const juce::ValueTree& tree, const juce::String& label) override;

private:
    // Must outlive this object, whose open batches also refer to the processor's snapshots.
    AmpProcessor& processor;
    ProductFolders folders;
    // The open batches, newest last. Held by pointer, each stays at its address while the vector
    // grows.
    std::vector<std::unique_ptr<SnapshotManager::Batch>> batches;
    // Set when forgetMissingDevice really gave up a missing device; refreshDevice uses it once and
    // clears it.
    bool missingDeviceForgotten = false;
};

} // namespace tamsvik::channels
