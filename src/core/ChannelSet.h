#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tamsvik::channels
{
/** One channel of a product: what it plays and which effect values it brings. */
struct ChannelSpec
{
    const char* name = "";        // display name, also the choice text
    const char* captureId = "";   // key of the capture (device) it plays
    const char* reverbType = "";  // looked up in the reverb type list; index 0 when absent
    std::optional<float> reverbMix; // percent
    float delayMix = 0.0f;          // percent
    /** A capture control that the channel forces: the control named
        switchName takes switchValue in place of the capture's own default. */
    const char* switchName = "";
    const char* switchValue = "";
    int cabinetSlot = 0;
    std::optional<float> ampBlend; // ids::ampBlendWet
    bool ampBlendOn = false;       // ampBlend applies only when this is set
    std::optional<float> gain;     // ids::preampGain
};

/** A factory cabinet: a preset of the built-in catalogs, or a box and
    microphone from which a description is built. */
struct CabinetSpec
{
    const char* box = nullptr;
    bool flag = true;
    const char* mic = nullptr;
    const char* preset = nullptr;
};

/** A fixed parameter value that the product's defaults hook applies. */
struct ParameterPreset
{
    juce::String id;
    float value = 0.0f;
};

/** The product's channels and factory cabinets. */
struct ChannelSet
{
    const char* treeType = "";     // type of the channel store's child of the state tree
    const char* parameterId = "";  // id of the channel choice parameter
    const char* defaultCabinetStem = "";
    std::vector<ChannelSpec> channels;
    /** A channel and its twin (the odd index of a pair) read their stored
        values from the pair's even channel. */
    bool twinsShareValues = false;
    std::vector<juce::String> extraIds;
    std::vector<ParameterPreset> parameterPresets;
    int defaultChannel = 0;
    /** Cabinets are rendered from the cabinet entries, each channel keeping
        its own cabinet index, rather than read from impulse-response files. */
    bool drawnCabinets = false;
    std::vector<CabinetSpec> cabinets;
    std::optional<float> boostDb; // replaces the layout default of ids::outBoost

    /** The default channel clamped to the list, or null when the list is empty. */
    const ChannelSpec* defaultChannelSpec() const noexcept;
};

/** This product's channel set: six channels in three pairs, each with a
    Turbo twin, and twelve factory cabinets. Built once, on first use. */
const ChannelSet& sorrelwickChannels();
} // namespace tamsvik::channels
