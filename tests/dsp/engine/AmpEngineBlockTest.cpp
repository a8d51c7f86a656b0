/*
 * Drives the engine through EngineRig, whose amp records the size, width and peak of what it is
 * given, to check how host buffers reach the core. Buffers are cut into chunks no larger than the
 * prepared size, narrow ones are widened, and MIDI is read without being changed. The later tests
 * require the sound to be independent of that cutting, and processing to run without allocating
 * even while switches are under way. Parameters and the amp's latency are set before prepare
 * wherever a test needs a settled start.
 */
#include "EngineFixture.h"

#include "support/AllocationGuard.h"

#include <cmath>

using namespace tamsvik;
using tamsvik::test::EngineRig;

namespace
{
    struct ChunkCase
    {
        // A prepared size of 0 means that prepare is not called at all.
        int prepared, hostBlock;
        std::vector<int> chunks;
    };

    class EngineChunks : public ::testing::TestWithParam<ChunkCase> {};
}

TEST_P (EngineChunks, HostBlocksAreCutIntoPreparedSizedChunksInOrder)
{
    const auto& c = GetParam();
    EngineRig rig;

    if (c.prepared > 0)
        rig.prepare (48000.0, c.prepared);

    juce::AudioBuffer<float> buffer (2, c.hostBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);

    // The count has to match before the recorded sizes are indexed.
    ASSERT_EQ (rig.amp.calls, (int) c.chunks.size());

    for (size_t i = 0; i < c.chunks.size(); ++i)
        EXPECT_EQ (rig.amp.chunkSizes[i], c.chunks[i]) << i;
}

// 773 is three chunks of 256 and a rest of 5; the rest is handed over at its real length and not
// padded.
INSTANTIATE_TEST_SUITE_P (Table, EngineChunks, ::testing::Values (
    ChunkCase { 256, 773, { 256, 256, 256, 5 } },
    ChunkCase { 256, 256, { 256 } },
    ChunkCase { 256, 100, { 100 } },
    ChunkCase { 1, 3, { 1, 1, 1 } },
    ChunkCase { 0, 1000, { 1000 } }));   // not prepared: the core sees the whole block

TEST (EngineBlocks, AMonoHostBufferGoesThroughTwoScratchChannels)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> mono (1, 100);
    mono.clear();
    mono.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    rig.engine->processBlock (mono, midi);

    ASSERT_EQ (rig.amp.calls, 2);
    EXPECT_EQ (rig.amp.chunkChannels[0], 2) << "the core processes the engine's width";
    EXPECT_EQ (rig.amp.chunkSizes[0], 64);
    EXPECT_EQ (rig.amp.chunkSizes[1], 36);
}

TEST (EngineBlocks, AClearedNarrowBufferGivesTheCoreSilence)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> first (1, 64), cleared (1, 64);
    first.clear();
    first.setSample (0, 3, 0.9f);
    juce::MidiBuffer midi;
    rig.engine->processBlock (first, midi);
    // Shows that the loud block did reach the amp, without which the low peak expected next would
    // prove nothing.
    EXPECT_GT (rig.amp.lastInputPeak, 0.5f);

    cleared.clear();
    // The one host channel is copied into a wider scratch buffer, so every chunk must overwrite
    // what the previous one left there; stale samples would read near 0.9.
    rig.engine->processBlock (cleared, midi);
    EXPECT_LT (rig.amp.lastInputPeak, 0.05f) << "only the input filter's ringing, not the last block's samples";
}

TEST (EngineBlocks, NoChannelsRunNoCore)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> none (0, 256);
    juce::MidiBuffer midi;
    rig.engine->processBlock (none, midi);
    EXPECT_EQ (rig.amp.calls, 0);
}

// Controller 22 arrives as 100 and then 64, and only 64 may remain. Events on channels 10 and 3
// are both taken, and the values are read back without naming a channel. Note 60 must not be
// mistaken for controller 60, whose empty slot reads -1.
TEST (EngineBlocks, MidiSlotsKeepTheLatestValuesAndTheBufferStaysAsItCame)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (10, 3), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, 100), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, 64), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 4);
    rig.engine->processBlock (buffer, midi);

    EXPECT_EQ (midi.getNumEvents(), 5);
    EXPECT_EQ (rig.engine->midiSlots().takeProgram(), 3);
    EXPECT_EQ (rig.engine->midiSlots().takeController (22), 64);
    EXPECT_EQ (rig.engine->midiSlots().takeController (60), -1);
}

//==============================================================================
// Steady settings: the output depends neither on how the host cuts its blocks
// nor on the prepared size.
namespace
{
    struct EqualityCase
    {
        double rate;
        int prepared, hostBlock;
    };

    class EngineBlockInvariance : public ::testing::TestWithParam<EqualityCase> {};

    std::vector<std::vector<float>> render (double rate, int prepared, int hostBlock, const std::vector<float>& signal)
    {
        // A new rig for each run, so no filter, delay or fade state carries over from one render
        // to the next.
        EngineRig rig;
        rig.allStagesOn();
        rig.amp.gain = 1.5f;
        rig.amp.latency = 7;
        rig.prepare (rate, prepared);
        return tamsvik::test::playThrough (*rig.engine, signal, 2, hostBlock);
    }
}

TEST_P (EngineBlockInvariance, MatchesOneLongBlock)
{
    const auto& c = GetParam();
    const auto signal = tamsvik::test::testSignal (4096, c.rate, 3, 0.6f);
    const auto reference = render (c.rate, 4096, 4096, signal);
    const auto chunked = render (c.rate, c.prepared, c.hostBlock, signal);

    // Exact equality, so everything the engine carries from sample to sample must pass over chunk
    // borders unchanged; a smoother stepped once per chunk, for instance, would fail here.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ (chunked[ch][i], reference[ch][i]) << "channel " << ch << " sample " << i;

    float peak = 0.0f;
    for (auto v : reference[0])
        peak = std::max (peak, std::abs (v));
    // Two silent outputs would also be equal, so the reference has to contain signal.
    EXPECT_GT (peak, 0.1f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, EngineBlockInvariance, ::testing::ValuesIn ([]
{
    std::vector<EqualityCase> cases;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const int block : { 1, 31, 64, 256, 1000, 4096 })
            cases.push_back ({ rate, block, block });

        cases.push_back ({ rate, 256, 4096 });   // the engine cuts the host's block
        cases.push_back ({ rate, 4096, 100 });   // the host gives less than prepared
    }
    return cases;
}()));

//==============================================================================
TEST (EngineBlocks, ProcessBlockDoesNotAllocate)
{
    EngineRig rig;
    rig.allStagesOn();
    rig.amp.latency = 12;
    rig.prepare (48000.0, 256);
    rig.engine->setDemoClipOn (false);

    // The three buffers take different paths: 773 samples are cut into chunks, one channel goes
    // through the scratch buffer, and 17 samples stay below the prepared size. They are created
    // before the count starts.
    juce::AudioBuffer<float> stereo (2, 773), mono (1, 300), small (2, 17);
    const auto signal = tamsvik::test::testSignal (773, 48000.0);
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, signal.data(), 773);
    mono.copyFrom (0, 0, signal.data(), 300);
    small.copyFrom (0, 0, signal.data(), 17);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 5), 0);

    // Warm the paths once, then count.
    rig.engine->processBlock (stereo, midi);

    const tamsvik::test::ScopedAllocationCount allocations;

    for (int round = 0; round < 4; ++round)
    {
        // Bypass is on in round 2 only and the amp changes state from round to round, so fades in
        // both directions fall inside the count. A round plays 773 + 300 + 17 = 1090 samples, more
        // than the 720 of a 15 ms fade.
        rig.setBypass (round == 2);
        rig.params.set ("preamp_on", round % 2 == 0 ? 1.0f : 0.0f);
        rig.engine->processBlock (stereo, midi);
        rig.engine->processBlock (mono, midi);
        rig.engine->processBlock (small, midi);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
