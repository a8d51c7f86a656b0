/*
 * Checks that a capture selected on a running processor ends up in the sound. The test first
 * measures the peak with no capture selected, then selects one and keeps playing blocks while the
 * message loop runs, until the capture's key shows in slot 1. It then measures again: the two
 * levels must differ, and the blocks of the second measurement must not be counted as allocating.
 */
#include "TestProduct.h"

#include "cabinet/ir/RenderedIrWriter.h"
#include "support/AllocationGuard.h"
#include "SharedCaptures.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tamsvik;

constexpr double rate = 48000.0;
constexpr int hostBlock = 256;

/** One block of a quiet tone through the processor; the peak of its output. */
float playBlock (AmpProcessor& processor, double& phase)
{
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;

    // The phase belongs to the caller and runs on across calls, so consecutive blocks join into
    // one unbroken 220 Hz sine without a step at the block edge.
    for (int i = 0; i < hostBlock; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.05f * (float) std::sin (phase));

    processor.processBlock (buffer, midi);
    return buffer.getMagnitude (0, hostBlock);
}
} // namespace

TEST (CapturedBlockWiring, TheProcessorPlaysTheSelectedCaptureInItsAmpStage)
{

    auto processor = test::makeProcessor();
    processor->setRateAndBufferSizeDetails (rate, hostBlock);
    processor->prepareToPlay (rate, hostBlock);
    const auto unitImpulse = cabir::writeWav ({ 1.0f });
    EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));

    double phase = 0.0;
    float dryPeak = 0.0f;
    // Each pass overwrites the peak, so only the last of the 200 blocks counts, about 1.07 s in,
    // when start-up changes in level have had time to pass.
    for (int i = 0; i < 200; ++i)
        dryPeak = playBlock (*processor, phase);

    auto& block = processor->getCapturedBlock();
    block.devices = { test::sharedCapture ("A2.nam") };
    block.select (0);

    // The processor's timer pumps the load onto its model pool.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // The deadline of 20 s ends the wait too, so a load that never arrives fails the assertion
    // below instead of hanging.
    while (block.slotKey (1) != "A2.nam" && juce::Time::getMillisecondCounter() < deadline)
    {
        playBlock (*processor, phase);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    ASSERT_EQ (block.slotKey (1), "A2.nam");

    float wetPeak = 0.0f;
    {
        const test::ScopedAllocationCount allocations;
        for (int i = 0; i < 200; ++i)
            wetPeak = playBlock (*processor, phase);
        EXPECT_EQ (allocations.count(), 0u);
    }

    EXPECT_EQ (block.slotPosition(), 1.0f);
    // The capture may be louder or quieter, hence the absolute value: a peak ratio of 1.13 either
    // way is about 1.06 dB and passes.
    EXPECT_GT (std::abs (juce::Decibels::gainToDecibels (wetPeak) - juce::Decibels::gainToDecibels (dryPeak)), 1.0f)
        << "dry " << dryPeak << " wet " << wetPeak;
    EXPECT_GE (processor->getLatencySamples(), block.modelLatencySamples());
}
