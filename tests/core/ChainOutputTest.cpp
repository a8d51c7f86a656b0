// The whole chain's output, sample for sample, against hashes recorded from the
// chain before its shortcuts (skipping silent stages, running one model for two
// alike channels): the defaults, Mono mode, different channels, channels that part
// in the middle of a block, and a reverb and delay switched off until their tails
// have died and on again.
//
// The amp stage plays an identity capture and the cabinet a unit impulse: their
// arithmetic is exact on every CPU (the capture kernels and the impulse-response
// synthesis are not), so the hashes hold wherever the tests run. The model's own
// twin shortcut is checked against separate runs in the capture tests.
//
// Re-record (only when the chain's sound is meant to change) with
//   SORRELWICK_RECORD_CHAIN=1 test_core --gtest_filter='ChainOutput.*'

#include "ProcessorDriving.h"
#include "TestProduct.h"
#include "SharedCaptures.h"
#include "support/PluckedString.h"
#include "cabinet/ir/RenderedIrWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
using namespace tamsvik;

constexpr double rate = 48000.0;
constexpr int block = 64;
// The cabinet's convolution rounds alike only at the same place in its longest
// partition's cycle: every wait is a whole number of them.
constexpr int cabinetCycle = 2048;

juce::File fixtureFile() { return test::testDataFolder().getChildFile ("chain/outputs.txt"); }


/** FNV-1a over the bits of the samples. */
struct Hash
{
    std::uint64_t value = 1469598103934665603ull;

    void add (const float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);

            for (int b = 0; b < 4; ++b)
                value = (value ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
        }
    }

    juce::String text() const { return juce::String::toHexString ((juce::int64) value); }
};

void set (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One case: what the right input plays, and what happens along the way. */
struct Case
{
    const char* name;
    bool mono = false;
    /** The sample from which the right input plays a guitar of its own; -1 never. */
    int rightPartsAt = -1;
    /** Reverb and delay off from this second until 30 s later (the longest echo
        takes about 20 s to die and 6 s more to leave the line); -1 never. */
    double effectsOffAt = -1.0;
    double seconds = 3.0;
};

void playSilence (AmpProcessor& processor, int samples)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int done = 0; done < samples; done += block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

/** A processor at its defaults, the identity capture loaded and the cabinet in,
    after silence long enough for every glide and fade to have reached its end. */
std::unique_ptr<AmpProcessor> readyProcessor (int extraCycles)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    const auto unitImpulse = cabir::writeWav ({ 1.0f });

    if (! processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()))
        return nullptr;

    auto& captured = processor->getCapturedBlock();
    captured.devices = { test::sharedCapture ("trainer_identity_linear_1.nam") };
    captured.select (0);

    const bool ready = test::runUntil ([&]
    {
        processor->tick();
        playSilence (*processor, cabinetCycle);
        return (captured.slotKey (0) == "trainer_identity_linear_1.nam"
                || captured.slotKey (1) == "trainer_identity_linear_1.nam")
            && processor->getCabinetPool().getNumJobs() == 0 && processor->getModelPool().getNumJobs() == 0;
    });

    if (! ready)
    {
        std::fprintf (stderr, "slots '%s' '%s', cabinet jobs %d, model jobs %d\n", captured.slotKey (0).c_str(),
                      captured.slotKey (1).c_str(), processor->getCabinetPool().getNumJobs(), processor->getModelPool().getNumJobs());
        return nullptr;
    }

    for (int i = 0; i < 5; ++i)
    {
        processor->tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // The cabinet plays the impulse given it, not the missing factory file.
    processor->getAudioEngine().setCabinetMissing (false);
    playSilence (*processor, (int) (2.0 * rate) + extraCycles * cabinetCycle);
    return processor;
}

/** Renders a case; returns the hash of both output channels. */
juce::String render (const Case& c, int extraCycles = 0)
{
    auto processor = readyProcessor (extraCycles);

    if (processor == nullptr)
        return "not ready";

    if (c.mono)
        set (*processor, ids::stereoMode, 0.0f);

    // Struck again every 0.4 s.
    const test::PluckedString::Touch touch { 0.995f, 0.6f, 0.0f, 19200 };
    juce::Random leftNoise (3), rightNoise (4);
    test::PluckedString left (rate, 110.0, leftNoise, touch), right (rate, 164.8, rightNoise, touch);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Hash hash;
    const int total = (int) (c.seconds * rate) / block * block;
    const int offAt = c.effectsOffAt >= 0.0 ? (int) (c.effectsOffAt * rate) : -1;
    const int onAt = c.effectsOffAt >= 0.0 ? offAt + (int) (30.0 * rate) : -1;

    for (int start = 0; start < total; start += block)
    {
        if (onAt >= 0 && start == onAt / block * block)
        {
            // By now the tails have died, and the stages only keep time.
            EXPECT_TRUE (processor->getAudioEngine().reverb().isResting()) << c.name;
            EXPECT_TRUE (processor->getAudioEngine().delay().isResting()) << c.name;
        }

        if (offAt >= 0 && (start == offAt / block * block || start == onAt / block * block))
        {
            const float on = start == onAt / block * block ? 1.0f : 0.0f;
            set (*processor, ids::reverbOn, on);
            set (*processor, ids::delayOn, on);
        }

        for (int i = 0; i < block; ++i)
        {
            const auto l = left.next();
            const bool parted = c.rightPartsAt >= 0 && start + i >= c.rightPartsAt;
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, parted ? right.next() : l);
        }

        processor->processBlock (buffer, midi);
        hash.add (buffer.getReadPointer (0), block);
        hash.add (buffer.getReadPointer (1), block);
    }

    return hash.text();
}

std::map<juce::String, juce::String> readFixtures()
{
    std::map<juce::String, juce::String> entries;
    juce::StringArray lines;
    lines.addLines (fixtureFile().loadFileAsString());

    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            entries[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false).trim();

    return entries;
}

const Case cases[] = {
    { "defaults" },
    { "mono", true },
    { "different", false, 0 },
    { "parting-mid-block", false, 48000 + 37 },
    { "mono-different", true, 0 },
    { "effects-off-and-on", false, -1, 1.0, 34.0 },
};
} // namespace

TEST (ChainOutput, EveryCaseRendersAsRecorded)
{
    const bool record = std::getenv ("SORRELWICK_RECORD_CHAIN") != nullptr;
    const auto fixtures = readFixtures();
    juce::String written = "# Hashes of the whole chain's output, one case a line (ChainOutputTest.cpp).\n";

    if (! record)
    {
        ASSERT_TRUE (fixtureFile().existsAsFile()) << fixtureFile().getFullPathName();
    }

    for (const auto& c : cases)
    {
        const auto hash = render (c);
        written << c.name << " " << hash << "\n";

        if (! record)
        {
            const auto expected = fixtures.find (c.name);
            ASSERT_NE (expected, fixtures.end()) << c.name;
            EXPECT_EQ (hash, expected->second) << c.name;
        }
    }

    if (record)
    {
        ASSERT_TRUE (fixtureFile().replaceWithText (written));
    }
}

TEST (ChainOutput, RendersAlikeAfterAnyLengthOfSilence)
{
    // What the hashes rest on: however long the load took, the chain then plays the same.
    EXPECT_EQ (render (cases[3]), render (cases[3], 29));
}
