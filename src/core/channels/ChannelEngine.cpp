#include "core/channels/ChannelEngine.h"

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
        setParam ("tuner_on", 1.0f);

    setParam ("preamp_on", 1.0f);
    setParam ("delay_on", 1.0f);
    setParam ("delay_sync", 1.0f);
    setParam ("delay_host_tempo", 1.0f);
    setParam ("reverb_on", 1.0f);

    if (full)
    {
        setParam ("reverb_type", stored ("reverb_type"));

        if (channels.getChannelSet().channels[(size_t) active].reverbMix)
            setParam ("reverb_mix", stored ("reverb_mix"));

        setParam ("cab_on", 1.0f);
        setParam ("preamp_boost", 0.0f);
        setParam ("delay_mix", stored ("delay_mix"));
        setParam ("preamp_sel1", stored ("preamp_sel1"));
        setParam ("preamp_sel2", stored ("preamp_sel2"));
    }

    if (! host->isBassProduct())
    {
        // "Device Tone" is the first EQ mode.
        setParam ("preamp_eq_mode", 0.0f);
        setParam ("preamp_eq_lo_db", 0.0f);
        setParam ("preamp_eq_b1_db", 0.0f);
        setParam ("preamp_eq_hi_db", 0.0f);
    }

    setParam ("cab_hpf_hz", 80.0f);
    setParam ("cab_lpf_hz", 7000.0f);

    for (const auto& preset : channels.getChannelSet().parameterPresets)
        setParam (preset.id, preset.value);
}

} // namespace tamsvik::channels
