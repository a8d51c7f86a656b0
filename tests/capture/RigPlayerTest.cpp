/*
 * Tests a player that crossfades between two model slots and adds delays, filters, a blend, a
 * clean match and a scope tap, and also tests its building blocks on their own. Most player tests
 * follow one pattern: post a loaded stage for a slot, request stages and a position, run chunks
 * until levels and smoothers settle, then check the last chunk. The slots just multiply by a
 * constant, so the expected samples follow from arithmetic. In the fixture a running sample
 * position links the chunks, so a signal continues across runs.
 */
#include "capture/rig/RigPlayer.h"
#include "capture/rig/ToneCurves.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <thread>

using namespace quorvane::rigplayer;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

/** A model slot that scales its input and reports a fixed latency. */
class ScalingSlot final : public ModelSlot
{
public:
    explicit ScalingSlot (float g = 1.0f, int latency = 0) : gain (g), latencySamplesValue (latency) {}

    bool process (float** channels, int numChannels, int numSamples, bool) noexcept override
    {
        ++calls;

        // A call without channels carries only a length. Counting it apart lets tests see that a
        // switched-off or parked slot is still being called.
        if (numChannels == 0)
            drained += (uint64_t) numSamples;

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= gain;

        return true;
    }

    int latencySamples() const noexcept override { return latencySamplesValue; }
    uint64_t drainedSamples() const noexcept override { return drained; }

    float gain;
    int latencySamplesValue;
    int calls = 0;
    uint64_t drained = 0;
};

struct PlayerFixture : testing::Test
{
    RigPlayer player;
    ScalingSlot a { 1.0f }, b { 1.0f };
    std::vector<float> buffer[2] { std::vector<float> (block), std::vector<float> (block) };

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no fixture test works on an
        // unprepared player.
        ASSERT_TRUE (player.prepare (rate, block, 2));
        player.setSlots (&a, &b);
    }

    // Puts stage 1 into slot A and stage 2 into slot B while A is the one heard. The single chunk
    // between the two posts lets the player take the first load before the second arrives. The
    // eight chunks after it give the second load time to be taken, with silence as the input.
    void loadBoth()
    {
        player.postSlotLoaded (0, 1, 0, 0);
        player.requestCrossfade (1, 2, 0.0);
        run ([] (int) { return 0.0f; }, 1);
        player.postSlotLoaded (1, 2, 0, 0);
        run ([] (int) { return 0.0f; }, 8);
    }

    /** Runs chunks of a signal; returns the last chunk of channel 0. */
    template <typename Signal>
    const std::vector<float>& run (Signal signal, int chunks)
    {
        // The buffers are processed in place and reused, so the returned reference shows this
        // output only until the next run. Tests that need it longer copy it with plain auto.
        for (int k = 0; k < chunks; ++k)
        {
            for (int i = 0; i < block; ++i)
                buffer[0][(size_t) i] = buffer[1][(size_t) i] = signal (position + i);

            position += block;
            float* io[2] = { buffer[0].data(), buffer[1].data() };
            EXPECT_TRUE (player.process (io, 2, block));
        }

        return buffer[0];
    }

    static float dc (int) { return 1.0f; }

    int position = 0;
};

TEST (RigPlayer, StartsUnpreparedWithNoRig)
{
    RigPlayer player;
    EXPECT_EQ (player.getSampleRate(), 48000.0);
    EXPECT_FALSE (player.isPrepared());
    EXPECT_FALSE (player.hasRig());
    EXPECT_FALSE (player.hasPendingRequest());
    EXPECT_EQ (player.slotIndex (0), -1);
    EXPECT_EQ (player.slotIndex (1), -1);

    float sample = 0.0f;
    float* io[1] = { &sample };
    // An unprepared player refuses the call but still counts it.
    EXPECT_FALSE (player.process (io, 1, 1));
    EXPECT_EQ (player.callCount(), 1u);
}

TEST_F (PlayerFixture, RefusesBadArgumentsAndCountsEveryCall)
{
    float* io[2] = { buffer[0].data(), buffer[1].data() };
    float* three[3] = { buffer[0].data(), buffer[1].data(), buffer[1].data() };
    // Zero samples make a valid, empty call. The other four calls are refused: a negative sample
    // or channel count, a null channel array, and three channels where two were prepared. Refused
    // calls count too, hence 5.
    EXPECT_TRUE (player.process (io, 2, 0));
    EXPECT_FALSE (player.process (io, 2, -1));
    EXPECT_FALSE (player.process (io, -1, 8));
    EXPECT_FALSE (player.process (nullptr, 2, 8));
    EXPECT_FALSE (player.process (three, 3, 8));
    EXPECT_EQ (player.callCount(), 5u);
}

TEST_F (PlayerFixture, IdentitySlotPassesTheSignalOnceTheLevelHasRisen)
{
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    // Eight chunks are 512 samples, enough for the output level to rise from silence to full.
    const auto out = run (dc, 8);

    for (auto v : out)
        EXPECT_NEAR (v, 1.0f, 1e-6f);

    EXPECT_EQ (player.currentStage (0), 1u);
}

// A load posted for the old models while no audio ran (a host preparing, say)
// must not land in a slot after the reset that a new selection asks for.
TEST_F (PlayerFixture, AResetWithdrawsASlotLoadTheAudioHasNotTaken)
{
    player.postSlotLoaded (1, 3, 0, 0);
    player.resetCrossfade();
    // This asks for exactly the stage that was posted before the reset, so a load that survived
    // the reset would be taken and show up as stage 3.
    player.requestCrossfade (0, 3, 1.0);
    run (dc, 8);

    EXPECT_EQ (player.currentStage (1), 0u);

    // A load posted after the reset plays as usual.
    player.postSlotLoaded (1, 3, 0, 0);
    run (dc, 8);
    EXPECT_EQ (player.currentStage (1), 3u);
}

TEST_F (PlayerFixture, LongBlocksRunAsChunksAndNullChannelsAreSilence)
{
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    // 197 samples make three full chunks and a tail of five, more than the block size given to
    // prepare. The null second channel must not make the call fail.
    std::vector<float> longBlock (block * 3 + 5, 1.0f);
    float* io[2] = { longBlock.data(), nullptr };
    ASSERT_TRUE (player.process (io, 2, (int) longBlock.size()));

    for (auto v : longBlock)
        EXPECT_NEAR (v, 1.0f, 1e-6f);
}

TEST_F (PlayerFixture, DroppingAChannelClearsOnlyItsAlignmentHistory)
{
    // The last argument is an alignment delay of four samples, so after the run each channel's
    // history still holds ones.
    player.postSlotLoaded (0, 1, 0, 4);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    std::vector<float> left (block, 0.0f);
    float* io[1] = { left.data() };
    ASSERT_TRUE (player.process (io, 1, block));
    EXPECT_EQ (left[0], 1.0f) << "channel 0 keeps its history";

    // Back on two channels, a history kept from before the drop would put its old ones out first
    // on channel 1.
    run ([] (int) { return 0.0f; }, 1);
    const auto& right = buffer[1];
    EXPECT_EQ (right[0], 0.0f) << "channel 1 starts from silence after it was dropped";
}

TEST_F (PlayerFixture, CrossfadeMovesAQuarterPerChunk)
{
    b.gain = 0.0f;
    loadBoth();
    run (dc, 4);
    player.requestCrossfade (1, 2, 1.0);

    // Slot B is silent, so the output is the weight of slot A, which falls linearly within each chunk.
    for (const auto end : { 0.75f, 0.5f, 0.25f, 0.0f })
    {
        // The weight falls by 0.25 over 64 samples. The first sample is already one step along, 1
        // - 0.25 / 64 = 0.996 in the first chunk, and the last sample lands on the chunk's end
        // value.
        const auto& out = run (dc, 1);
        EXPECT_NEAR (out.back(), end, 1e-5f);
        EXPECT_NEAR (out.front(), end + 0.25f - 0.25f / block, 1e-5f);
    }

    EXPECT_NEAR (run (dc, 1).front(), 0.0f, 1e-6f);

    EXPECT_NEAR (player.crossfadePosition(), 1.0, 1e-12);
}

TEST_F (PlayerFixture, OffPassesTheDryDelayedByTheLargerLatencyAndStillCallsTheSlots)
{
    a.gain = 0.5f;
    // No stage is loaded into slot B, yet its latency of 10 sets the delay of the dry signal,
    // because the larger of the two slots counts.
    b.latencySamplesValue = 10;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    player.setOff (true);
    // This chunk takes up the ramp to dry, which at 0.05 a sample needs 20 of the 64 samples. The
    // chunks after it are purely dry and can be compared exactly.
    const auto ramp = run ([] (int i) { return (float) (i % 50); }, 1);
    EXPECT_NEAR (player.currentMix(), 0.0f, 1e-6f);

    const auto callsBefore = a.calls;
    const auto out = run ([] (int i) { return (float) (i % 50); }, 3);

    // The signal consists of whole numbers, so exact comparison works. After 12 chunks the
    // position is 768, and the first sample must be (768 - 64 - 10) % 50 = 44.
    for (int i = 0; i < block; ++i)
        EXPECT_EQ (out[(size_t) i], (float) ((position - block + i - 10) % 50)) << i;

    EXPECT_EQ (a.calls, callsBefore + 3);
    // Drained samples grow only on calls without channels, so the slot was kept running without
    // being given audio.
    EXPECT_GT (a.drained, 0u);
    (void) ramp;
}

TEST_F (PlayerFixture, SwitchingOnRampsTheMixFromTheDry)
{
    a.gain = 0.0f;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    player.setOff (true);
    run (dc, 4);

    player.setOff (false);
    // Unlike the crossfade, the mix steps after a sample: sample 0 is still fully dry and sample
    // 10 has 10 * 0.05 = 0.5 of the model. The ramp ends after 20 samples, well before sample 30.
    const auto out = run (dc, 1);

    // The mix climbs 0.05 a sample from 0: the output fades from the dry signal to the model's silence.
    EXPECT_NEAR (out[0], 1.0f, 1e-6f);
    EXPECT_NEAR (out[10], 0.5f, 1e-5f);
    EXPECT_NEAR (out[30], 0.0f, 1e-6f);
}

TEST_F (PlayerFixture, OutputGainIsSmoothedToItsTarget)
{
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);
    player.setOutputGain (0.5f);

    // One chunk is too short for the smoother to arrive, so the gain has to be on its way down but
    // still above 0.5. The 300 chunks that follow are 19200 samples, or 0.4 s.
    const auto first = run (dc, 1);
    EXPECT_GT (first.back(), 0.5f);
    EXPECT_LT (first.back(), 1.0f);
    EXPECT_LT (first.back(), first.front());

    const auto settled = run (dc, 300);
    EXPECT_NEAR (settled.back(), 0.5f, 1e-4f);
}

// Returns the RMS of the last chunk, after 199 chunks in which filters settle. The frequency must
// be a multiple of 750 Hz: 48000 / 750 = 64, so a chunk then holds whole cycles and the result
// does not depend on the phase.
double rmsOfSine (PlayerFixture& f, double hz)
{
    const auto out = f.run ([hz] (int i) { return (float) std::sin (2.0 * M_PI * hz * i / rate); }, 200);
    double sum = 0.0;

    for (auto v : out)
        sum += (double) v * v;

    return std::sqrt (sum / block);
}

TEST_F (PlayerFixture, PostBandsShapeTheOutput)
{
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    const auto flat = rmsOfSine (*this, 750.0);
    // The sine sits at the centre of the band, where a bell gives its full gain: 6 dB is a ratio
    // of about 1.995. Publishing an empty list takes the band out again.
    ASSERT_TRUE (player.publishBands (1, { designBand (1, 750.0, 6.0, 1.0, rate, 0.5) }));
    const auto boosted = rmsOfSine (*this, 750.0);
    EXPECT_NEAR (20.0 * std::log10 (boosted / flat), 6.0, 0.3);

    ASSERT_TRUE (player.publishBands (1, {}));
    EXPECT_NEAR (rmsOfSine (*this, 750.0), flat, flat * 0.02);
}

TEST_F (PlayerFixture, BlendMixesTheDelayedDry)
{
    a.gain = 0.0f;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    BlendControl blend;
    blend.name = "Mix";
    // The last two values are the dry and the wet gain in dB, and -120 counts as no gain at all.
    // The dry signal of 1 is therefore all that is heard.
    blend.positions = { { "dry", "", 0.0, 0.0, -120.0 } };
    player.setBlend (&blend, "dry");
    EXPECT_NEAR (run (dc, 300).back(), 1.0f, 1e-4f);

    // Polarity acts on the dry part, so the same input of 1 now comes out as -1.
    blend.polarity = -1;
    player.setBlend (&blend, "dry");
    EXPECT_NEAR (run (dc, 300).back(), -1.0f, 1e-4f);
}

TEST_F (PlayerFixture, CleanMatchAtFullAmountGivesTheCleanSignal)
{
    a.gain = 0.0f;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    run (dc, 8);

    // The slot gives silence, so a sine in the output can only come from the clean path. At 0.01
    // radians a sample it lies near 76 Hz, far below the 20000 given here.
    player.setCleanMatch (1.0f, 1.0f, 20000.0f);
    const auto out = run ([] (int i) { return (float) std::sin (i * 0.01); }, 400);

    for (int i = 0; i < block; ++i)
        EXPECT_NEAR (out[(size_t) i], std::sin ((position - block + i) * 0.01), 1e-3) << i;

    // With the amount at 0 the clean path closes again and the silent slot is all that remains.
    player.setCleanMatch (0.0f, 1.0f, 20000.0f);
    EXPECT_NEAR (run (dc, 400).back(), 0.0f, 1e-3f);
}

TEST_F (PlayerFixture, CutFiltersRemoveTheirBand)
{
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    EdgeFilter highPass;
    highPass.hz = 1000.0;
    highPass.dbPerOct = 24;
    player.setCutFilters (highPass, {});
    // A constant signal is 0 Hz and must vanish. 12 kHz lies far above the 1000 Hz corner and
    // keeps the RMS of a full sine, sqrt (0.5) = 0.707, which also shows that the empty second
    // filter cuts nothing there.
    EXPECT_NEAR (run (dc, 100).back(), 0.0f, 1e-4f);
    EXPECT_NEAR (rmsOfSine (*this, 12000.0), std::sqrt (0.5), 0.02);
}

TEST_F (PlayerFixture, ProcessDoesNotAllocate)
{
    b.gain = 0.5f;
    loadBoth();

    ToneControl tone;
    tone.name = "T";
    tone.placement = "post";
    tone.reference = "a";
    tone.defaultValue = "a";
    tone.grid = { 20.0, 20000.0, 3 };
    tone.positions = { { "a", "", 0.0, 0.0, { 3.0, 0.0, -3.0 }, {}, 0.0, 0.0 }, { "b", "", 0.0, 0.0, { 0.0, 0.0, 0.0 }, {}, 0.0, 0.0 } };
    player.rebuildCurves (1, { tone }, {});

    BlendControl blend;
    blend.name = "Mix";
    blend.positions = { { "half", "", 0.0, -6.0, -6.0 } };
    player.setBlend (&blend, "half");
    player.setCleanMatch (0.5f, 1.0f, 300.0f);
    (void) player.publishBands (0, { designBand (0, 200.0, 3.0, 0.7, rate, 0.5) });
    // Halfway between the slots both are heard, so the counted run covers two models and their
    // mix.
    player.requestCrossfade (1, 2, 0.5);
    player.setScopeTapEnabled (true);

    // Counting starts after the curves, bands and blend have been set up, so it covers processing
    // and setOff alone. run writes into buffers the fixture already owns and adds no allocation of
    // its own.
    const tamsvik::test::ScopedAllocationCount allocations;
    run ([] (int i) { return (float) std::sin (i * 0.05); }, 200);
    player.setOff (true);
    run (dc, 20);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (PlayerFixture, ScopeTapHoldsTheInputAndTheOutputOfChannelZero)
{
    a.gain = 2.0f;
    player.setScopeTapEnabled (true);
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    const auto ramp = [] (int i) { return (float) (i % 100) / 100.0f; };
    const auto out = run (ramp, 8);

    std::vector<float> input (block), output (block);
    // The tap was on before the first chunk, so the returned end equals the samples run, 8 * 64 =
    // 512. The input trace is taken ahead of the slot, without its gain of 2.
    ASSERT_EQ (player.readScope (input.data(), output.data(), block), (int64_t) position);

    for (int i = 0; i < block; ++i)
    {
        EXPECT_EQ (input[(size_t) i], ramp (position - block + i)) << i;
        EXPECT_EQ (output[(size_t) i], out[(size_t) i]) << i;
    }

    // The tap gain scales only the scope's copy of the input.
    player.setTapGain (0.5f);
    // The tap gain is given 300 chunks to reach its target. The last sample then has index 19711
    // and ramp value 0.11: the scope shows 0.055 while the output stays at 0.22.
    const auto later = run (ramp, 300);
    player.readScope (input.data(), output.data(), block);
    EXPECT_NEAR (input.back(), 0.5f * ramp (position - 1), 1e-4f);
    EXPECT_NEAR (later.back(), 2.0f * ramp (position - 1), 1e-4f);

    // A request longer than the ring cannot be met and returns -1.
    EXPECT_EQ (player.readScope (input.data(), output.data(), RigPlayer::scopeRingLength + 1), -1);
}

TEST (RigPlayerScopeThreads, AReaderGetsWholeTracesOrARefusalWhileAudioRuns)
{
    ScalingSlot slot;
    RigPlayer player;
    ASSERT_TRUE (player.prepare (rate, block, 1));
    player.setSlots (&slot, nullptr);
    player.setScopeTapEnabled (true);

    // Each value follows from its sample index, so a trace pieced together from two moments shows
    // a wrong value somewhere. Numbers below 1000 are exact in a float, which allows exact
    // comparison.
    const auto valueAt = [] (int64_t i) { return (float) (i % 1000); };
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        std::vector<float> chunk (block);
        float* io[1] = { chunk.data() };

        for (int64_t total = 0; total < 2000 * block; total += block)
        {
            for (int i = 0; i < block; ++i)
                chunk[(size_t) i] = valueAt (total + i);

            (void) player.process (io, 1, block);
        }

        done.store (true);
    });

    std::vector<float> input (4096), output (4096);

    while (! done.load())
    {
        // The result is the index just after the last sample copied. A refusal, or a start with
        // fewer than 4096 samples, gives a smaller number and is skipped.
        const auto end = player.readScope (input.data(), output.data(), (int) input.size());

        if (end < (int64_t) input.size())
            continue;

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (input[i], valueAt (end - (int64_t) input.size() + (int64_t) i)) << "read ending at " << end;
    }

    audio.join();
    // With the writer joined nothing can overwrite the ring during the copy, so this read has to
    // succeed and end at 2000 * 64 = 128000.
    EXPECT_EQ (player.readScope (input.data(), output.data(), (int) input.size()), 2000 * block);
}

TEST_F (PlayerFixture, DiagnosticsCountWarmUpJumpsIdleSlotsAndActivity)
{
    // The warm-up is given in samples, here 256 or four chunks. The slot is still cold after
    // chunks 1, 2 and 3 and warm after the fourth, which makes the count 3.
    player.postSlotLoaded (0, 1, 4 * block, 0);
    player.requestCrossfade (1, 2, 0.0);
    run (dc, 1);
    EXPECT_FALSE (player.isOutputLevelAboveZero()) << "nothing is playable while slot A warms up";
    run (dc, 5);
    EXPECT_TRUE (player.isOutputLevelAboveZero());
    EXPECT_EQ (player.diagnostics().warmingChunks, 3) << "warm after four chunks, counted after each";

    player.postSlotLoaded (1, 2, 0, 0);
    run (dc, 2);
    const auto before = player.diagnostics();
    // The whole move takes four chunks of 0.25, and these are the four jump chunks expected below.
    // The hold of one chunk is set only after the move, so slot A can be parked within the next
    // four chunks.
    player.requestCrossfade (1, 2, 1.0);
    run (dc, 4);
    player.setIdleHold (block);
    run (dc, 4);

    const auto after = player.diagnostics();
    EXPECT_EQ (after.jumpChunks - before.jumpChunks, 4);
    EXPECT_FLOAT_EQ (after.largestJump, 0.25f);
    EXPECT_TRUE (player.isSlotIdle (0)) << "slot A is parked once silent for the hold";
    EXPECT_FALSE (player.isSlotIdle (1));
    EXPECT_GT (after.idleChunks[0], before.idleChunks[0]);
    EXPECT_EQ (after.idleChunks[1], before.idleChunks[1]);
    // The test slot drains on every call without channels, so the parked slot A still counts.
    EXPECT_EQ (after.activeChunks[0] - before.activeChunks[0], 8);
    EXPECT_EQ (after.activeChunks[1] - before.activeChunks[1], 8);
    EXPECT_EQ (after.bothActiveChunks - before.bothActiveChunks, 8);
}

TEST_F (PlayerFixture, BlendInUseIsPublishedAndItsDelayForgetsTheDryOnceSuspended)
{
    a.gain = 0.0f;
    // A latency above one chunk leaves 100 samples of ones in the delays when the player goes off.
    a.latencySamplesValue = 100;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);

    BlendControl blend;
    blend.name = "Mix";
    blend.positions = { { "dry", "", 0.0, 0.0, -120.0 } };
    player.setBlend (&blend, "dry");
    run (dc, 300);
    EXPECT_NEAR (player.blendDryInUse(), 1.0f, 1e-4f);
    EXPECT_NEAR (player.blendWetInUse(), 0.0f, 1e-4f);

    player.setOff (true);
    // Four silent chunks are 256 samples, enough to push 100 ones out of a delay that keeps
    // running. A delay that stands still while off must be cleared instead, or its ones would come
    // out in the chunk checked below.
    run ([] (int) { return 0.0f; }, 4);
    player.setOff (false);

    // The mix delay and the blend delay both held ones when the player went off.
    for (auto v : run ([] (int) { return 0.0f; }, 1))
        EXPECT_EQ (v, 0.0f);
}

TEST (RigPlayerCleanMatch, DroppingAChannelLeavesTheOtherChannelsCrossoverAlone)
{
    // Both players can share this slot because it keeps counters but no signal history.
    ScalingSlot slot { 0.5f };
    RigPlayer players[2];

    for (auto& p : players)
    {
        ASSERT_TRUE (p.prepare (rate, block, 2));
        p.setSlots (&slot, nullptr);
        p.postSlotLoaded (0, 1, 0, 0);
        p.requestCrossfade (1, 0, 0.0);
        p.setCleanMatch (0.7f, 1.0f, 300.0f);
    }

    std::vector<float> channel[2][2];
    int position = 0;

    // Processing is in place, so the sine is written afresh for each player and chunk. Player 0
    // keeps two channels throughout as the reference, and channel 0 of both must match bit for bit
    // before and after chunk 100.
    for (int k = 0; k < 200; ++k, position += block)
    {
        for (int p = 0; p < 2; ++p)
        {
            for (auto& c : channel[p])
            {
                c.resize (block);

                for (int i = 0; i < block; ++i)
                    c[(size_t) i] = (float) std::sin ((position + i) * 0.02);
            }

            // The second player drops channel 1 halfway.
            const int numChannels = p == 1 && k >= 100 ? 1 : 2;
            float* io[2] = { channel[p][0].data(), channel[p][1].data() };
            ASSERT_TRUE (players[p].process (io, numChannels, block));
        }

        for (int i = 0; i < block; ++i)
            ASSERT_EQ (channel[0][0][(size_t) i], channel[1][0][(size_t) i]) << "chunk " << k << ", sample " << i;
    }
}

TEST_F (PlayerFixture, CleanMatchRecoversFromANonFiniteSample)
{
    a.gain = 0.5f;
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);
    player.setCleanMatch (0.7f, 1.0f, 300.0f);
    run ([] (int i) { return (float) std::sin (i * 0.02); }, 100);

    // A single NaN at index 7 of one chunk. A recursive filter would carry it in its state from
    // then on, so the later output is finite only if that state recovers.
    run ([] (int i) { return i % block == 7 ? std::numeric_limits<float>::quiet_NaN() : 0.0f; }, 1);
    const auto out = run ([] (int i) { return (float) std::sin (i * 0.02); }, 200);

    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));

    // Finite samples could also mean that the player went mute. The two samples lie 63 * 0.02 =
    // 1.26 radians apart, so a sine that plays cannot be zero at both.
    EXPECT_GT (std::abs (out.back()) + std::abs (out.front()), 0.0f);
}

TEST (RigPlayerTone, ACurveBuiltBeforePreparationPlaysOncePrepared)
{
    ToneControl tone;
    tone.name = "Level";
    tone.placement = "post";
    tone.reference = "up";
    tone.defaultValue = "up";
    tone.grid = { 20.0, 20000.0, 3 };
    tone.positions = { { "up", "", 0.0, 0.0, { 6.0, 6.0, 6.0 }, {}, 0.0, 0.0 }, { "flat", "", 0.0, 0.0, { 0.0, 0.0, 0.0 }, {}, 0.0, 0.0 } };

    ScalingSlot slot;
    RigPlayer player;
    // The curve is built before prepare and has to survive it. The selection is empty, so the
    // default position "up" applies, and a constant 1 settles at 10^(6/20), about 1.995.
    player.rebuildCurves (1, { tone }, {});
    ASSERT_TRUE (player.prepare (rate, block, 1));
    player.setSlots (&slot, nullptr);
    player.postSlotLoaded (0, 1, 0, 0);
    player.requestCrossfade (1, 0, 0.0);

    std::vector<float> chunk (block);
    float* io[1] = { chunk.data() };

    for (int k = 0; k < 200; ++k)
    {
        std::fill (chunk.begin(), chunk.end(), 1.0f);
        ASSERT_TRUE (player.process (io, 1, block));
    }

    EXPECT_NEAR (chunk.back(), std::pow (10.0f, 6.0f / 20.0f), 0.05f);
}

TEST (RigPlayerModels, TableKeepsDistinctKeysAndRates)
{
    RigPlayer player;
    ModelSet set;
    // The repeated name shares one table entry: three files give two models, mapped as 0, 1, 0.
    for (const auto* name : { "a.nam", "b.nam", "a.nam" })
    {
        ModelFile file;
        file.file = name;
        set.modelFiles.push_back (file);
    }

    player.setModels (set);
    EXPECT_EQ (player.modelCount(), 2);
    EXPECT_EQ (player.modelIndexOfFile(), (std::vector<int> { 0, 1, 0 }));
    // The second argument is the fallback for a model without a stored rate. Storing 0 is not the
    // same as storing nothing: it yields 48000, not the fallback.
    EXPECT_EQ (player.modelRate ("a.nam", 44100.0), 44100.0);
    player.setModelRate ("a.nam", 0.0);
    EXPECT_EQ (player.modelRate ("a.nam", 44100.0), 48000.0);
    player.setModelRate ("b.nam", 96000.0);
    EXPECT_EQ (player.modelRate ("b.nam", 44100.0), 96000.0);
    EXPECT_EQ (player.modelRate ("c.nam", 44100.0), 44100.0);
}

//==============================================================================
TEST (AlignDelay, DelaysGlidesAndClamps)
{
    AlignDelay delay;
    std::vector<float> x (8), scratch (8);

    const auto runRamp = [&] (int start)
    {
        for (int i = 0; i < 8; ++i)
            x[(size_t) i] = (float) (start + i);

        delay.process (0, x.data(), 8, scratch.data());
        // advance comes after process and moves the position on, so that the next ramp finds this
        // one in its history.
        delay.advance (8);
    };

    runRamp (1);
    EXPECT_EQ (x[0], 1.0f);

    // A glide length of 0 applies the delay at once: 9 - 3 = 6 still comes from the first ramp, 16
    // - 3 = 13 from the second.
    delay.setTarget (3, 0);
    runRamp (9);
    EXPECT_EQ (x[0], 6.0f);
    EXPECT_EQ (x[7], 13.0f);

    // Targets are held to the range 0 to 128.
    delay.setTarget (200, 0);
    EXPECT_EQ (delay.targetDelay(), 128);
    delay.setTarget (-5, 0);
    EXPECT_EQ (delay.targetDelay(), 0);

    delay.setTarget (3, 0);
    // At input 17 a delay of 3 gives 14 and a delay of 7 gives 10. The first sample is a quarter
    // of the way, so 13. The fourth is fully at 7, 20 - 7 = 13, and the last is 24 - 7 = 17.
    delay.setTarget (7, 4);
    runRamp (17);
    // Taps glide from 3 to 7 samples back over four samples.
    EXPECT_FLOAT_EQ (x[0], 14.0f + 0.25f * (10.0f - 14.0f));
    EXPECT_FLOAT_EQ (x[3], 10.0f + 3.0f);
    EXPECT_FLOAT_EQ (x[7], 17.0f);
}

TEST (SlotFade, StepAndHold)
{
    // A step of 0 is raised to 1e-9, so a fade still moves, and a step of 5 is held to 1, the
    // whole way in one chunk.
    const struct { double step; double expected; } steps[] = { { 0.25, 0.25 }, { 0.0, 1e-9 }, { 5.0, 1.0 } };

    for (const auto& s : steps)
    {
        SlotFade fade;
        fade.load (0, 1, 0);
        fade.load (1, 2, 0);
        SlotFade::Params params;
        params.stepPerChunk = s.step;
        SlotFade::Step out;
        SlotFade::advance (out, fade, { 1, 2, 1.0 }, 64, params);
        EXPECT_NEAR (out.mixTo, s.expected, 1e-15);
    }

    SlotFade fade;
    // Slot A still needs 1000 samples of warm-up and slot B none, so the fade takes a step of 0.25
    // towards B although the request asks for position 0.
    fade.load (0, 1, 1000);
    fade.load (1, 2, 0);
    SlotFade::Step out;
    SlotFade::advance (out, fade, { 1, 2, 0.0 }, 64, {});
    EXPECT_EQ (out.mixTo, 0.25) << "a slot that is not warm hands over to the warm one";

    SlotFade idle;
    idle.load (0, 1, 0);
    idle.load (1, 2, 0);
    SlotFade::Params hold;
    // 128 samples are two chunks. Slot B is unheard at position 0 and passes that hold within the
    // eight chunks, while slot A is heard and stays awake.
    hold.idleHold = 128;

    for (int i = 0; i < 8; ++i)
        SlotFade::advance (out, idle, { 1, 2, 0.0 }, 64, hold);

    EXPECT_TRUE (idle.idle[1]);
    EXPECT_FALSE (idle.idle[0]);
}

// A slot is filled where the crossfade does not hear it first; an empty slot that the
// crossfade hears is filled too, since it plays nothing: else nothing would ever play.
TEST (SlotFade, AnEmptySlotIsFilledEvenWhereItIsHeard)
{
    const struct { SlotFade::Request request; uint32_t slot; uint64_t stage; } cases[] = {
        { { 1, 0, 0.0 }, 0, 1 }, // the heard slot A is empty
        { { 1, 2, 1.0 }, 1, 2 }, // the unheard slot B goes first
        { { 0, 2, 0.0 }, 1, 2 },
    };

    for (const auto& c : cases)
    {
        SlotFade fade;
        SlotFade::Step out;
        // advance only reports which slot to fill and with which stage. Loading it is up to the
        // caller, through load.
        SlotFade::advance (out, fade, c.request, 64, {});
        ASSERT_TRUE (out.promotion);
        EXPECT_EQ (out.promotionSlot, c.slot);
        EXPECT_EQ (out.promotionStage, c.stage);
    }

    // A heard slot that plays a stage keeps it until the crossfade has left it.
    SlotFade playing;
    playing.load (0, 3, 0);
    SlotFade::Step out;
    SlotFade::advance (out, playing, { 1, 0, 0.0 }, 64, {});
    EXPECT_FALSE (out.promotion);
}

// The plan puts one capture into a slot while the crossfade still hears both: whichever
// slot it names, that slot falls silent, takes the capture and is faded to.
TEST (SlotFade, ACaptureAskedForMidFadeEndsInItsSlot)
{
    for (const auto position : { 0.25, 0.5, 0.75 })
    {
        for (const int into : { 0, 1 })
        {
            SlotFade fade;
            fade.load (0, 3, 0);
            fade.load (1, 2, 0);
            fade.position = position;
            fade.level = 1.0;
            // Only the target slot is given a stage, the other gets 0: for into = 0 the request is
            // { 1, 0, 0.0 }.
            const SlotFade::Request request { into == 0 ? 1u : 0u, into == 1 ? 1u : 0u, (double) into };
            SlotFade::Step out;

            // The reported stage is loaded at once and without warm-up. A full sweep takes four
            // chunks at 0.25 each, so 40 chunks leave ample room to fade away, load and fade back.
            for (int chunk = 0; chunk < 40; ++chunk)
                if (SlotFade::advance (out, fade, request, 64, {}).promotion)
                    fade.load ((int) out.promotionSlot, out.promotionStage, 0);

            EXPECT_EQ (fade.position, (double) into) << position << " into " << into;
            EXPECT_EQ (fade.stage[into], 1u) << position << " into " << into;
        }
    }
}

TEST (SlotFade, DipModeFallsSwitchesAndRises)
{
    SlotFade fade;
    fade.load (0, 1, 0);
    fade.level = 1.0;
    SlotFade::Params params;
    params.dip = true;
    // With 128 samples each way, a chunk of 64 moves the level by 0.5, so the fall takes two
    // chunks.
    params.dipDown = params.dipUp = 128;
    SlotFade::Step out;

    SlotFade::advance (out, fade, { 1, 2, 1.0 }, 64, params);
    EXPECT_NEAR (out.levelTo, 0.5, 1e-12);
    EXPECT_TRUE (out.promotion) << "the empty slot B is inaudible, so it may be filled at once";
    EXPECT_EQ (out.promotionSlot, 1u);
    EXPECT_EQ (out.promotionStage, 2u);

    SlotFade::advance (out, fade, { 1, 2, 1.0 }, 64, params);
    EXPECT_NEAR (out.levelTo, 0.0, 1e-12);
    EXPECT_EQ (fade.position, 0.0);

    SlotFade::advance (out, fade, { 1, 2, 1.0 }, 64, params);
    EXPECT_EQ (fade.position, 1.0) << "the position switches while silent";
    EXPECT_EQ (out.levelTo, 0.0) << "slot B is still loading";

    // The stage offered in the first chunk is loaded only now, which shows that the level waits at
    // 0 for the slot before it climbs.
    fade.load (1, 2, 0);
    SlotFade::advance (out, fade, { 1, 2, 1.0 }, 64, params);
    EXPECT_NEAR (out.levelTo, 0.5, 1e-12);
}

TEST (CutFilter, SectionCounts)
{
    // A section covers two orders, so order 3 needs 2 and order 8 needs 4, while 0 and 9 give no
    // filter. A low-pass at 0.45 of the rate is left out, but a high-pass above half the rate
    // still gets its section.
    const struct { bool highPass; double hz; int order; int sections; } cases[] = {
        { true, 100.0, 0, 0 }, { true, 100.0, 9, 0 }, { true, 100.0, 3, 2 }, { true, 100.0, 8, 4 },
        { false, 0.45 * rate, 2, 0 }, { true, 0.6 * rate, 2, 1 }, { false, 100.0, 1, 1 },
    };

    for (const auto& c : cases)
    {
        CutFilter filter;
        filter.design (c.highPass, c.hz, c.order, rate);
        EXPECT_EQ (filter.count, c.sections) << c.hz << " " << c.order;
    }
}

TEST (RigBands, DesignClampsAndTilts)
{
    const auto gainAt = [] (const BandSection& s, double hz)
    {
        // z is one sample of delay. A section holds three feedforward and then two feedback
        // coefficients, with the leading feedback coefficient taken as 1.
        const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * hz / rate);
        return std::abs ((s[0] + s[1] * z + s[2] * z * z) / (1.0 + s[3] * z + s[4] * z * z));
    };

    // A Q of 0 is raised to 0.05, and a frequency of 30000 is held to 0.49 * 48000 = 23520.
    EXPECT_EQ (designBand (1, 1000.0, 6.0, 0.0, rate, 0.5), designBand (1, 1000.0, 6.0, 0.05, rate, 0.5));
    EXPECT_EQ (designBand (1, 30000.0, 6.0, 1.0, rate, 0.5), designBand (1, 0.49 * rate, 6.0, 1.0, rate, 0.5));

    const auto tilt = designBand (3, 1000.0, 6.0, 0.7, rate, 0.5);
    const auto shelf = designBand (2, 1000.0, 6.0, 0.7, rate, 0.5);
    // The tilt is the shelf shifted down by gain times pivot, 6 * 0.5 = 3 dB here. The pivot is
    // held to at most 1, as the next check shows.
    EXPECT_NEAR (gainAt (tilt, 20000.0) / gainAt (shelf, 20000.0), std::pow (10.0, -3.0 / 20.0), 1e-9);
    EXPECT_EQ (designBand (3, 1000.0, 6.0, 0.7, rate, 2.0), designBand (3, 1000.0, 6.0, 0.7, rate, 1.0));
}

TEST (RigBands, SweptBandsFollowTheirControlAndDriver)
{
    SweptBand band;
    band.type = BandType::bell;
    band.hz = 500.0;
    band.q = 1.0;
    band.rangeLoDb = -12.0;
    band.rangeHiDb = 6.0;
    band.hzAtHi = 2000.0;

    EXPECT_EQ (designSweptBand (band, 0.0, rate, 0.0, 0.0), designBand (1, 500.0, 0.0, 1.0, rate, 0.5)) << "w = 0 is flat";
    EXPECT_EQ (designSweptBand (band, 1.0, rate, 0.0, 0.0), designBand (1, 2000.0, 6.0, 1.0, rate, 0.5));
    // Below 0 the gain runs towards the low end of the range, -0.5 * 12 = -6 dB. No frequency is
    // set for that end, so it stays at 500.
    EXPECT_EQ (designSweptBand (band, -0.5, rate, 0.0, 0.0), designBand (1, 500.0, -6.0, 1.0, rate, 0.5));

    ToneControl treble;
    treble.name = "Treble";
    treble.placement = "post";
    treble.sweep = 10;
    treble.reference = "5";
    treble.sweptBands = { band };
    // The band now takes its frequency from the Freq control: "lo" gives 250 and replaces the 2000
    // that hzAtHi would give.
    treble.sweptBands[0].hzBy = "Freq";

    ToneControl freq;
    freq.name = "Freq";
    freq.reference = "mid";
    freq.positions = { { "lo", "", 0.0, 0.0, {}, {}, 250.0, 0.0 }, { "mid", "", 0.0, 0.0, {}, {}, 500.0, 0.0 } };

    const std::vector<ToneControl> tones { treble, freq };
    const auto atTen = bandsOfPlace (1, tones, { { "Treble", "10" }, { "Freq", "lo" } }, rate);
    ASSERT_EQ (atTen.size(), 1u);
    EXPECT_EQ (atTen[0], designBand (1, 250.0, 6.0, 1.0, rate, 0.5));
    EXPECT_TRUE (bandsOfPlace (0, tones, { { "Treble", "10" } }, rate).empty());
    // Treble at 0 is as far below its reference 5 as it can go, so the gain is the full -12 dB.
    // Freq is not in the selection and falls back to its reference "mid", 500.
    EXPECT_EQ (bandsOfPlace (1, tones, { { "Treble", "0" } }, rate)[0], designBand (1, 500.0, -12.0, 1.0, rate, 0.5));
}

TEST (ToneCurves, GridsFirsAndBlendGains)
{
    // Even a request for one point gives both ends of the range.
    EXPECT_EQ (logGrid (20.0, 20000.0, 1), (Curve { 20.0, 20000.0 }));

    const auto grid = logGrid (20.0, 20000.0, 4);
    // A curve that is flat at 0 dB needs no filter and gives an empty one.
    EXPECT_TRUE (curveToFir (Curve (4, 0.0), grid, rate, 0.0, 0.0).empty());

    const auto fir = curveToFir (Curve (4, 6.0), grid, rate, 0.0, 0.0);
    ASSERT_EQ (fir.size(), 1024u);
    double dcGain = 0.0;

    // The sum of the coefficients is the filter's gain at 0 Hz.
    for (auto v : fir)
        dcGain += v;

    EXPECT_NEAR (20.0 * std::log10 (dcGain), 6.0, 0.1);

    EXPECT_EQ (interpolateCurves ({ { 0.0, 2.0 }, { 2.0, 4.0 } }, { 0.0, 1.0 }, 0.5), (Curve { 1.0, 3.0 }));

    BlendControl blend;
    blend.sweep = 4;
    blend.positions = { { "0", "", 0.0, -120.0, 0.0 }, { "4", "", 1.0, 20.0, -120.0 } };
    float dry = 0, wet = 0;
    blendGainsOf (&blend, "0", dry, wet);
    EXPECT_EQ (dry, 0.0f);
    EXPECT_EQ (wet, 1.0f);
    blendGainsOf (&blend, "4", dry, wet);
    EXPECT_EQ (dry, 4.0f) << "the dry gain is held to 4";
    EXPECT_EQ (wet, 0.0f);
    // Halfway, linear gains are interpolated first and held afterwards: 20 dB is a gain of 10, the
    // middle of 0 and 10 is 5, and that is held to 4. Holding first would give 2.
    blendGainsOf (&blend, "2", dry, wet);
    EXPECT_NEAR (dry, 4.0f, 1e-6f);
    EXPECT_NEAR (wet, 0.5f, 1e-6f);
}
} // namespace
