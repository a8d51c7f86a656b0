#pragma once

#include "core/ChannelSet.h"
#include "core/ProductEngine.h"

#include <functional>

namespace tamsvik
{
class AmpProcessor;
}

namespace tamsvik::channels
{
/** The product's channel engine over its channel store.
    Stand-in: it reports the first channel and changes nothing. */
class Engine : public ProductEngine
{
public:
    Engine (AmpProcessor& owner, const ChannelSet& set) : processor (&owner), channelSet (&set) {}

    int sync() override { return lastApplied; }
    int markApplied() override { return lastApplied; }
    void forgetCabinet() override {}
    bool drawsCabinets() const override { return channelSet->drawnCabinets; }
    std::optional<float> ampBlend() const override { return {}; }

    std::function<void()> onApplied;

private:
    AmpProcessor* processor;
    const ChannelSet* channelSet;
    int lastApplied = 0;
};
} // namespace tamsvik::channels
