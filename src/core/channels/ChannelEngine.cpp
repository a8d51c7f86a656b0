#include "core/channels/ChannelEngine.h"

#include "core/ParameterIds.h"
#include "core/channels/ProcessorChannelHost.h"

#include <cmath>

namespace tamsvik::channels
{

Engine::Engine (AmpProcessor& processor, const ChannelSet& channelSet)
    : Engine (std::make_unique<ProcessorChannelHost> (processor), nullptr, channelSet)
{
}

Engine::Engine (ChannelHost& owner, const ChannelSet& channelSet) : Engine (nullptr, &owner, channelSet)
{
}

Engine::Engine (std::unique_ptr<ChannelHost> owned, ChannelHost* borrowed, const ChannelSet& channelSet)
    : ownedHost (std::move (owned)),
      channels (ownedHost != nullptr ? *ownedHost : *borrowed, channelSet),
      host (ownedHost != nullptr ? ownedHost.get() : borrowed),
      channelParam (host->parameterState().getParameter (channelSet.parameterId))
{
    if (! channels.setNode().isValid())
        writeSwitches (channels.matchDeviceToChannel());

    channels.applyChannel();
    pushChannelToParameter();
    lastApplied = currentChannel();
}

int Engine::currentChannel() const
{
    if (channelParam == nullptr)
        return channels.activeChannel();

    const auto real = channelParam->convertFrom0to1 (channelParam->getValue());
    const auto rounded = (int) std::nearbyint (real);
    const auto rows = (int) channels.getChannelSet().channels.size();
    return rounded < 0 ? 0 : juce::jmin (rounded, juce::jmax (0, rows - 1));
}

void Engine::pushChannelToParameter()
{
    const auto active = channels.activeChannel();

    if (channelParam != nullptr && currentChannel() != active)
        channelParam->setValueNotifyingHost (channelParam->convertTo0to1 ((float) active));
}

int Engine::finishSync()
{
    lastApplied = currentChannel();

    if (onApplied)
        onApplied();

    return lastApplied;
}

int Engine::sync()
{
    if (channels.setNode().isValid())
    {
        const auto a = currentChannel();

        if (a == channels.activeChannel())
        {
            lastApplied = currentChannel();
            return lastApplied;
        }

        if (a == lastApplied)
        {
            // The store moved (a loaded state): the parameter follows it.
            const ScopedChangeBatch batch (*host);
            pushChannelToParameter();
            return finishSync();
        }

        channels.selectChannel (a);
        pushChannelToParameter();
        return finishSync();
    }

    const ScopedChangeBatch batch (*host);

    // Opening the batch may bring the node back (a pending state application).
    if (channels.setNode().isValid())
    {
        channels.applyChannel();
    }
    else
    {
        channels.matchDeviceToChannel();
        channels.applyChannel();
        writeSwitches (true);
        channels.applyChannel();
    }

    pushChannelToParameter();
    return finishSync();
}

int Engine::markApplied()
{
    lastApplied = currentChannel();
    return lastApplied;
}

void Engine::forgetCabinet()
{
    channels.forgetCachedDescription();
}

bool Engine::drawsCabinets() const
{
    return channels.getChannelSet().drawnCabinets;
}

std::optional<float> Engine::ampBlend() const
{
    const auto& rows = channels.getChannelSet().channels;

    // Without a row that blends there is nothing to ask of the state tree,
    // which the caller's thread must then not touch.
    if (std::none_of (rows.begin(), rows.end(), [] (const ChannelSpec& row) { return row.ampBlendOn && row.ampBlend; }))
        return std::nullopt;

    const auto& row = rows[(size_t) channels.activeChannel()];

    if (row.ampBlendOn && row.ampBlend)
        return row.ampBlend;

    return std::nullopt;
}

void Engine::setParam (const juce::String& id, float value)
{
    channels::setParam (host->parameterState(), id, value);
}

void Engine::writeSwitches (bool full)
{
    const auto active = channels.activeChannel();
    const auto stored = [this, active] (const char* id) { return channels.channelValue (active, id); };

    if (full)
        setParam (ids::tunerOn, 1.0f);

    setParam (ids::preampOn, 1.0f);
    setParam (ids::delayOn, 1.0f);
    setParam (ids::delaySync, 1.0f);
    setParam (ids::delayHostTempo, 1.0f);
    setParam (ids::reverbOn, 1.0f);

    if (full)
    {
        setParam (ids::reverbType, stored (ids::reverbType));

        if (channels.getChannelSet().channels[(size_t) active].reverbMix)
            setParam (ids::reverbMix, stored (ids::reverbMix));

        setParam (ids::cabOn, 1.0f);
        setParam (ids::preampBoost, 0.0f);
        setParam (ids::delayMix, stored (ids::delayMix));
        setParam (ids::preampSel1, stored (ids::preampSel1));
        setParam (ids::preampSel2, stored (ids::preampSel2));
    }

    if (! host->isBassProduct())
    {
        // "Device Tone" is the first EQ mode.
        setParam (ids::preampEqMode, 0.0f);
        setParam (ids::preampEqLoDb, 0.0f);
        setParam (ids::preampEqB1Db, 0.0f);
        setParam (ids::preampEqHiDb, 0.0f);
    }

    setParam (ids::cabHpfHz, 80.0f);
    setParam (ids::cabLpfHz, 7000.0f);

    for (const auto& preset : channels.getChannelSet().parameterPresets)
        setParam (preset.id, preset.value);
}

} // namespace tamsvik::channels
