#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::test
{
/** The keys of a JSON object, in their order; empty for anything else. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());

    return keys;
}
} // namespace tamsvik::test
