#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamsvik::face
{

/** How the face of one channel is laid out: its tone knobs, its keys, the
    captions over groups of keys and the frame around the key row, in design
    units. The Console computes it for the active channel and the picture
    keeps a copy to paint. (The product's fixed places are another record,
    tamsvik::FaceGeometry.) */
struct ChannelLayout
{
    struct Knob
    {
        juce::Rectangle<float> box;
        juce::Rectangle<float> captionBox;
        juce::String name;
        int toneIndex = 0;
        juce::String parameterId;
        /** The tone curve, 40 values in 0..1; may be empty. */
        std::vector<float> curve;
    };

    struct Key
    {
        juce::Rectangle<float> box;
        juce::Rectangle<float> captionBox;
        juce::String caption;
        bool litWhenOff = false;
        bool compact = false;
    };

    struct GroupCaption
    {
        juce::Rectangle<float> box;
        juce::String text;
    };

    std::vector<Knob> knobs;
    float rowScale = 1.0f;
    float knobSize = 16.0f;
    std::vector<Key> keys;
    int firstRigKey = 0;
    std::vector<GroupCaption> groups;
    /** All 0 when the key row has no frame. */
    juce::Rectangle<float> frame;
    float keyRowScale = 1.0f;
};

/** Exact equality, field by field: floats compare with ==, so a NaN anywhere
    makes two layouts differ. */
bool sameLayout (const ChannelLayout& a, const ChannelLayout& b);

} // namespace tamsvik::face
