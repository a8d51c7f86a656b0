#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik
{
/** The cabinet impulse response the current state asks for. */
struct CabSource
{
    /** ids::cabIr rounded and clamped to the factory rows. */
    int factoryIndex = 29;
    /** The user response in use (an entry of the embedded store), or null. */
    const juce::MemoryBlock* stored = nullptr;
    juce::String key, name, from;
    /** The file the project needs and this computer lacks; empty when nothing is missing. */
    juce::String missing;

    /** What the model synchronisation compares to see a change of cabinet. */
    juce::String cabinetKey() const
    {
        if (missing.isNotEmpty())
            return "missing:" + missing;

        if (stored != nullptr)
            return "user:" + key;

        return "factory:" + juce::String (factoryIndex);
    }
};
} // namespace tamsvik
