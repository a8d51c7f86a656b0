/*
 * Sends constant signals through the router, so each output sample shows the gains at work
 * directly. A routing word set before configure is in force from the first sample, while one set
 * afterwards is reached by a glide. The tests cover both orders, the mix of each mode, and the
 * meters, which follow the inputs even without outputs.
 */
#include "dsp/engine/InputRouter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tamsvik::InputRouter;

TEST (InputRouter, SlotsCountTheEnabledChannelsBelow)
{
    auto router = std::make_unique<InputRouter>();
    // Bits 1 and 3 are enabled, so channel 1 takes slot 0 and channel 3 slot 1; the others get -1.
    router->configure (48000.0, 0b1010);
    const int expected[] = { -1, 0, -1, 1, -1, -1 };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (router->slotOf (i), expected[i]) << i;
}

TEST (InputRouter, SwitchingInputsGlidesOver20Milliseconds)
{
    auto router = std::make_unique<InputRouter>();
    router->setRoutingWord (InputRouter::makeRoutingWord (InputRouter::oneInput, 0, 0));
    router->configure (48000.0, 3);
    // Changed after configure, so the gains have to glide from input 0 to input 1.
    router->setRoutingWord (InputRouter::makeRoutingWord (InputRouter::oneInput, 1, 0));

    std::vector<float> left (960, 1.0f), right (960, 0.0f), out (960);
    const float* in[] = { left.data(), right.data() };
    float* outs[] = { out.data() };
    // Input 0 is constantly 1 and input 1 is 0, so the output equals the gain of input 0. 480
    // samples are half of the 960 that make 20 ms.
    router->route (in, 2, outs, 1, 480);
    EXPECT_NEAR (out[479], 0.5f, 1.0e-3f) << "halfway after 10 ms";
    EXPECT_NEAR (router->currentGain (0, 1), 0.5f, 1.0e-3f);

    router->route (in, 2, outs, 1, 480);
    EXPECT_NEAR (out[479], 0.0f, 1.0e-3f);

    router->route (in, 2, outs, 1, 3);   // past ceil (1 / step) + 2 samples: exact
    EXPECT_EQ (router->currentGain (0, 0), 0.0f);
    EXPECT_EQ (router->currentGain (0, 1), 1.0f);
}

TEST (InputRouter, RoutingTable)
{
    // Two summed inputs are averaged: (0.8 + 0.4) / 2 = 0.6 on both buses. Choosing input 1 twice
    // gives 0.4, not 0.8. Input 64 doesn't exist here and must give silence.
    const struct { int word; float left, right; float bus0, bus1; } cases[] = {
        { InputRouter::makeRoutingWord (InputRouter::twoSummed, 0, 1), 0.8f, 0.4f, 0.6f, 0.6f },
        { InputRouter::makeRoutingWord (InputRouter::pair, 0, 1), 0.8f, 0.4f, 0.8f, 0.4f },
        { InputRouter::makeRoutingWord (InputRouter::oneInput, 1, 0), 0.8f, 0.4f, 0.4f, 0.4f },
        { InputRouter::makeRoutingWord (InputRouter::oneInput, 64, 0), 0.8f, 0.4f, 0.0f, 0.0f },
        { InputRouter::makeRoutingWord (InputRouter::twoSummed, 1, 1), 0.8f, 0.4f, 0.4f, 0.4f },
    };

    for (const auto& c : cases)
    {
        auto router = std::make_unique<InputRouter>();
        // Set before configure, so 16 samples are enough to see the final gains.
        router->setRoutingWord (c.word);
        router->configure (48000.0, 3);
        std::vector<float> left (16, c.left), right (16, c.right), out0 (16), out1 (16);
        const float* in[] = { left.data(), right.data() };
        float* outs[] = { out0.data(), out1.data() };
        router->route (in, 2, outs, 2, 16);
        EXPECT_FLOAT_EQ (out0[15], c.bus0) << std::hex << c.word;
        EXPECT_FLOAT_EQ (out1[15], c.bus1) << std::hex << c.word;
    }
}

TEST (InputRouter, WritesOnlyTheOutputsItIsGiven)
{
    auto router = std::make_unique<InputRouter>();
    router->setRoutingWord (InputRouter::makeRoutingWord (InputRouter::pair, 0, 1));
    router->configure (48000.0, 3);
    std::vector<float> left (8, 0.5f), right (8, 0.25f), out (8, -1.0f), untouched (8, -1.0f);
    const float* in[] = { left.data(), right.data() };
    float* outs[] = { out.data(), untouched.data() };
    // Two output pointers are passed but a count of 1, so the second buffer must keep its -1.
    router->route (in, 2, outs, 1, 8);
    EXPECT_EQ (out[7], 0.5f);
    EXPECT_EQ (untouched[0], -1.0f);

    router->route (in, 2, nullptr, 0, 8);   // only meters
    EXPECT_EQ (router->peekMeter (0), 0.5f);
}

TEST (InputRouter, NoSamplesChangeNothingNotEvenTheMeters)
{
    auto router = std::make_unique<InputRouter>();
    std::vector<float> loud (8, 0.9f), out (8);
    const float* in[] = { loud.data() };
    float* outs[] = { out.data() };
    router->route (in, 1, outs, 1, 0);
    EXPECT_EQ (router->peekMeter (0), 0.0f);
    router->route (in, 1, outs, 1, 8);
    // Taking returns the peak and resets it, while peeking leaves it in place.
    EXPECT_FLOAT_EQ (router->takeMeter (0), 0.9f);
    EXPECT_EQ (router->peekMeter (0), 0.0f);
}
