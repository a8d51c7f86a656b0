#pragma once

#include "core/Palette.h"
#include "face/ChannelLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

namespace tamsvik::channels
{
class Channels;
}

namespace tamsvik::face::web
{

/** What one laid-out key of a channel's row does, as the web page shows it. */
struct KeyRole
{
    enum class Kind { own, dark, control };

    Kind kind = Kind::own;
    /** A dark key's words. */
    juce::String says;
    /** A control key's switch: its name and its index (0 or 1). */
    juce::String control;
    int controlIndex = -1;
    /** The choice it is lit at, and the one it sets when pressed off (-1 none). */
    int lit = 0;
    int off = -1;
};

/** Writes a tone knob's curve icon and gives its sprite path (or a void var). */
using ToneIcon = std::function<juce::var (int channel, const ChannelLayout::Knob& knob)>;

/** The "face" of one channel: its tone knobs and the keys from the layout's
    first rig key on, with the role of each (roles[i] is that of keys[firstRigKey + i]). */
juce::var channelFace (int channel, const ChannelLayout& layout, const std::vector<KeyRole>& roles, const ToneIcon& icon);

/** The "lineup": channels, cabinets and the delay, from the channel store;
    faceOf gives the "face" of a channel. */
juce::var lineup (const channels::Channels& store, const juce::AudioProcessorValueTreeState* parameters,
                  const std::function<juce::var (int channel)>& faceOf);

/** The "boostLevel": the boost's levels and its default in dB (the layout's without the parameter). */
juce::var boostLevel (const juce::AudioProcessorValueTreeState* parameters);

/** The face's inks and knob art as the web page draws them. */
struct LookInks
{
    std::array<float, 3> driveKnobArt {}, toneKnobArt {};
    juce::Colour accent;
    juce::Colour words = palette::lilac, values = palette::paperInk, state;
    juce::Colour edge, shade;
    float weight = 0.0f, leastAlpha = 0.0f;
};

/** The "look": knob pointers, colours, label sizes and the tuner's colours. */
juce::var look (const LookInks& inks);

} // namespace tamsvik::face::web
