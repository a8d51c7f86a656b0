/*
 * Builds the product's single channel set and resolves its default channel. makeSorrelwickChannels
 * fills a local ChannelSet through the channel() helper, and sorrelwickChannels keeps the result
 * in a static that callers read by const reference.
 */
#include "core/ChannelSet.h"

#include "core/ParameterIds.h"

namespace tamsvik::channels
{
const ChannelSpec* ChannelSet::defaultChannelSpec() const noexcept
{
    // An empty list has to leave here, because size() - 1 would give jlimit an upper bound of -1,
    // below its lower bound of 0.
    if (channels.empty())
        return nullptr;

    // With six channels, a defaultChannel of 9 yields entry 5 and -1 yields entry 0. The pointer
    // goes stale if the vector is later resized.
    return &channels[(size_t) juce::jlimit (0, (int) channels.size() - 1, defaultChannel)];
}

namespace
{
// The spec keeps the pointers, not copies of the text, so pass string literals.
ChannelSpec channel (const char* name, const char* captureId, float reverbMix, float delayMix, const char* boost)
{
    ChannelSpec spec;
    spec.name = name;
    spec.captureId = captureId;
    spec.reverbType = "Plate";
    spec.reverbMix = reverbMix;
    spec.delayMix = delayMix;
    spec.switchName = "Boost";
    spec.switchValue = boost;
    return spec;
}

ChannelSet makeSorrelwickChannels()
{
    ChannelSet set;
    set.treeType = "zurer";
    set.parameterId = ids::zurerChannel;
    set.defaultCabinetStem = "red-giant";
    // Order matters: each plain channel is followed by its Turbo, so index 3 shares the stored
    // values of index 2.
    set.channels = {
        channel ("Clean", "v4-copper-4ae0", 20.0f, 15.0f, "off"),
        channel ("Clean Turbo", "v4-copper-4ae0", 30.0f, 30.0f, "on"),
        channel ("Crunch", "v4-sheriff-ch1-82ab", 15.0f, 8.0f, "off"),
        channel ("Crunch Turbo", "v4-sheriff-ch1-82ab", 30.0f, 30.0f, "on"),
        channel ("Hi-Gain", "v4-kraken-ch1-f7fc", 10.0f, 0.0f, "off"),
        channel ("Hi-Gain Turbo", "v4-kraken-ch1-f7fc", 30.0f, 0.0f, "on"),
    };
    set.defaultChannel = 0;
    set.twinsShareValues = true;
    set.drawnCabinets = true;

    for (const auto* preset : { "top12-01-4x12-selfish-gene", "top12-02-4x12-ancestors-tale",
                                "top12-03-4x12-green-mars", "top12-04-4x12-moonbow",
                                "top12-05-4x12-neptunes-arcs", "top12-06-2x12-red-spot",
                                "top12-07-1x12-tiktaalik", "top12-08-1x10-beagle-2",
                                "top12-09-4x12-titan-lakes", "top12-10-4x12-kuiper-belt",
                                "top12-11-4x12-quantum-leap", "top12-12-4x12-superstring" })
    {
        CabinetSpec cabinet;
        cabinet.preset = preset;
        set.cabinets.push_back (cabinet);
    }

    return set;
}
} // namespace

const ChannelSet& sorrelwickChannels()
{
    static const ChannelSet set = makeSorrelwickChannels();
    return set;
}
} // namespace tamsvik::channels
