#include "TestProduct.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tamsvik;

void setParameter (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void playSilence (AmpProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

// The delay's and the reverb's settings reach their units, whose tails the host is told.
TEST (AmpProcessorAudio, HostTailFollowsTheDelayAndReverbSettings)
{
    auto processor = test::makeProcessor();
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);

    setParameter (*processor, ids::delaySync, 0.0f);
    setParameter (*processor, ids::delayTimeMs, 1000.0f);
    setParameter (*processor, ids::delayRepeats, 50.0f);
    setParameter (*processor, ids::delayOffset, 0.0f);
    setParameter (*processor, ids::reverbType, 1.0f);   // "Room"
    setParameter (*processor, ids::reverbDecay, 1.0f);
    setParameter (*processor, ids::reverbPredelay, 0.0f);
    playSilence (*processor, 2);

    const auto cabinet = processor->getAudioEngine().cabinet().getIrSeconds();
    // 1 s echoes halving until -60 dB: 1 x (log2 (1000) + 1); a "Room" at decay 1 rings 1.176 s.
    const auto delayTail = std::log2 (1000.0) + 1.0;
    EXPECT_NEAR (processor->getTailLengthSeconds(), delayTail + 0.1 + 1.176 + cabinet, 0.01);

    setParameter (*processor, ids::reverbPredelay, 100.0f);
    playSilence (*processor, 1);
    EXPECT_NEAR (processor->getTailLengthSeconds(), delayTail + 0.1 + 1.276 + cabinet, 0.01);

    // A single echo leaves a short tail, which the host still gets as its eight-second floor.
    setParameter (*processor, ids::delayRepeats, 0.0f);
    playSilence (*processor, 1);
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), std::max (8.0, 1.0 + 0.1 + 1.276 + cabinet));
}
} // namespace
