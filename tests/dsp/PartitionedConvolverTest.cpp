/*
 * Checks the partitioned convolver against plain direct convolution, against its expected stage
 * layout and through switches from one response to another. A test plans an engine, stages a
 * response, then streams audio through processInBlocks, which overwrites the channels in place;
 * processing is what carries the handover from staged through switching to idle. Results are held
 * to a relative error where rounding is expected, and to exact equality where a unit impulse or a
 * constant gain leaves no room for it. The only state that outlives a test is the cache of
 * direct-form references.
 */
#include "ConvolutionTestSupport.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

using tamsvik::PartitionedConvolver;
using namespace tamsvik::test;

namespace
{
    struct Reference
    {
        std::vector<float> ir, input;
        std::vector<double> output;
    };

    // Long references cost most of the time: build each once for all block sizes.
    const Reference& referenceFor (int irLength)
    {
        // Lives until the process ends, so the returned references stay valid across test cases.
        // Indexing creates a null entry for a length not seen before, and that null is what marks
        // a reference as not built yet.
        static std::map<int, std::unique_ptr<Reference>> cache;
        auto& entry = cache[irLength];

        if (entry == nullptr)
        {
            entry = std::make_unique<Reference>();
            entry->ir = noise ((size_t) irLength, 7u + (unsigned) irLength, 2.0f);
            // Enough input to cross many blocks of every stage, bounded for long responses.
            const auto inputLength = (size_t) std::clamp (300000000 / irLength, 3000, 20000);
            // For 48000 taps the division gives 6250 samples; 240000 taps would give 1250 and are
            // raised to 3000, while 2048 taps or fewer hit the cap of 20000. The length must be at
            // least 1, since it is the divisor.
            entry->input = noise (inputLength, 11);
            // The added zeros let the response ring out completely: input and response together
            // span inputLength + irLength - 1 samples, so the last tap's contribution is still
            // inside the compared range.
            entry->input.resize (inputLength + (size_t) irLength + 100, 0.0f);
            entry->output = convolveDirect (entry->input, entry->ir, entry->input.size());
        }

        return *entry;
    }
}

class ConvolverAccuracy : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P (ConvolverAccuracy, MatchesDirectConvolution)
{
    const auto [irLength, block] = GetParam();
    const auto& reference = referenceFor (irLength);

    PartitionedConvolver engine;
    ASSERT_TRUE (planWithResponse (engine, reference.ir, 1));

    // A copy, because the engine writes its output over its input and the cached reference must
    // stay intact for the other block sizes.
    std::vector<std::vector<float>> channels { reference.input };
    processInBlocks (engine, channels, block);

    EXPECT_LT (relativeError (channels[0], reference.output), 1.0e-5) << irLength << " taps, blocks of " << block;
}

// In the plan table below, 128 taps fit in the head and 129 need a first stage, so 127 to 129
// straddle that edge. Block size 7 never lines up with the engine's power-of-two blocks for long,
// and 4096 spans two of its largest, 2048.
INSTANTIATE_TEST_SUITE_P (PartitionedConvolver, ConvolverAccuracy,
                          ::testing::Combine (::testing::Values (1, 127, 128, 129, 2048, 48000, 240000),
                                              ::testing::Values (1, 7, 64, 512, 4096)));

TEST (PartitionedConvolver, TwoChannelsConvolveEachWithItsOwnPath)
{
    const auto ir = noise (70000, 3, 2.0f);
    // Different seeds per channel, so that audio leaking from one channel into the other would
    // show up as an error.
    auto left = noise (9000, 4), right = noise (9000, 5);
    // 9000 samples through 70000 taps end after 78999, so 80000 holds the whole decay of both
    // channels.
    left.resize (80000, 0.0f);
    right.resize (80000, 0.0f);

    PartitionedConvolver engine;
    ASSERT_TRUE (planWithResponse (engine, ir, 2, 240000));
    std::vector<std::vector<float>> channels { left, right };
    processInBlocks (engine, channels, 100);

    EXPECT_LT (relativeError (channels[0], convolveDirect (left, ir, left.size())), 1.0e-5);
    EXPECT_LT (relativeError (channels[1], convolveDirect (right, ir, right.size())), 1.0e-5);
}

class ConvolverUnitImpulse : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P (ConvolverUnitImpulse, ReproducesTheInputExactly)
{
    const auto [irLength, block] = GetParam();
    std::vector<float> ir ((size_t) irLength, 0.0f);
    // With a lone 1 in tap 0 the output must equal the input sample for sample. That catches any
    // delay, and also any residue the later, all-zero partitions might add, which is why the
    // comparison has no tolerance.
    ir[0] = 1.0f;

    PartitionedConvolver engine;
    ASSERT_TRUE (planWithResponse (engine, ir, 1, 240000));

    const auto input = noise (30000, 21);
    std::vector<std::vector<float>> channels { input };
    processInBlocks (engine, channels, block);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (channels[0][i], input[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (PartitionedConvolver, ConvolverUnitImpulse,
                          ::testing::Combine (::testing::Values (1, 129, 5000, 240000), ::testing::Values (1, 333, 4096)));

//==============================================================================
struct PlanCase
{
    const char* name;
    int capacity, channels;
    std::vector<int> blocks;
    // tailPartitions is the partition count of the last stage and is not looked at when blocks is
    // empty. tailStage is the index of the stage whose work is spread out, or -1 when none is.
    int tailPartitions, tailStage;
};

class ConvolverPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P (ConvolverPlan, LaysOutStages)
{
    const auto& c = GetParam();
    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, c.capacity, 2400, c.channels)) << c.name;
    ASSERT_EQ (engine.getStageCount(), (int) c.blocks.size()) << c.name;

    for (int i = 0; i < engine.getStageCount(); ++i)
    {
        EXPECT_EQ (engine.getStage (i).block, c.blocks[(size_t) i]) << c.name;
        // Each stage starts at the tap equal to its own block size: 128 covers taps 128 to 255,
        // 256 covers 256 to 511, and so on. A block of input is therefore complete just when its
        // first contribution is due, so the stages add no latency.
        EXPECT_EQ (engine.getStage (i).irOffset, c.blocks[(size_t) i]) << c.name;
    }

    // Without stages, getStageCount() - 1 would ask for stage -1.
    if (! c.blocks.empty())
    {
        EXPECT_EQ (engine.getStage (engine.getStageCount() - 1).partitions, c.tailPartitions) << c.name;
    }

    EXPECT_EQ (engine.getTailStage(), c.tailStage) << c.name;
}

// The last stage takes whatever lies past tap 2048, rounded up to whole partitions: 4800 leaves
// 2752 taps, so 2 partitions, and 240000 leaves 237952, so 117. Mono with 64 partitions is not
// spread while stereo with 17 is, so the choice depends on the channel count as well as on the
// length.
INSTANTIATE_TEST_SUITE_P (PartitionedConvolver, ConvolverPlan, ::testing::Values (
    PlanCase { "head only", 128, 1, {}, 0, -1 },
    PlanCase { "one sample past the head", 129, 1, { 128 }, 1, -1 },
    PlanCase { "tenth of a second", 4800, 1, { 128, 256, 512, 1024, 2048 }, 2, -1 },
    PlanCase { "five seconds mono", 240000, 1, { 128, 256, 512, 1024, 2048 }, 117, 4 },
    PlanCase { "five seconds stereo", 240000, 2, { 128, 256, 512, 1024, 2048 }, 117, 4 },
    PlanCase { "mono below the spreading threshold", 2048 + 64 * 2048, 1, { 128, 256, 512, 1024, 2048 }, 64, -1 },
    PlanCase { "stereo at the spreading threshold", 2048 + 17 * 2048, 2, { 128, 256, 512, 1024, 2048 }, 17, 4 },
    PlanCase { "largest", 1 << 24, 1, { 128, 256, 512, 1024, 2048 }, 8191, 4 }),
    caseName<PlanCase>);

// The largest capacity, 1 << 24, is accepted in the plan table, so one more sample is the first
// refused value; likewise only 1 and 2 channels are valid. After nothing but refusals the engine
// is not ready and takes no response either.
TEST (PartitionedConvolver, RefusesBadPlans)
{
    PartitionedConvolver engine;
    EXPECT_FALSE (engine.plan (128, (1 << 24) + 1, 1, 1));
    EXPECT_FALSE (engine.plan (128, 1000, 1, 0));
    EXPECT_FALSE (engine.plan (128, 1000, 1, 3));
    EXPECT_FALSE (engine.isReady());

    const std::vector<float> ir (10, 1.0f);
    const float* arrays[1] = { ir.data() };
    EXPECT_FALSE (engine.stageIr (arrays, 1, 10));
}

//==============================================================================
TEST (PartitionedConvolver, CrossfadeTakesItsLengthWithSmoothstepWeights)
{
    constexpr int fadeLength = 2400;
    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, 4800, fadeLength, 1));

    const std::vector<float> unit { 1.0f }, doubled { 2.0f };
    const float* first[1] = { unit.data() };
    const float* second[1] = { doubled.data() };
    ASSERT_TRUE (engine.stageIr (first, 1, 1));

    // Ten samples more than the fade, so the switch to the first response is over and the engine
    // is idle again; staging would otherwise be refused. The first response lands in slot 1 and
    // the next in slot 0.
    std::vector<std::vector<float>> warmUp { std::vector<float> (fadeLength + 10, 1.0f) };
    processInBlocks (engine, warmUp, 64);
    ASSERT_EQ (engine.getHandoverState(), PartitionedConvolver::idle);
    ASSERT_EQ (engine.getActiveSlot(), 1);

    ASSERT_TRUE (engine.stageIr (second, 1, 1));
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::staged);

    std::vector<std::vector<float>> ones { std::vector<float> (fadeLength + 500, 1.0f) };
    // Blocks of 37 do not divide 2400: the fade ends 32 samples into the 65th block, so the change
    // to the steady state is made in the middle of a block.
    processInBlocks (engine, ones, 37);

    for (int i = 0; i < fadeLength; ++i)
    {
        // Dividing by fadeLength - 1 puts t at exactly 0 on the first sample and 1 on the last.
        // Since the input is all ones and the gains are 1 and 2, the output is 1 plus the weight:
        // sample 600 has t of about 0.25 and reads about 1.156.
        const auto t = (double) i / (fadeLength - 1);
        ASSERT_NEAR (ones[0][(size_t) i], 1.0 + t * t * (3.0 - 2.0 * t), 1.0e-6) << "sample " << i;
    }

    EXPECT_EQ (ones[0][0], 1.0f);
    EXPECT_EQ (ones[0][fadeLength - 1], 2.0f);

    for (size_t i = fadeLength; i < ones[0].size(); ++i)
        ASSERT_EQ (ones[0][i], 2.0f);

    EXPECT_EQ (engine.getActiveSlot(), 0);
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::idle);
}

TEST (PartitionedConvolver, ResetDuringASwitchLetsItFinish)
{
    constexpr int fadeLength = 1000;
    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, 240000, fadeLength, 1));
    const std::vector<float> unit { 1.0f }, doubled { 2.0f };
    const float* first[1] = { unit.data() };
    const float* second[1] = { doubled.data() };
    ASSERT_TRUE (engine.stageIr (first, 1, 1));

    std::vector<std::vector<float>> ones { std::vector<float> (fadeLength + 10, 1.0f) };
    processInBlocks (engine, ones, 64);
    ASSERT_TRUE (engine.stageIr (second, 1, 1));

    std::vector<std::vector<float>> firstPart { std::vector<float> (400, 1.0f) }, rest { std::vector<float> (700, 1.0f) };
    processInBlocks (engine, firstPart, 64);
    // One-tap responses need no past input, so the reset cannot change the levels here and only
    // the fade position is under test.
    engine.reset();
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::switching);
    processInBlocks (engine, rest, 64);

    for (int i = 0; i < 600; ++i)
    {
        // The fade must resume at sample 400 of 1000, where the first part left it: the first
        // value is about 1.353, while a fade restarted by the reset would begin again at 1.
        const auto t = (double) (400 + i) / (fadeLength - 1);
        ASSERT_NEAR (rest[0][(size_t) i], 1.0 + t * t * (3.0 - 2.0 * t), 1.0e-6) << "sample " << i;
    }

    EXPECT_EQ (rest[0].back(), 2.0f);
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::idle);
}

TEST (PartitionedConvolver, StagingIsRefusedUntilTheSwitchEnds)
{
    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, 4800, 100, 1));
    const std::vector<float> ir { 1.0f };
    const float* arrays[1] = { ir.data() };
    ASSERT_TRUE (engine.stageIr (arrays, 1, 1));
    // A response that is staged but not yet picked up blocks the next one, as does a running fade.
    // The two blocks of 50 add up to the fade length of 100 exactly, so the second one must
    // already end in idle.
    EXPECT_FALSE (engine.stageIr (arrays, 1, 1));

    std::vector<std::vector<float>> block { std::vector<float> (50, 0.0f) };
    processInBlocks (engine, block, 50);
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::switching);
    EXPECT_FALSE (engine.stageIr (arrays, 1, 1));

    processInBlocks (engine, block, 50);
    EXPECT_EQ (engine.getHandoverState(), PartitionedConvolver::idle);
    EXPECT_TRUE (engine.stageIr (arrays, 1, 1));
}

/** A switch while signal is flowing primes the new slot from the input history:
    once the crossfade is over, the output is the new response's convolution of
    the whole input, whether the tail is rebuilt at once or spread over a block. */
struct SwitchCase
{
    const char* name;
    // switchAt counts input samples; it sets where the stream is split between the old and the new
    // response.
    int irLength, block, switchAt;
};

class ConvolverSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P (ConvolverSwitch, NewResponseTakesOverWithItsHistory)
{
    const auto& c = GetParam();
    constexpr int fadeLength = 300;
    const auto oldIr = noise ((size_t) c.irLength, 31, 2.0f);
    const auto newIr = noise ((size_t) c.irLength, 32, 2.0f);

    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, c.irLength, fadeLength, 1));
    const float* oldArrays[1] = { oldIr.data() };
    ASSERT_TRUE (engine.stageIr (oldArrays, 1, c.irLength));

    const auto total = (size_t) c.switchAt + PartitionedConvolver::tailBlock + fadeLength + 4000;
    const auto input = noise (total, 33);
    std::vector<std::vector<float>> before { std::vector<float> (input.begin(), input.begin() + c.switchAt) };
    processInBlocks (engine, before, c.block);

    const float* newArrays[1] = { newIr.data() };
    ASSERT_TRUE (engine.stageIr (newArrays, 1, c.irLength));

    // Continues the same input where before stopped, so the engine sees one unbroken stream.
    // Switching at 150037 leaves the last block of 64 only 21 samples long and falls inside a 2048
    // block.
    std::vector<std::vector<float>> after { std::vector<float> (input.begin() + c.switchAt, input.end()) };
    processInBlocks (engine, after, c.block);
    ASSERT_EQ (engine.getHandoverState(), PartitionedConvolver::idle);

    // Compare a window that starts after any catch-up block and the crossfade.
    const auto windowStart = (size_t) c.switchAt + PartitionedConvolver::tailBlock + fadeLength + 10;
    const auto windowLength = (size_t) 3000;
    std::vector<double> reference (windowLength);
    std::vector<float> actual (windowLength);

    for (size_t i = 0; i < windowLength; ++i)
    {
        const auto t = windowStart + i;
        double sum = 0.0;

        // The direct sum runs over the whole input, including samples played before the new
        // response was staged; a slot not primed from history would miss them. The test k <= t
        // keeps the unsigned index t - k from wrapping when the response reaches back past the
        // start.
        for (size_t k = 0; k < newIr.size() && k <= t; ++k)
            sum += (double) newIr[k] * (double) input[t - k];

        reference[i] = sum;
        actual[i] = after[0][t - (size_t) c.switchAt];
    }

    EXPECT_LT (relativeError (actual, reference), 1.0e-5) << c.name;
}

// 10000 taps make 4 tail partitions and 140000 make 68, on either side of the 64 that mono still
// handles without spreading. Switching at 1000 comes before even one 2048 block has filled.
INSTANTIATE_TEST_SUITE_P (PartitionedConvolver, ConvolverSwitch, ::testing::Values (
    SwitchCase { "short tail rebuilt at once", 10000, 64, 20000 },
    SwitchCase { "spread tail caught up mid-block", 140000, 64, 150037 },
    SwitchCase { "spread tail caught up with large blocks", 140000, 4096, 150000 },
    SwitchCase { "spread tail before the first tail block", 140000, 64, 1000 }),
    caseName<SwitchCase>);

TEST (PartitionedConvolver, ProcessDoesNotAllocateDuringASwitch)
{
    const auto ir = noise (140000, 41, 2.0f);
    PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, 240000, 2400, 2));
    const float* arrays[2] = { ir.data(), ir.data() };
    ASSERT_TRUE (engine.stageIr (arrays, 2, (int) ir.size()));

    std::vector<std::vector<float>> channels { noise (20000, 1), noise (20000, 2) };
    processInBlocks (engine, channels, 512);
    ASSERT_TRUE (engine.stageIr (arrays, 2, (int) ir.size()));

    // Staging happens before the count starts, so only processing and reset are held to zero
    // allocations; processInBlocks itself must not allocate either. Staging again after the first
    // pass is what makes the counted pass run through a switch.
    const ScopedAllocationCount allocations;
    processInBlocks (engine, channels, 512);
    engine.reset();
    EXPECT_EQ (allocations.count(), 0u);
}

struct RoutingCase
{
    const char* name;
    int routing;
    int irLength;
};

class ConvolverRouting : public ::testing::TestWithParam<RoutingCase> {};

TEST_P (ConvolverRouting, MidSideAndMatrixMatchTheirDirectForms)
{
    using namespace tamsvik::test;
    const auto& c = GetParam();
    const std::vector<std::vector<float>> irs { noise ((size_t) c.irLength, 3, 4.0f), noise ((size_t) c.irLength, 5, 4.0f),
                                                noise ((size_t) c.irLength, 7, 4.0f), noise ((size_t) c.irLength, 9, 4.0f) };
    const auto length = (size_t) c.irLength + 6000;
    std::vector<std::vector<float>> io { noise (length, 11), noise (length, 13) };
    // Copies taken before processing, since io is overwritten with the output.
    const auto left = io[0], right = io[1];

    tamsvik::PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, c.irLength, 1, 2));
    const float* arrays[4] { irs[0].data(), irs[1].data(), irs[2].data(), irs[3].data() };
    ASSERT_TRUE (engine.stageIr (arrays, 4, c.irLength, c.routing));
    std::vector<float> silence (2, 0.0f);
    float* pointers[2] { silence.data(), silence.data() + 1 };
    // With a fade length of 1, a single silent frame completes the handover, so the noise that
    // follows meets the new response at full weight from its first sample.
    engine.process (pointers, 1);
    engine.reset();
    ASSERT_EQ (engine.getHandoverState(), tamsvik::PartitionedConvolver::idle);

    processInBlocks (engine, io, 97);

    std::vector<double> expected0 (length), expected1 (length);
    if (c.routing == tamsvik::PartitionedConvolver::matrix)
    {
        const auto a = convolveDirect (left, irs[0], length), b = convolveDirect (right, irs[1], length);
        const auto d = convolveDirect (left, irs[2], length), e = convolveDirect (right, irs[3], length);
        for (size_t i = 0; i < length; ++i)
        {
            // Arrays 0 and 1 feed the left output from left and right, and arrays 2 and 3 feed the
            // right output in the same order.
            expected0[i] = a[i] + b[i];
            expected1[i] = d[i] + e[i];
        }
    }
    else
    {
        std::vector<float> mid (length), side (length);
        for (size_t i = 0; i < length; ++i)
        {
            // The factor 0.5 sits on the encoding side, so decoding is a plain sum and difference:
            // 0.8 and 0.4 give mid 0.6 and side 0.2, which return to 0.8 and 0.4 through unit
            // responses. Only the first two arrays are used in this mode.
            mid[i] = 0.5f * (left[i] + right[i]);
            side[i] = 0.5f * (left[i] - right[i]);
        }
        const auto m = convolveDirect (mid, irs[0], length), s = convolveDirect (side, irs[1], length);
        for (size_t i = 0; i < length; ++i)
        {
            expected0[i] = m[i] + s[i];
            expected1[i] = m[i] - s[i];
        }
    }

    EXPECT_LT (relativeError (io[0], expected0), 1e-5) << c.name;
    EXPECT_LT (relativeError (io[1], expected1), 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P (PartitionedConvolver, ConvolverRouting, ::testing::Values (
    RoutingCase { "mid side short", tamsvik::PartitionedConvolver::midSide, 129 },
    RoutingCase { "mid side with a spread tail", tamsvik::PartitionedConvolver::midSide, 48000 },
    RoutingCase { "matrix short", tamsvik::PartitionedConvolver::matrix, 2048 },
    RoutingCase { "matrix with a spread tail", tamsvik::PartitionedConvolver::matrix, 48000 }),
    tamsvik::test::caseName<RoutingCase>);

TEST (PartitionedConvolver, RoutingNeedsItsArraysAndAKnownMode)
{
    tamsvik::PartitionedConvolver engine;
    ASSERT_TRUE (engine.plan (128, 1000, 1, 2));
    const std::vector<float> ir (1000, 0.01f);
    const float* arrays[4] { ir.data(), ir.data(), ir.data(), ir.data() };

    // Matrix mode needs four arrays on a stereo engine, mid-side only two. The refused calls leave
    // nothing staged, or the valid call after them would be turned down too.
    EXPECT_FALSE (engine.stageIr (arrays, 2, 1000, tamsvik::PartitionedConvolver::matrix));
    EXPECT_FALSE (engine.stageIr (arrays, 4, 1000, 3));
    EXPECT_FALSE (engine.stageIr (arrays, 4, 1000, -1));
    EXPECT_TRUE (engine.stageIr (arrays, 2, 1000, tamsvik::PartitionedConvolver::midSide));

    tamsvik::PartitionedConvolver mono;
    ASSERT_TRUE (mono.plan (128, 1000, 1, 1));
    EXPECT_TRUE (mono.stageIr (arrays, 1, 1000, tamsvik::PartitionedConvolver::matrix)) << "a mono engine uses path 0 whatever the mode";
}
