#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{
/** Linux keeps 15 bytes of a thread's name and refuses a longer one outright,
    leaving the thread with the name of whatever started it. */
constexpr int systemThreadNameBytes = 15;

/** The longest beginning of a name that fits the system's limit, cut between
    whole UTF-8 characters. */
inline juce::String systemThreadName (const juce::String& name)
{
    const auto* start = name.toRawUTF8();
    auto end = name.getCharPointer();

    while (! end.isEmpty())
    {
        auto next = end;
        ++next;

        if (next.getAddress() - start > systemThreadNameBytes)
            break;

        end = next;
    }

    return juce::String (name.getCharPointer(), end);
}

/** Names the calling thread, shortened to what the system keeps. */
inline void nameCurrentThread (const juce::String& name)
{
    juce::Thread::setCurrentThreadName (systemThreadName (name));
}
} // namespace quorvane::appkit
