/*
 * Drives AmpProcessor as a host would and checks the sound, latency, MIDI slots, bus layouts and
 * thread use. Tests of the sound prepare a processor, load a unit impulse into its cabinet and
 * pass buffers to processBlock; play() does this for a whole signal and returns the left channel.
 * Loading must follow prepareToPlay, since a prepared cabinet starts without a response. The
 * layout and input tests also carry settings between processors through saved state, and the
 * threaded test reads meters while another thread plays.
 */
#include "TestProduct.h"

#include "cabinet/ir/RenderedIrWriter.h"
#include "core/ParameterIds.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>

namespace
{
using namespace tamsvik;

// Adds a 2900 Hz tone at a tenth of the level to a 330 Hz tone, so the peak stays within 1.1 times
// level: at most 0.88 for a level of 0.8.
std::vector<float> signalOf (int length, double rate, float level = 0.3f)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / rate)
                        + 0.1f * level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2900.0 * i / rate);
    return x;
}

/** Plays a signal (the same on both channels) through processBlock in host blocks. */
std::vector<float> play (AmpProcessor& processor, const std::vector<float>& signal, int hostBlock,
                         const std::function<void (int block)>& beforeBlock = {})
{
    std::vector<float> out (signal.size());
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;

    for (size_t offset = 0, index = 0; offset < signal.size(); offset += (size_t) hostBlock, ++index)
    {
        // The callback runs before its block is processed, with an index from 0, so a change made
        // for block 5 already applies to sample 5 * hostBlock.
        if (beforeBlock)
            beforeBlock ((int) index);

        // The last block may be shorter: 4096 samples in blocks of 773 give five full blocks and
        // one of 231.
        const int n = (int) std::min ((size_t) hostBlock, signal.size() - offset);
        // The last argument keeps the storage allocated for hostBlock samples; n never exceeds
        // that, so only the visible size changes.
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal.data() + offset, n);

        processor.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) offset);
    }

    return out;
}

std::unique_ptr<AmpProcessor> preparedProcessor (double rate, int block)
{
    auto processor = test::makeProcessor();
    // prepareToPlay does not itself store the rate and block size in the base class, so they are
    // set first, as a plugin wrapper does.
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    // A prepared cabinet holds no response until one is loaded: give it a unit impulse.
    const auto unitImpulse = cabir::writeWav ({ 1.0f });
    // EXPECT is used because a GoogleTest ASSERT returns without a value and would not compile in
    // a function that returns a pointer.
    EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));
    return processor;
}

TEST (AmpProcessorAudio, ReportsTheLimiterLookAheadWithoutAModel)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto processor = preparedProcessor (rate, 256);
        EXPECT_GT (processor->getLatencySamples(), 0);
        EXPECT_EQ (processor->getLatencySamples(), processor->getAudioEngine().getLimiterLatency()) << rate;
    }
}

TEST (AmpProcessorAudio, MidiControllersAndProgramsReachTheSlots)
{
    const auto processor = preparedProcessor (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // The events cover what must and must not arrive. Channels 10 and 3 show that the channel does
    // not matter, and two values for controller 22 show that the later one wins. The note is also
    // number 22, so mistaking it for a controller would leave 127 in that slot.
    midi.addEvent (juce::MidiMessage::programChange (10, 7), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, 100), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, 50), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 22, (juce::uint8) 127), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 4);
    processor->processBlock (buffer, midi);

    // exchange (-1) takes the value and empties the slot in one step. The loop below therefore
    // expects -1 everywhere, including slot 22.
    EXPECT_EQ (processor->midiProgramSlot().exchange (-1), 7);
    EXPECT_EQ (processor->midiControllerSlot (22).exchange (-1), 50);

    for (int cc = 0; cc < 128; ++cc)
        EXPECT_EQ (processor->midiControllerSlot (cc).load(), -1) << cc;
}

// However the host cuts its blocks and whatever it prepared, steady settings
// give the output of one long block.
TEST (AmpProcessorAudio, BlockSizesAndRatesGiveTheOutputOfOneLongBlock)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto signal = signalOf (4096, rate, 0.8f);
        // The temporary processor lives until play() returns. A fresh one for each run keeps
        // filter or delay state from one run out of the next.
        const auto reference = play (*preparedProcessor (rate, 4096), signal, 4096);
        // Guards the exact comparison below, which two silent outputs would also pass.
        EXPECT_GT (*std::max_element (reference.begin(), reference.end()), 0.1f) << "the chain plays";

        // The pairs include host blocks larger than the prepared size (773 against 256) and blocks
        // that do not divide it (100 against 512). Results must be equal to the last bit, so
        // processing may not depend on where a block ends.
        for (const auto& [prepared, host] : { std::pair { 1, 1 }, std::pair { 64, 64 }, std::pair { 256, 773 },
                                              std::pair { 512, 100 }, std::pair { 4096, 4096 } })
        {
            const auto out = play (*preparedProcessor (rate, prepared), signal, host);

            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ (out[i], reference[i]) << rate << " Hz, prepared " << prepared << ", host " << host << ", sample " << i;
        }
    }
}

TEST (AmpProcessorAudio, HostBypassEndsOnTheInputDelayedByTheReportedLatency)
{
    const auto processor = preparedProcessor (48000.0, 128);
    const int latency = processor->getLatencySamples();
    const auto signal = signalOf (4800, 48000.0);
    auto* bypass = processor->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    const auto out = play (*processor, signal, 128, [&] (int block) { if (block == 5) bypass->setValueNotifyingHost (1.0f); });

    // Bypass is switched before sample 640, and the comparison starts 720 samples (15 ms) later,
    // at 1360, to leave out the transition. From there the output must equal the input exactly,
    // read latency samples earlier; the subtraction is unsigned, so latency must not exceed 1360.
    for (size_t i = 5 * 128 + 720; i < out.size(); ++i)
        ASSERT_EQ (out[i], signal[i - (size_t) latency]) << i;
}

TEST (AmpProcessorAudio, SamplesThatAreNotFiniteNeverLeave)
{
    const auto processor = preparedProcessor (48000.0, 256);
    auto signal = signalOf (48000 / 10, 48000.0);

    // With blocks of 256, the bad samples fall in blocks 0, 2 and 7. The whole output is checked,
    // so a NaN that lingered in a filter's state would be caught in later blocks too.
    for (const size_t at : { 3u, 700u, 2000u })
        signal[at] = at == 700u ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();

    const auto out = play (*processor, signal, 256);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
}

TEST (AmpProcessorAudio, ProcessBlockDoesNotAllocate)
{
    const auto processor = preparedProcessor (48000.0, 256);
    juce::AudioBuffer<float> big (2, 1000), mono (1, 256), tiny (2, 1);
    big.clear();
    mono.clear();
    tiny.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 1), 0);
    // This first call runs before counting starts, so anything allocated once on first use is not
    // counted. The sizes that follow go beyond the prepared 256 samples, down to one sample, and
    // to a single channel.
    processor->processBlock (big, midi);

    const test::ScopedAllocationCount allocations;

    for (int round = 0; round < 3; ++round)
    {
        processor->processBlock (big, midi);
        processor->processBlock (mono, midi);
        processor->processBlock (tiny, midi);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
float stereoModeOf (AmpProcessor& processor)
{
    // The raw value is the parameter's own, not the normalised 0 to 1: here 0 is "Mono", 1
    // "Stereo" and 2 "Stereo Space".
    return processor.getParameterState().getRawParameterValue (ids::stereoMode)->load();
}

bool setLayout (AmpProcessor& processor, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

TEST (AmpProcessorLayouts, TheLayoutSetsStereoModeUntilTheUserOrAStateTakesOver)
{
    const auto processor = test::makeProcessor();
    ASSERT_EQ (stereoModeOf (*processor), 1.0f);

    ASSERT_TRUE (setLayout (*processor, juce::AudioChannelSet::mono()));
    EXPECT_EQ (stereoModeOf (*processor), 0.0f) << "\"Stereo\" becomes \"Mono\"";
    ASSERT_TRUE (setLayout (*processor, juce::AudioChannelSet::stereo()));
    EXPECT_EQ (stereoModeOf (*processor), 1.0f);

    auto* mode = processor->getParameterState().getParameter (ids::stereoMode);
    // setValueNotifyingHost expects a normalised value, so choice 2 is converted first. This
    // counts as the user's choice, after which a layout change no longer moves the parameter.
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    ASSERT_TRUE (setLayout (*processor, juce::AudioChannelSet::mono()));
    EXPECT_EQ (stereoModeOf (*processor), 2.0f) << "the user's \"Stereo Space\" stays";
}

TEST (AmpProcessorLayouts, AfterAStateLoadTheLayoutLeavesStereoModeAlone)
{
    const auto source = test::makeProcessor();
    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto processor = test::makeProcessor();
    // The state comes from an untouched processor and holds the default, 1. Loading it changes no
    // value, yet it must stop the mono layout from setting 0 as in the test above.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (setLayout (*processor, juce::AudioChannelSet::mono()));
    EXPECT_EQ (stereoModeOf (*processor), 1.0f);
}

//==============================================================================
// The audio thread plays while the message thread runs the processor's timer
// and reads every published figure.
TEST (AmpProcessorThreads, MetersAreReadWhileAudioRuns)
{
    const auto processor = preparedProcessor (48000.0, 128);
    std::atomic<bool> done { false };

    // The thread borrows processor and done by reference, so it must be joined before they go out
    // of scope. Its 2000 blocks are about 5.3 seconds of sound at 48 kHz, played without waiting
    // for real time.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 3), 0);
        const auto signal = signalOf (128, 48000.0);

        for (int b = 0; b < 2000; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, signal.data(), 128);
            processor->processBlock (buffer, midi);
        }

        done = true;
    });

    const auto& meters = processor->getAudioEngine().meters();
    float sum = 0.0f;

    while (! done)
    {
        // Dispatching messages for 2 ms lets the processor's timer callbacks run on this thread
        // while audio plays.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        sum += meters.inputLevelDb.load() + meters.outputLevelDb.load() + meters.cabLevelDb.load()
               + meters.engineLoad.load() + meters.stageLoad[0].load();
        // Emptying the slot here competes with the audio thread, whose MIDI buffer carries
        // controller 21.
        processor->midiControllerSlot (21).exchange (-1);
        sum += (float) processor->getTailLengthSeconds();
    }

    audio.join();
    // One infinite or NaN reading makes the sum non-finite, so a single check covers the figures
    // added in the loop.
    EXPECT_TRUE (std::isfinite (sum));
}
} // namespace

namespace
{
TEST (AmpProcessorAudio, TheStatesInputChoiceSteersTheRoutingInMono)
{
    const auto source = test::makeProcessor();
    auto* mode = source->getParameterState().getParameter (ids::stereoMode);
    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    // The limiter is switched off because gain that depends on level would distort the ratios
    // compared at the end.
    source->getParameterState().getParameter (ids::limiterOn)->setValueNotifyingHost (0.0f);

    // The chain's default gains scale all three alike; the ratios show the routing.
    std::map<std::string, float> levels;

    for (const auto* choice : { "left", "right", "both" })
    {
        // The workspace saves the routing's choice as "input".
        source->setInputMode (juce::StringArray { "left", "right", "both" }.indexOf (choice));
        juce::MemoryBlock state;
        source->getStateInformation (state);

        const auto processor = test::makeProcessor();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // A prepared cabinet holds no response: give it a unit impulse and play
        // silence until its 50 ms switch to it is over.
        const auto unitImpulse = cabir::writeWav ({ 1.0f });
        EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));

        // Six blocks of 512 samples are 3072 samples, or 64 ms at 48 kHz, just over the 50 ms the
        // switch takes. Larger rates or smaller blocks would need more rounds.
        for (int i = 0; i < 6; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }

        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, 0.8f);
            buffer.setSample (1, i, 0.2f);
        }

        processor->processBlock (buffer, midi);
        // Each choice is read at the same sample after the same step in level, so any settling of
        // the chain is alike in all three and cancels in the ratios.
        levels[choice] = buffer.getSample (0, 100);
    }

    // Checked first because "both" is the divisor. It averages the channels: (0.8 + 0.2) / 2 =
    // 0.5, so "left" should be 1.6 times and "right" 0.4 times its level.
    ASSERT_GT (levels["both"], 0.1f);
    EXPECT_NEAR (levels["left"] / levels["both"], 0.8f / 0.5f, 0.02f);
    EXPECT_NEAR (levels["right"] / levels["both"], 0.2f / 0.5f, 0.02f);
}
} // namespace
