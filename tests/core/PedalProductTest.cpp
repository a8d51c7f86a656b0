/*
 * Plays a sine through a processor built from the pedal product and checks what the four pedal
 * stages change: latency, sound and allocations. The last test checks that the product it was
 * copied from has none of them. Every test gets its processor from prepared, so latency and stage
 * flags can be read straight away. The sound test feeds the same input to separate processors that
 * differ in one switch, so a difference in output comes from that switch.
 */
#include "PedalTestProduct.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace tamsvik;

std::unique_ptr<AmpProcessor> prepared (const Product& product, double rate = 48000.0, int block = 256)
{
    auto processor = test::makeProcessor (product);
    // prepareToPlay does not store the rate and block size in the JUCE base class, so they are set
    // first for code that asks the processor for them.
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

// Returns void because ASSERT_NE needs it; an unknown id ends only this function, and the calling
// test goes on with a recorded failure.
void set (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // The host-facing setter takes 0 to 1, so plain values are converted: 0 in a linear range of
    // -12 to 12 becomes 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A 196 Hz sine through processBlock in blocks of 256; length is a multiple of 256. */
std::vector<float> play (AmpProcessor& processor, int length)
{
    // The copy below writes whole blocks, so a length of 300 would run past the end of out.
    EXPECT_EQ (length % 256, 0);
    std::vector<float> out ((size_t) length);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int offset = 0; offset < length; offset += 256)
    {
        // processBlock overwrites the buffer, so it is refilled each time. The phase uses offset +
        // i, which keeps the sine continuous across blocks.
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * (offset + i) / 48000.0));

        processor.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256, out.begin() + offset);
    }

    return out;
}
}

TEST (PedalProduct, ItsDriveStageAddsSixtyThreeSamplesOfLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto plain = prepared (test::sorrelwickProduct(), rate);
        const auto pedals = prepared (test::pedalProduct(), rate);
        // drive_on defaults to false, so the 63 samples count even while the drive is switched
        // off.
        EXPECT_EQ (pedals->getLatencySamples(), plain->getLatencySamples() + 63) << rate;
    }
}

// The descriptor's flags and parameters bring the stages in; each one, switched
// on, reaches the sound through the processor's block callback.
TEST (PedalProduct, EveryPedalRunsThroughTheProcessor)
{
    // Without a cabinet file the cabinet stage mutes; these tests listen before it.
    const auto plain = prepared (test::pedalProduct());
    set (*plain, "cab_on", 0.0f);
    const auto reference = play (*plain, 24064);
    // The first 12000 samples, 0.25 s, are left out as settling time. A silent reference would
    // make the comparison below meaningless.
    ASSERT_GT (*std::max_element (reference.begin() + 12000, reference.end()), 0.01f);

    EXPECT_TRUE (plain->getAudioEngine().isCompressorPrepared());
    EXPECT_TRUE (plain->getAudioEngine().isOctavePrepared());
    EXPECT_TRUE (plain->getAudioEngine().isDrivePrepared());
    EXPECT_TRUE (plain->getAudioEngine().isPhaserPrepared());

    for (const auto* id : { "comp_on", "octave_on", "drive_on", "phaser_on" })
    {
        // A fresh processor for each id keeps one pedal on at a time, with no tail left by the one
        // before.
        const auto processor = prepared (test::pedalProduct());
        set (*processor, "cab_on", 0.0f);
        set (*processor, id, 1.0f);
        const auto out = play (*processor, 24064);
        float difference = 0.0f;
        for (size_t i = 12000; i < out.size(); ++i)
            difference = std::max (difference, std::abs (out[i] - reference[i]));
        EXPECT_GT (difference, 1.0e-3f) << id;
    }
}

TEST (PedalProduct, ProcessBlockWithEveryPedalOnDoesNotAllocate)
{
    const auto processor = prepared (test::pedalProduct());
    for (const auto* id : { "comp_on", "octave_on", "drive_on", "phaser_on" })
        set (*processor, id, 1.0f);
    // Ten blocks run before counting, so work done once on the first blocks is not counted.
    play (*processor, 2560);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));

    // Created after buffer and midi, so that their own memory stays out of the count.
    const test::ScopedAllocationCount allocations;
    for (int block = 0; block < 20; ++block)
        processor->processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (PedalProduct, ThisProductHasNoneOfThePedalsOrTheirParameters)
{
    const auto processor = prepared (test::sorrelwickProduct());

    for (const auto* id : { "comp", "octave", "drive_gain", "drive_tone", "drive_volume", "phaser_mix" })
        EXPECT_EQ (processor->getParameterState().getParameter (id), nullptr) << id;

    const auto& engine = processor->getAudioEngine();
    EXPECT_FALSE (engine.isCompressorPrepared());
    EXPECT_FALSE (engine.isOctavePrepared());
    EXPECT_FALSE (engine.isDrivePrepared());
    EXPECT_FALSE (engine.isPhaserPrepared());
    EXPECT_EQ (processor->getLatencySamples(), engine.getLimiterLatency());
}
