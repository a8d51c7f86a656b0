#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace tamsvik::device
{
/** The library of preamp devices (captures and rig packages) of a product.
    Stand-in: the library has no folders to scan yet, so it lists nothing. */
class DeviceLibrary
{
public:
    /** A labelled or numeric control of a capture stage. */
    struct Control
    {
        std::string name;
        int steps = 0;               // positive: numeric control; below 1: named positions
        juce::String defaultLabel;   // the first of the two default labels
        juce::String secondDefaultLabel;
        std::vector<juce::String> labels;
    };

    /** A switch record of a capture stage. */
    struct Selector
    {
        std::string name;
        int kind = 0; // kind 1 is not a channel switch
        std::vector<std::string> labels;
    };

    struct Stage
    {
        int kind = 0; // 0: a capture stage
        std::vector<Control> controls;
        std::vector<Selector> selectors;
    };

    /** One device row. */
    struct Pack
    {
        juce::String name;
        juce::String secondName;
        juce::String key;
        std::vector<Stage> stages;

        const juce::String& displayName() const noexcept { return name.isNotEmpty() ? name : secondName; }
    };

    /** The devices of the product, in list order. */
    static std::vector<Pack> scan (const juce::String& productName, int mode) { return {}; }
};
} // namespace tamsvik::device
