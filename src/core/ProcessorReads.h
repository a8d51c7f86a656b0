#pragma once

// Small reads that the processor's source files share.
#include <juce_events/juce_events.h>

#include <atomic>

namespace tamsvik
{
/** A raw parameter value, or the fallback when the product has no such parameter. */
inline float rawOr (const std::atomic<float>* raw, float fallback) noexcept
{
    return raw != nullptr ? raw->load() : fallback;
}

/** True on the message thread, and where no message manager exists at all. */
inline bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}
} // namespace tamsvik
