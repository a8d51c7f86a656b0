/*
 * Counts heap allocations while the signal chain's units process audio, change settings and reset.
 * Everything that owns memory, from the units to the test buffers, is built and prepared before
 * the counter starts, so whatever it counts comes from the calls themselves. All units work in
 * turn on the same two channels, and the loop index varies switches and settings so that four
 * rounds reach different paths.
 */
#include "UnitTestSignals.h"

#include "support/AllocationGuard.h"
#include "dsp/units/Delay.h"
#include "dsp/units/EnvelopeTiming.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/Limiter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/PreampEq.h"
#include "dsp/units/Reverb.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

// Every unit is prepared first; then a few blocks of every kind of call run with the
// allocation counter watching, including settings changes and the paths for bad input.
TEST (SignalChainUnits, ProcessingNeverAllocates)
{
    constexpr int block = 512;
    dsp::PreampEq eq;
    dsp::InputFilter inputFilter;
    dsp::TransientFollower follower;
    dsp::NoiseGate gate;
    dsp::Delay delay;
    dsp::Reverb reverb;
    dsp::Limiter limiter;
    dsp::Limiter::DryDelay dry;
    dsp::DynamicsHistory history;
    dsp::OctaveScope scope;

    eq.prepare (48000.0, 2);
    inputFilter.prepare (48000.0);
    follower.prepare (48000.0);
    ASSERT_TRUE (gate.prepare (48000.0, block, 2));
    ASSERT_TRUE (delay.prepare (48000.0, block, 2));
    ASSERT_TRUE (reverb.prepare (48000.0, block, 2));
    // The limiter takes the channel count before the block size, the other way round from the
    // gate, delay and reverb.
    ASSERT_TRUE (limiter.prepare (48000.0, 2, block));
    // Must follow the limiter's prepare(), as the length of the dry delay is the limiter's
    // latency.
    dry.prepare (2, limiter.latencySamples());
    history.prepare (48000.0);
    scope.prepare (48000.0);

    auto left = noise (block, 1, 2.0f), right = noise (block, 2, 2.0f);
    // The bad samples enter with the first round. The buffers are never refilled, so later rounds
    // work on whatever the units made of them.
    left[17] = std::numeric_limits<float>::quiet_NaN();
    right[99] = std::numeric_limits<float>::infinity();
    Channels io ({ left, right });
    std::vector<float> copy (block);

    // Counts from here until count() is read. Return values below are cast to void instead of
    // being checked, which keeps test macros out of the counted stretch.
    const ScopedAllocationCount allocations;

    for (int round = 0; round < 4; ++round)
    {
        auto settings = eq.currentSettings();
        settings.b1Db = round;
        settings.hpfOn = true;
        settings.lpfSlope = 48;
        eq.configure (settings, false);
        eq.process (io.get(), 2, block);

        inputFilter.process (io.get(), 2, block, { 1, 50.0 + round, (uint8_t) (round & 1), 4500.0 });
        follower.update (io[0], block);
        follower.restart();

        (void) gate.analyse (io.get(), 2, block, round != 2, -50.0f);
        (void) gate.apply (io.get(), 2, block);

        // Gives 100, 150, 200 and 250 over the rounds, so the delay time moves while audio is
        // running.
        delay.setTime (100.0f + 50.0f * round);
        delay.setTap (1, 0.5f, round * 0.2f, -0.5f);
        (void) delay.process (io.get(), 2 - (round & 1), block, round != 3);
        (void) delay.process (io.get(), 0, block, true);

        // Steps through types 0 to 3, with the reverb switched off in round 1 to cover that path
        // too.
        reverb.setType ((float) round);
        reverb.setDecay (0.5f + round * 0.3f);
        (void) reverb.process (io.get(), 2, block, round != 1);
        (void) reverb.process (io.get(), 0, block, true);

        auto limiterSettings = dsp::Limiter::Settings {};
        limiterSettings.thresholdDb = -1.0 - round;
        // Rounds 0 and 1 run without the second stage, round 2 adds it and round 3 adds the clip
        // as well.
        limiterSettings.stage2 = round >= 2;
        limiterSettings.clip = round == 3;
        limiter.setParameters (limiterSettings);
        dry.process (io.get(), nullptr, 2, block);
        (void) limiter.process (io.get(), 2, block);
        (void) limiter.process (io.get(), 1, block);

        history.push (io[0], io[1], io[0], nullptr, block, round & 1);
        // Writes into storage sized before the count began; assigning a new vector here would
        // allocate.
        std::copy (io[0], io[0] + block, copy.begin());
        scope.push (copy.data(), io[0], block);
    }

    // The resets stand inside the counted stretch, so they may not allocate either.
    delay.reset();
    reverb.reset();
    limiter.reset();

    EXPECT_EQ (allocations.count(), 0u);
}
