#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tamsvik
{
/** A host's bypass switch carried after a plug-in's own state bytes, for the
    formats whose wrapper keeps no bypass of its own: a six-byte trailer, the
    marker "SwBp", a version byte and the value (0 or 1). The state in front of
    it keeps its own stated length, so a reader that knows no trailer stops
    before it. */
struct BypassTrailer
{
    static constexpr size_t size = 6;

    static void append (juce::MemoryBlock& bytes, bool bypassed)
    {
        const char trailer[size] = { 'S', 'w', 'B', 'p', 1, static_cast<char> (bypassed ? 1 : 0) };
        bytes.append (trailer, size);
    }

    /** The bypass value of bytes that end in a trailer; nothing when they do not. */
    static std::optional<bool> read (const void* data, size_t bytes)
    {
        if (data == nullptr || bytes < size)
            return {};

        const auto* end = static_cast<const char*> (data) + bytes - size;

        if (std::memcmp (end, "SwBp", 4) != 0 || end[4] != 1 || (end[5] != 0 && end[5] != 1))
            return {};

        return end[5] == 1;
    }
};
} // namespace tamsvik
