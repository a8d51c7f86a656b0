#pragma once

#include "core/ChannelSet.h"
#include "core/cabinets/CabinetImport.h"
#include "core/channels/ChannelHost.h"

#include <array>
#include <optional>

namespace tamsvik::channels
{

/** One selector switch of a channel's device. */
struct ChannelControl
{
    int position = 0;
    juce::String name;
    juce::StringArray choices;
    int selected = 0;
    bool setByRow = false;
};

/** A tone-knob value carried from one channel to another. */
struct KnobValue
{
    float value = 0.0f;
    bool set = false;
};

using Knobs = std::array<KnobValue, 6>;

/** The channel store: per channel of the product's channel set, the values
    of the parameters that belong to a channel, moved in and out of the live
    parameters when the channel changes. Its cabinet side lists the cabinets
    (drawn from descriptions, or impulse-response files with the user's own).
    The node it keeps in the state tree travels with states, snapshots and
    presets. Message thread only. */
class Channels
{
public:
    Channels (ChannelHost& host, const ChannelSet& channelSet);

    const ChannelSet& getChannelSet() const noexcept { return *channelSet; }
    const juce::StringArray& getStoredIds() const noexcept { return storedIds; }
    const juce::StringArray& getEqIds() const noexcept { return eqIds; }

    juce::ValueTree setNode() const;
    juce::ValueTree channelNode();
    int activeChannel() const;
    bool selectChannel (int n);
    int lastPlayedInPair (int n) const;
    float channelValue (int n, const juce::String& id) const;
    void setParam (const juce::String& id, float value);
    int deviceOfChannel (int n) const;
    bool matchDeviceToChannel();
    void applyChannel();
    std::vector<ChannelControl> channelControls (int n) const;
    void applySelectors (int n);
    std::vector<device::DeviceLibrary::Control> deviceControls (int n) const;
    juce::StringArray toneStackNames (int n) const;
    std::vector<device::DeviceLibrary::Control> toneStackControls (int n) const;
    juce::String eqParamId (int n, int k) const;
    int knobIndexOf (int n, const juce::String& id) const;
    Knobs readKnobs() const;
    void applyKnobs (int n, const Knobs& knobs);
    bool voicingFlag (int k) const;
    void storeChannel (juce::ValueTree child);
    void restoreChannel (int t, juce::ValueTree child);
    juce::ValueTree soundTree() const;

    int clampChannel (int n) const noexcept;
    int pairOf (int n) const noexcept;

    //==============================================================================
    // Cabinets
    struct AddResult
    {
        int added = 0;
        int firstNew = -1;
        juce::StringArray tooLarge;
    };

    void refreshCabFiles();
    AddResult addCabFiles (const juce::Array<juce::File>& chosen, ImportLimits limits = {});
    juce::String cabRelativePath (int n) const;
    int defaultFactoryCab() const;
    juce::String currentUserCabName() const;
    int currentUserCab();
    bool userCabFileChanged();
    void noteUserCabFile (const juce::File& file);
    void chooseCab (int n);
    bool renameCab (int n, const juce::String& newName);
    bool cabOn() const;
    void setCabOn (bool on);
    int cabinetIndex() const;
    juce::String cabinetTitle (int n) const;
    juce::String cabinetDescription (int n) const;
    juce::String currentDescription();
    void drawCabinet (const juce::String& description);
    void forgetCachedDescription() { cachedDescription.clear(); }

    const juce::Array<juce::File>& cabFiles() const noexcept { return files; }
    int factoryCabCount() const noexcept { return factoryCount; }

private:
    const ChannelSpec& rowOf (int n) const;
    juce::ValueTree childOf (int c) const;
    juce::ValueTree childFor (int c);
    int childKey (int c) const noexcept;
    const device::DeviceLibrary::Stage* captureStageOf (int n) const;
    juce::File userFolder() const;
    juce::File factoryIrFolder() const;
    juce::String keyOfEntry (int i);
    std::optional<CatalogCabinet> catalogCabinet (int n) const;

    ChannelHost* host;
    const ChannelSet* channelSet;
    juce::StringArray storedIds;
    juce::StringArray eqIds;
    juce::Array<juce::File> files;
    int factoryCount = 0;
    std::vector<std::optional<juce::String>> irKeys;
    juce::String cachedDescription;
    juce::String cachedFrom;
};

/** The short decimal a control's label may hold: 1 to 6 digits after
    trimming give their value; anything else gives -1. */
int parseShortDecimal (const juce::String& text);

/** A switch's default: the label that reads "off", "no" or "false", else the first. */
juce::String defaultSelectorLabel (const device::DeviceLibrary::Selector& selector);

} // namespace tamsvik::channels
