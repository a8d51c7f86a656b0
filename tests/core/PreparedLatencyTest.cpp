// The latency a host reads when a preparation returns is that preparation's.
#include "BuiltFactory.h"
#include "ProcessorDriving.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

TEST (PreparedLatency, IsThePreparationsAtEveryRate)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    processor->prepareToPlay (48000.0, 512);
    test::tickUntilPlaying (*processor, "gain-5-boost-off.nam");
    const auto limiter = [&] { return processor->getAudioEngine().getLimiterLatency(); };

    for (const auto rate : { 44100.0, 96000.0, 48000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        processor->prepareToPlay (rate, 512);
        const auto atOnce = processor->getLatencySamples();

        // What the capture stage and the limiter give at this rate once everything has settled.
        for (int i = 0; i < 20; ++i)
        {
            processor->tick();
            test::playNoise (*processor, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        EXPECT_EQ (atOnce, processor->getLatencySamples());
        EXPECT_EQ (atOnce, processor->getCapturedBlock().modelLatencySamples() + limiter());
    }
}

// A host that reads the latency once, at its first activation, and renders at once (an
// offline export) must read the figure the capture will play with: a capture resampled
// to the host's rate is built after the activation, but its delay is known before.
TEST (PreparedLatency, IsFinalAtTheFirstActivation)
{
    for (const auto rate : { 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = test::makeProcessor (test::productOnBuiltFactory());
        int announced = 0;
        processor->prepareToPlay (rate, 512);
        const auto atOnce = processor->getLatencySamples();

        struct Counter : juce::AudioProcessorListener
        {
            int& count;
            explicit Counter (int& c) : count (c) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { count += details.latencyChanged ? 1 : 0; }
        } counter (announced);

        processor->addListener (&counter);
        test::tickUntilPlaying (*processor, "gain-5-boost-off.nam");
        processor->removeListener (&counter);

        EXPECT_EQ (atOnce, processor->getLatencySamples());
        EXPECT_EQ (atOnce, processor->getCapturedBlock().modelLatencySamples() + processor->getAudioEngine().getLimiterLatency());
        EXPECT_EQ (announced, 0) << "the latency did not change";
    }
}
} // namespace
