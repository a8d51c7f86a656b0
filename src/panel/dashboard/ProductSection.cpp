/*
 * Links a dashboard section to the channel store and to its product's stored settings, and works
 * out how many gears a skin has.
 */
#include "panel/dashboard/ProductSection.h"

#include "core/ChannelSet.h"
#include "core/channels/Channels.h"
#include "core/settings/SettingsStore.h"

namespace tamsvik::lanternfell
{
int ProductSection::activeChannel() const
{
    return context.channels != nullptr ? context.channels->activeChannel() : 0;
}

juce::var ProductSection::readSetting (const char* key, const juce::var& fallback) const
{
    return quorvane::appkit::SettingsStore::forProduct (context.surface.getProduct()).read (key, fallback);
}

void ProductSection::storeSetting (const char* key, const juce::var& value) const
{
    quorvane::appkit::SettingsStore::forProduct (context.surface.getProduct()).set (key, value);
}

int gearPositionsOf (const Skin& skin)
{
    // Integer division drops an odd channel: 7 channels make 3 gears, while a single channel still
    // makes 1. Without a channel set the answer is 3.
    return skin.channelSet != nullptr ? juce::jmax (1, (int) skin.channelSet->channels.size() / 2) : 3;
}
} // namespace tamsvik::lanternfell
