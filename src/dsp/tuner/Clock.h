#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik
{

/** A wrapping 32-bit millisecond clock. Ages are unsigned differences, now minus
    then, so they stay right across the wrap. Injected so that timing-driven state
    (the tuner's note states, the strobe) can be tested with a fake clock. */
class Clock
{
public:
    virtual ~Clock() = default;
    virtual juce::uint32 nowMs() const = 0;
};

/** The system's millisecond counter. */
class SystemClock final : public Clock
{
public:
    juce::uint32 nowMs() const override { return juce::Time::getMillisecondCounter(); }
};

} // namespace tamsvik
