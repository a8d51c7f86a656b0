/*
 * Runs a multichannel delay on short ramps, whose sample values show which input each output came
 * from. Each call takes input, output, channel count, block length and delay, and the history it
 * leaves behind supplies the start of later outputs. That history has a fixed capacity, which
 * limits the delay and can be enlarged by a request that the next process call carries out.
 */
#include "dsp/engine/BypassWire.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using tamsvik::dsp::BypassWire;

namespace
{
    std::vector<float> ramp (int n, float start)
    {
        std::vector<float> x ((size_t) n);
        std::iota (x.begin(), x.end(), start);
        return x;
    }
}

TEST (BypassWire, DelaysInPlaceAcrossCalls)
{
    BypassWire wire;
    wire.prepare (16);
    auto a = ramp (8, 1.0f), b = ramp (8, 9.0f);
    float* pa[] = { a.data() };
    float* pb[] = { b.data() };
    // Input and output are the same buffer, so samples must be saved before they are overwritten.
    // With a delay of 3, the last inputs 6, 7, 8 open the second block.
    wire.process (pa, pa, 1, 8, 3);
    wire.process (pb, pb, 1, 8, 3);

    EXPECT_EQ (a, (std::vector<float> { 0, 0, 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (b, (std::vector<float> { 6, 7, 8, 9, 10, 11, 12, 13 }));
    EXPECT_FALSE (wire.hasShortfall());
}

TEST (BypassWire, DelayLongerThanTheBlockComesFromHistory)
{
    BypassWire wire;
    wire.prepare (32);
    std::vector<float> outputs;

    for (int call = 0; call < 6; ++call)
    {
        auto in = ramp (4, 1.0f + 4.0f * (float) call);
        std::vector<float> out (4);
        const float* pin[] = { in.data() };
        float* pout[] = { out.data() };
        wire.process (pin, pout, 1, 4, 10);
        outputs.insert (outputs.end(), out.begin(), out.end());
    }

    // Sample i of the ramp has value i + 1, so a delay of 10 gives i - 10 + 1 = i - 9, and output
    // 10 is the first 1.
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ (outputs[i], i < 10 ? 0.0f : (float) (i - 9)) << i;
}

TEST (BypassWire, ShortOfCapacityItDelaysByTheCapacityAndSaysSo)
{
    BypassWire wire;
    wire.prepare (64);
    auto first = ramp (64, 1.0f), second = ramp (64, 65.0f);
    float* p1[] = { first.data() };
    float* p2[] = { second.data() };
    wire.process (p1, p1, 1, 64, 100);
    wire.process (p2, p2, 1, 64, 100);

    EXPECT_TRUE (wire.hasShortfall());
    EXPECT_EQ (second.front(), 1.0f);   // delayed by 64, not 100
    EXPECT_EQ (second.back(), 64.0f);
}

TEST (BypassWire, NegativeDelayActsAsZero)
{
    BypassWire wire;
    wire.prepare (8);
    auto x = ramp (4, 1.0f);
    const auto original = x;
    float* p[] = { x.data() };
    wire.process (p, p, 1, 4, -5);
    EXPECT_EQ (x, original);
}

TEST (BypassWire, GrowingKeepsTheNewestSamplesInPlace)
{
    BypassWire wire;
    wire.prepare (4);
    auto a = ramp (4, 1.0f);
    float* pa[] = { a.data() };
    // A null output still records the input, so history can be filled without rendering.
    wire.process (pa, nullptr, 1, 4, 0);   // history now 1 2 3 4

    ASSERT_TRUE (wire.requestGrow (12));
    EXPECT_FALSE (wire.requestGrow (20)) << "a grow is still pending";
    EXPECT_EQ (wire.getCapacity(), 4);

    std::vector<float> b (4, 0.0f);
    float* pb[] = { b.data() };
    // This delay needs all four old samples; a grow that lost or shifted them would put zeros or
    // wrong values in b.
    wire.process (pb, pb, 1, 4, 4);   // a delay of the old capacity still returns the previous input
    EXPECT_EQ (wire.getCapacity(), 12);
    EXPECT_EQ (wire.getPendingCapacity(), 0);
    EXPECT_EQ (b, (std::vector<float> { 1, 2, 3, 4 }));
    EXPECT_FALSE (wire.hasShortfall());

    EXPECT_TRUE (wire.requestGrow (20)) << "the next grow is taken once the first was taken over";
    EXPECT_FALSE (wire.requestGrow (10)) << "never shrinks";
}

TEST (BypassWire, AMissingSecondChannelFillsItsHistoryWithSilence)
{
    BypassWire wire;
    wire.prepare (4);
    std::vector<float> left (4, 1.0f), right (4, 5.0f);
    float* both[] = { left.data(), right.data() };
    wire.process (both, nullptr, 2, 4, 0);   // channel 1 history: 5 5 5 5

    float* only[] = { left.data() };
    // Channel 1 must move on too, or its stale 5s would come out of the last call.
    wire.process (only, nullptr, 1, 4, 0);   // channel 1 takes in zeros

    // Prefilled with -1, so the expected zeros can only come from the call itself.
    std::vector<float> out (4, -1.0f);
    float* outs[] = { left.data(), out.data() };
    const float* ins[] = { left.data(), right.data() };
    wire.process (ins, outs, 2, 4, 4);
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 0, 0 }));
}
