#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tamsvik::face
{

/** A rig switch as the keys see it: its name, its choices, and whether the
    channel itself sets it (then no key shows it). */
struct RigSwitch
{
    juce::String name;
    juce::StringArray choices;
    bool hidden = false;
};

/** What one rig key slot (2 .. 7) shows and does. */
struct KeyAssignment
{
    int slot = 0;
    /** The switch it sets (0 or 1, the selector parameter's number less one); -1 none. */
    int control = -1;
    /** The choice the key lights for and sets when pressed on. */
    int onChoice = 0;
    /** The choice it sets when pressed off; -1 when it has none (one key per choice). */
    int offChoice = -1;
    juce::String controlName;
    /** Upper case. */
    juce::String caption;
    /** Upper case; the caption over neighbouring keys of the same switch; may be empty. */
    juce::String group;
    /** The slot shows nothing of the rig. */
    bool spare = false;

    bool operator== (const KeyAssignment& other) const;
};

/** A text reads as off when trimmed and in lower case it is "off", "0", "false" or "no". */
bool readsAsOff (const juce::String& text);

/** The rig keys of a channel: the free slots 2 .. 7 (those not reserved) take
    the switches the face names for the channel, or else every switch of the
    rig in order; the reserved slots follow as spares with their captions. */
std::vector<KeyAssignment> assignKeys (const std::vector<RigSwitch>& switches, const juce::StringArray* faceKeyNames,
                                       const std::vector<int>& reservedSlots,
                                       const juce::StringArray& reservedCaptions);

/** The face's key-name list for a channel: its own, or the last one for higher channels; null when there are none. */
const juce::StringArray* keyNamesFor (const std::vector<juce::StringArray>& lists, int channel) noexcept;

} // namespace tamsvik::face
