#pragma once

#include "core/AmpProcessor.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tamsvik::test
{
/** Runs the message loop until the condition holds or a minute has passed. */
inline bool runUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Waits for the cabinet pool to finish and the results it posted to arrive. */
inline void settleCabinetJobs (AmpProcessor& processor)
{
    ASSERT_TRUE (runUntil ([&] { return processor.getCabinetPool().getNumJobs() == 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** Plays the same quiet noise on both inputs, in blocks of 256, and returns output channel 0. */
inline std::vector<float> playNoise (juce::AudioProcessor& processor, int length)
{
    juce::Random random (7);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int offset = 0; offset < length; offset += 256)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.2f * (random.nextFloat() - 0.5f)), buffer.setSample (1, i, buffer.getSample (0, i));

        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    return out;
}

/** The sum of absolute differences over the common length. */
inline double difference (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        sum += std::abs ((double) a[i] - b[i]);
    return sum;
}

inline void chooseDevice (AmpProcessor& processor, int index)
{
    auto* device = processor.getParameterState().getParameter (ids::preampDevice);
    device->setValueNotifyingHost (device->convertTo0to1 ((float) index));
}

/** Ticks the processor until the capture is playing in one of its slots, then plays past the crossfade. */
inline void tickUntilPlaying (AmpProcessor& processor, const std::string& file)
{
    auto& block = processor.getCapturedBlock();
    ASSERT_TRUE (runUntil ([&]
    {
        processor.tick();
        playNoise (processor, 256);
        return block.slotKey (0) == file || block.slotKey (1) == file;
    })) << file;

    playNoise (processor, 48000);
}
} // namespace tamsvik::test
