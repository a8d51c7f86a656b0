/*
 * Checks how the blend of dry input and captured amp travels from the parameters, or from the
 * active channel, to the player of the captured block. The tests write raw parameter values, let
 * syncAmpBlend, tick or prepareToPlay carry them over, then read the player's clean amount (one
 * minus the wet share) and crossover. The timer is stopped first so that its heartbeat does not
 * update the blend between a test's steps. The thread running the tests acts as the message
 * thread, and a std::thread plays the host where that difference matters. One test measures the
 * rendered audio instead.
 */
#include "TestProduct.h"

#include "ProcessorDriving.h"
#include "SharedCaptures.h"

#include "cabinet/ir/RenderedIrWriter.h"
#include "core/ChannelSet.h"
#include "core/channels/ChannelEngine.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <atomic>
#include <limits>
#include <thread>

namespace
{
using namespace tamsvik;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The defaults, fully wet at 20000 Hz, give a dry share of 0, so a test that sets only one of the
// two values knows what the other contributes.
void addBlendParameters (const Product& product, juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    sorrelwick::addChannelParameter (product, layout);
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amp_blend_wet", 1 }, "amp_blend_wet",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amp_blend_hz", 1 }, "amp_blend_hz",
                                                             juce::NormalisableRange<float> (20.0f, 20000.0f), 20000.0f));
}

Product blendProduct (const char* name, bool deviceHasNoBlend)
{
    auto product = test::sorrelwickProduct();
    product.name = name;
    product.addParameters = addBlendParameters;
    // The flag is a negative: true stands for a device without a blend of its own, for which
    // syncAmpBlend sets the crossover to 20000 Hz whatever amp_blend_hz holds.
    product.blendFlag = deviceHasNoBlend;
    return product;
}

const Product& withBlend()
{
    // Built on the first call and kept until the program ends, so the returned reference outlives
    // the processors made from it.
    static const auto product = blendProduct ("SorrelwickBlendTest", false);
    return product;
}

const Product& withoutDeviceBlend()
{
    static const auto product = blendProduct ("SorrelwickNoBlendTest", true);
    return product;
}

/** Every channel carries its own blend: 0.25 wet on even rows, 0.75 on odd ones. */
const Product& withChannelBlend()
{
    static const auto channels = []
    {
        auto set = channels::sorrelwickChannels();
        // Neighbouring rows differ on purpose: row 0 gives a dry share of 0.75 and row 1 one of
        // 0.25, so a step from one to the next shows up in the player.
        for (size_t i = 0; i < set.channels.size(); ++i)
            set.channels[i].ampBlend = i % 2 == 0 ? 0.25f : 0.75f, set.channels[i].ampBlendOn = true;
        return set;
    }();
    // The product below stores the address of this skin, so the skin has to be static too; a local
    // one would leave the pointer dangling after the first call.
    static const auto skin = sorrelwick::makeSkin (channels, test::emptyFactoryRoot());
    static const auto product = []
    {
        auto p = blendProduct ("SorrelwickChannelBlendTest", false);
        p.skin = &skin;
        return p;
    }();
    return product;
}

// Stores straight into the atomic behind the parameter, past its range and its listeners. That is
// how values such as -0.5 or NaN get to syncAmpBlend. The id must exist in the layout, because the
// returned pointer is used unchecked.
void setRaw (AmpProcessor& processor, const char* id, float value)
{
    processor.getParameterState().getRawParameterValue (id)->store (value);
}

// The first pair is written to the parameters, the second is what the player must report
// afterwards.
struct BlendCase
{
    float wet, hz;
    float dryShare, crossover;
};

/** Each case starts from a blend of 0.6 wet at 500 Hz (a dry share of 0.4). */
class AmpProcessorBlendValues : public ::testing::TestWithParam<BlendCase> {};

TEST_P (AmpProcessorBlendValues, GiveTheDryShareAndCrossover)
{
    const auto c = GetParam();
    auto processor = test::makeProcessor (withBlend());
    processor->stopTimer();
    const auto& player = processor->getCapturedBlock().getPlayer();

    // The starting blend is neither the default nor a limit, so a later 0.4 at 500 Hz can only
    // mean that the old values were kept. The assertions stop a case whose start was not reached.
    setRaw (*processor, "amp_blend_wet", 0.6f);
    setRaw (*processor, "amp_blend_hz", 500.0f);
    processor->syncAmpBlend();
    ASSERT_FLOAT_EQ (player.getCleanAmount(), 0.4f);
    ASSERT_EQ (player.getCrossover(), 500.0f);

    setRaw (*processor, "amp_blend_wet", c.wet);
    setRaw (*processor, "amp_blend_hz", c.hz);
    processor->syncAmpBlend();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), c.dryShare);
    EXPECT_EQ (player.getCrossover(), c.crossover);

    // A value that was not finite never sticks: the next finite one is taken.
    setRaw (*processor, "amp_blend_wet", 0.9f);
    setRaw (*processor, "amp_blend_hz", 700.0f);
    processor->syncAmpBlend();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), 0.1f);
    EXPECT_EQ (player.getCrossover(), 700.0f);
}

// Wet is clamped to 0..1 and subtracted from 1: -0.5 gives a dry share of 1, 1.5 gives 0. The
// crossover is held to 20..2000 Hz, except that 20000 and above means 20000: 19999 becomes 2000,
// while 1.0e6 becomes 20000. NaN and both infinities leave the previous pair, 0.4 at 500 Hz, in
// place.
INSTANTIATE_TEST_SUITE_P (Table, AmpProcessorBlendValues,
                          ::testing::Values (BlendCase { 1.0f, 500.0f, 0.0f, 500.0f },
                                             BlendCase { 0.25f, 800.0f, 0.75f, 800.0f },
                                             BlendCase { 0.0f, 2000.0f, 1.0f, 2000.0f },
                                             BlendCase { -0.5f, 10.0f, 1.0f, 20.0f },
                                             BlendCase { 1.5f, 2500.0f, 0.0f, 2000.0f },
                                             BlendCase { 0.5f, 19999.0f, 0.5f, 2000.0f },
                                             BlendCase { 0.5f, 20000.0f, 0.5f, 20000.0f },
                                             BlendCase { 0.5f, 1.0e6f, 0.5f, 20000.0f },
                                             BlendCase { 0.5f, -100.0f, 0.5f, 20.0f },
                                             BlendCase { nan, nan, 0.4f, 500.0f },
                                             BlendCase { inf, inf, 0.4f, 500.0f },
                                             BlendCase { -inf, -inf, 0.4f, 500.0f }));

TEST (AmpProcessorBlend, ADeviceWithoutBlendBlendsTheWholeBand)
{
    auto processor = test::makeProcessor (withoutDeviceBlend());
    processor->stopTimer();
    setRaw (*processor, "amp_blend_wet", 0.5f);
    // 300 Hz lies inside the accepted range, so the 20000 expected below comes from the device
    // flag and not from clamping. The wet share still counts.
    setRaw (*processor, "amp_blend_hz", 300.0f);
    processor->syncAmpBlend();

    const auto& player = processor->getCapturedBlock().getPlayer();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), 0.5f);
    EXPECT_EQ (player.getCrossover(), 20000.0f);
}

TEST (AmpProcessorBlend, TheChannelsBlendWinsOverTheParameter)
{
    auto processor = test::makeProcessor (withChannelBlend());
    processor->stopTimer();
    const auto channelWet = processor->getEngine()->ampBlend();
    ASSERT_TRUE (channelWet.has_value());
    // 0.9 would give a dry share of 0.1, which neither kind of row can produce (0.75 or 0.25), so
    // the check tells the two sources apart.
    setRaw (*processor, "amp_blend_wet", 0.9f);
    processor->syncAmpBlend();
    EXPECT_FLOAT_EQ (processor->getCapturedBlock().getPlayer().getCleanAmount(), 1.0f - *channelWet);

    // Without a channel blend the parameter decides.
    auto plain = test::makeProcessor (withBlend());
    plain->stopTimer();
    setRaw (*plain, "amp_blend_wet", 0.9f);
    plain->syncAmpBlend();
    EXPECT_FLOAT_EQ (plain->getCapturedBlock().getPlayer().getCleanAmount(), 0.1f);
}

TEST (AmpProcessorBlend, TheHeartbeatAndPreparationCarryTheBlend)
{
    auto processor = test::makeProcessor (withBlend());
    processor->stopTimer();
    const auto& player = processor->getCapturedBlock().getPlayer();

    // No call to syncAmpBlend here: the wet share has to arrive through the tick and the crossover
    // through the preparation.
    setRaw (*processor, "amp_blend_wet", 0.3f);
    processor->tick();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), 0.7f);

    setRaw (*processor, "amp_blend_hz", 900.0f);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (player.getCrossover(), 900.0f);
}

TEST (AmpProcessorBlend, FitPlanningStartsWithTheFirstBlendUpdateOnTheMessageThread)
{
    // A host that prepares on its own thread carries the blend but leaves the
    // fits, which belong to the message thread, to the next heartbeat.
    auto processor = test::makeProcessor (withBlend());
    processor->stopTimer();
    auto& block = processor->getCapturedBlock();
    setRaw (*processor, "amp_blend_wet", 0.2f);

    std::thread host ([&] { processor->prepareToPlay (48000.0, 256); });
    // Joining before the checks means the player and the fit state are read only after the host
    // thread has finished with them.
    host.join();
    EXPECT_FALSE (block.fitsStarted());
    EXPECT_FLOAT_EQ (block.getPlayer().getCleanAmount(), 0.8f);

    processor->tick();
    EXPECT_TRUE (block.fitsStarted());

    // A product without the blend never plans fits.
    auto plain = test::makeProcessor();
    plain->stopTimer();
    plain->prepareToPlay (48000.0, 256);
    plain->tick();
    EXPECT_FALSE (plain->getCapturedBlock().fitsStarted());
}

TEST (AmpProcessorBlend, TheBlendDirtyMarksAreClearedOnlyWhenTheFirstIsRaised)
{
    auto processor = test::makeProcessor (withBlend());
    processor->stopTimer();
    auto& marks = processor->getCapturedBlock().blendDirty;

    // Only the first mark decides. While it is down the other two stay as they are; once it is up,
    // one update clears all three.
    marks = { false, true, true };
    processor->syncAmpBlend();
    EXPECT_EQ (marks, (std::array<bool, 3> { false, true, true }));

    marks = { true, true, false };
    processor->syncAmpBlend();
    EXPECT_EQ (marks, (std::array<bool, 3> {}));
}
} // namespace

namespace
{
/** Plays a quiet 220 Hz tone through the processor for the given blocks. Returns
    the share of the last block's output energy that is not the tone itself
    (what a least-squares fit of a 220 Hz sine and cosine leaves). */
double playTone (AmpProcessor& processor, double& phase, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Overwritten by each block, so after the loop it holds the phases of the last one, matching
    // what is left in the buffer. At least one block is needed, or there is nothing to fit.
    std::vector<double> phases (256);

    // The caller owns the phase and it runs on from call to call, so consecutive calls form one
    // unbroken tone; a jump would itself add energy beside the tone.
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
        {
            phases[(size_t) i] = phase;
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.05f * (float) std::sin (phase));
        }

        processor.processBlock (buffer, midi);
    }

    // Sums for the fit y = a * sin + b * cos. A block of 256 samples holds about 1.17 periods of
    // 220 Hz, so sine and cosine are not orthogonal over it and the mixed sum sc cannot be
    // dropped.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
    for (int i = 0; i < 256; ++i)
    {
        const auto s = std::sin (phases[(size_t) i]), c = std::cos (phases[(size_t) i]);
        const double y = buffer.getSample (0, i);
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c, yy += y * y;
    }

    // Solves the two normal equations by determinants. What remains of the energy yy after taking
    // off a * ys + b * yc is the residue. A silent block returns 1, so silence cannot pass for a
    // pure tone.
    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return yy > 0.0 ? (yy - a * ys - b * yc) / yy : 1.0;
}
} // namespace

TEST (AmpProcessorBlend, AFullDryShareReplacesTheCaptureByTheCleanInput)
{

    auto processor = test::makeProcessor (withBlend());
    processor->stopTimer();
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    // Convolving with a single sample of 1 returns the input, so the cabinet adds no colour of its
    // own to the measurements.
    const auto unitImpulse = cabir::writeWav ({ 1.0f });
    EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));

    double phase = 0.0;
    // Reference taken before the capture is chosen. 200 blocks are a little over one second at 48
    // kHz, and only the last is measured, which gives transients time to fade.
    const auto clean = playTone (*processor, phase, 200);

    auto& block = processor->getCapturedBlock();
    block.devices = { test::sharedCapture ("A2.nam") };
    block.select (0);
    // The load needs both ticks and audio blocks to go through, and the capture may end up in
    // either of the two slots.
    ASSERT_TRUE (test::runUntil ([&]
    {
        processor->tick();
        playTone (*processor, phase, 1);
        return block.slotKey (0) == "A2.nam" || block.slotKey (1) == "A2.nam";
    }));
    const auto captured = playTone (*processor, phase, 200);
    ASSERT_GT (captured, 100.0 * clean) << "the capture must colour the tone for this check";

    // The crossover is still at its default of 20000 Hz, so a wet share of 0 makes the whole band
    // dry.
    setRaw (*processor, "amp_blend_wet", 0.0f);
    processor->tick();
    const auto blended = playTone (*processor, phase, 200);
    EXPECT_LT (blended, 0.1 * captured) << "clean " << clean << " captured " << captured;
}

TEST (AmpProcessorBlendThreads, AHostPreparingOnItsThreadTakesTheChannelBlendTheMessageThreadSaw)
{
    auto processor = test::makeProcessor (withChannelBlend());
    processor->stopTimer();
    // The cast is unchecked and relies on this product's engine being a channels::Engine.
    auto& channels = static_cast<channels::Engine*> (processor->getEngine())->getChannels();
    auto& player = processor->getCapturedBlock().getPlayer();
    const auto rows = (int) channels.getChannelSet().channels.size();
    const juce::Identifier active ("active");
    processor->syncAmpBlend();

    // The message thread switches channels in the state tree while the host
    // prepares again and again. A host pauses between preparations; one that
    // never did would keep the set-up lock from the message thread for as long
    // as the scheduler favours it, which on a small machine is unbounded.
    std::atomic<bool> stop { false };
    std::thread host ([&]
    {
        while (! stop.load())
        {
            processor->prepareToPlay (48000.0, 256);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        channels.setNode().setProperty (active, i % rows, nullptr);
        processor->syncAmpBlend();
        juce::Thread::yield();
    }

    stop.store (true);
    host.join();

    // The host has been joined and the last update came from this thread, so the player must show
    // the blend of the last channel chosen.
    EXPECT_FLOAT_EQ (player.getCleanAmount(), 1.0f - *processor->getEngine()->ampBlend());

    // Switched to a neighbour, which blends otherwise: the host's preparation
    // keeps the blend last seen, the next update on the message thread takes the new one.
    const auto before = player.getCleanAmount();
    channels.setNode().setProperty (active, (channels.activeChannel() + 1) % rows, nullptr);
    std::thread ([&] { processor->prepareToPlay (48000.0, 256); }).join();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), before);

    processor->syncAmpBlend();
    EXPECT_FLOAT_EQ (player.getCleanAmount(), 1.0f - *processor->getEngine()->ampBlend());
    // Had the neighbour the same blend, the checks above would hold without any switch; this one
    // rules that out.
    EXPECT_NE (player.getCleanAmount(), before);
}
