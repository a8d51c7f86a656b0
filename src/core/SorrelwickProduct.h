#pragma once

#include "core/ChannelSet.h"
#include "core/Product.h"
#include "core/Skin.h"

namespace tamsvik::sorrelwick
{
/** The editor skin of this product over its channel set, its MIDI reference
    text read from the art below the factory root (none given: the installed
    factory folder). Its scene factory `makeDrive` is left for the deliverable
    to set, since the scenes lie above this library. */
lanternfell::Skin makeSkin (const channels::ChannelSet& channelSet, const juce::File& factoryRoot = {});

/** The dashboard scene's gear count: one gear per pair of channels. */
int gearCount (const channels::ChannelSet& channelSet) noexcept;

/** This product's descriptor over its skin (whose channel set it reads). */
Product makeProduct (const lanternfell::Skin& skin, Product::EditorFactory editorFactory);

/** The layout hook: appends the channel choice named by the channel set. */
void addChannelParameter (const Product& product, juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** The defaults hook: takes the default channel's capture and effect values. */
void fillChannelDefaults (const Product& product, LayoutDefaults& defaults);

/** The engine factory: the channel engine over the product's channel set. */
std::unique_ptr<ProductEngine> makeChannelEngine (AmpProcessor& processor);
} // namespace tamsvik::sorrelwick
