#pragma once

#include "core/ProductEngine.h"
#include "core/channels/Channels.h"

#include <functional>
#include <memory>

namespace tamsvik
{
class AmpProcessor;
}

namespace tamsvik::channels
{

/** The product's engine: keeps the channel choice parameter, the channel
    store's active channel and the values a channel implies in agreement.
    Message thread only, except ampBlend. */
class Engine : public ProductEngine
{
public:
    /** The engine of a processor, reaching it through its own host view. */
    Engine (AmpProcessor& processor, const ChannelSet& channelSet);
    Engine (ChannelHost& host, const ChannelSet& channelSet);

    int sync() override;
    int markApplied() override;
    void forgetCabinet() override;
    bool drawsCabinets() const override;
    std::optional<float> ampBlend() const override;

    /** The channel the parameter names, rounded and clamped to the rows; the
        store's active channel when the layout has no channel parameter. */
    int currentChannel() const;

    /** Writes the parameters that every channel implies; `full` also resets
        the tuner, reverb, cabinet, boost, delay mix and selectors. */
    void writeSwitches (bool full);

    void setParam (const juce::String& id, float value);

    Channels& getChannels() noexcept { return channels; }
    ChannelHost& getHost() noexcept { return *host; }

private:
    Engine (std::unique_ptr<ChannelHost> ownedHost, ChannelHost* borrowedHost, const ChannelSet& channelSet);

    std::unique_ptr<ChannelHost> ownedHost;

public:
    Channels channels;
    /** Called at the end of a sync that did work; the editor sets and clears it. */
    std::function<void()> onApplied;

private:
    void pushChannelToParameter();
    int finishSync();

    ChannelHost* host;
    juce::RangedAudioParameter* channelParam = nullptr;
    int lastApplied = 0;
};

} // namespace tamsvik::channels
