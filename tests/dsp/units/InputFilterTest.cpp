/*
 * Checks a switchable high-pass input filter and a follower that reacts to pick attacks. The
 * wanted corners go in with each process call, and the filter itself turns a change into a fade or
 * a glide, so its state from earlier calls matters. Buffers are processed in place. The follower
 * takes blocks through update and reports a ratio, and restart begins a new measurement.
 */
#include "UnitTestSignals.h"

#include "dsp/units/InputFilter.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::InputFilter;

namespace
{
    // The high-pass is on at 50 Hz. Tests that need a change copy this and alter highPassOn or
    // highPassHz.
    const InputFilter::Corners rumbleFilter { 1, 50.0, 0, 4500.0 };

    double rumbleGainDb (double frequency)
    {
        InputFilter filter;
        filter.prepare (48000.0);
        return sineGainDb ([&] (float* x, int n)
        {
            float* channels[] = { x };
            // The sine goes through in pieces of 480 samples, so the filter has to carry its state
            // across calls without a seam.
            for (int start = 0; start < n; start += 480)
            {
                float* piece[] = { channels[0] + start };
                filter.process (piece, 1, std::min (480, n - start), rumbleFilter);
            }
        }, frequency, 48000.0, 48000, 9600);
    }
}

TEST (InputFilter, FiftyHertzHighPassRemovesRumbleAndKeepsTheLowString)
{
    // One octave below the corner a second-order Butterworth loses 12.3 dB, one octave above it
    // 0.26 dB.
    EXPECT_NEAR (rumbleGainDb (25.0), -12.0, 0.5);
    EXPECT_NEAR (rumbleGainDb (100.0), 0.0, 1.0);
    EXPECT_NEAR (rumbleGainDb (1000.0), 0.0, 0.05);
}

TEST (InputFilter, ThirdChannelPassesUntouched)
{
    InputFilter filter;
    filter.prepare (48000.0);
    const auto input = noise (512, 11);
    Channels io ({ input, input, input });
    filter.process (io.get(), 3, 512, rumbleFilter);
    EXPECT_NE (io.data[0], input);
    EXPECT_EQ (io.data[0], io.data[1]);
    EXPECT_EQ (io.data[2], input);
}

TEST (InputFilter, SwitchingOffFadesOverFifteenMillisecondsThenPassesTheSignal)
{
    InputFilter filter;
    filter.prepare (48000.0);
    auto warmUp = noise (4800, 1);
    float* channels[] = { warmUp.data() };
    // The warm-up gets the filter running first, so that the next call really is a switch from on
    // to off.
    filter.process (channels, 1, 4800, rumbleFilter);

    auto off = rumbleFilter;
    off.highPassOn = 0;
    const auto input = noise (2000, 2);
    auto output = input;
    channels[0] = output.data();
    filter.process (channels, 1, 2000, off);

    EXPECT_NE (output[100], input[100]) << "still fading";
    // The fade ends within one 32-sample piece after 720 samples.
    for (int i = 720 + 32; i < 2000; ++i)
        ASSERT_EQ (output[(size_t) i], input[(size_t) i]) << i;
}

TEST (InputFilter, CornerGlidesGeometricallyAndIsDesignedBelowNyquist)
{
    InputFilter filter;
    filter.prepare (48000.0);
    std::vector<float> silence (32 * 300, 0.0f);
    float* channels[] = { silence.data() };
    filter.process (channels, 1, 32, rumbleFilter);

    auto moved = rumbleFilter;
    moved.highPassHz = 500.0;
    filter.process (channels, 1, 32 * 45, moved);   // 30 ms
    // In logarithms the corner starts at log (0.1) = -2.303 from its target, and 30 ms leaves 1 %
    // of that: about 489 Hz. A linear glide would miss this value.
    EXPECT_NEAR (std::log (filter.highPassFrequency() / 500.0), std::log (0.1) * 0.01, 0.005);

    // An absurd corner is still a stable filter.
    moved.highPassHz = 1.0e6;
    auto input = noise (9600, 3);
    channels[0] = input.data();
    filter.process (channels, 1, 9600, moved);
    for (auto x : input)
        ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f);
}

TEST (InputFilter, RecoversFromNonFiniteInput)
{
    InputFilter filter;
    filter.prepare (48000.0);
    auto bad = noise (256, 4);
    bad[10] = std::numeric_limits<float>::infinity();
    float* channels[] = { bad.data() };
    filter.process (channels, 1, 256, rumbleFilter);

    auto good = noise (256, 5);
    channels[0] = good.data();
    filter.process (channels, 1, 256, rumbleFilter);
    // The output of the bad block is not checked. What matters is that the infinity does not stay
    // in the filter's state.
    for (auto x : good)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (TransientFollower, RisesOnAPickAttackAndStaysNearOneOnASustainedNote)
{
    dsp::TransientFollower follower;
    follower.prepare (48000.0);
    EXPECT_EQ (follower.ratio(), 1.0f) << "nothing seen";

    const auto note = sine (3500.0, 48000.0, 48000, 0.3f);
    follower.update (note.data(), 480);
    EXPECT_GT (follower.ratio(), 5.0f);

    follower.update (note.data() + 480, 24000);
    // The restart forgets the attack but keeps the settled level; otherwise the sustained note
    // would look like a new attack.
    follower.restart();
    follower.update (note.data() + 24480, 4800);
    EXPECT_NEAR (follower.ratio(), 1.0f, 0.1f);

    follower.restart();
    follower.update (note.data(), 0);
    EXPECT_EQ (follower.ratio(), 1.0f);
}

TEST (TransientFollower, NonFiniteInputDoesNotStopItForGood)
{
    dsp::TransientFollower follower;
    follower.prepare (48000.0);
    // 3.0e38 is finite but near the top of the float range, so squaring it or adding two of them
    // overflows to infinity.
    const float bad[] = { 0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f };
    follower.update (bad, 5);
    EXPECT_TRUE (std::isfinite (follower.ratio()));

    std::vector<float> silence (48000, 0.0f);
    // A second of silence lets the level left by the huge samples fall, so the new note stands out
    // as an attack again.
    follower.update (silence.data(), 48000);
    follower.restart();
    const auto note = sine (3500.0, 48000.0, 480, 0.3f);
    follower.update (note.data(), 480);
    EXPECT_GT (follower.ratio(), 5.0f);
}
