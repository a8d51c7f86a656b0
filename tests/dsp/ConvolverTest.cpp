/*
 * Drives a Convolver in the order a player would use it: prepare, hand over an impulse response,
 * then process blocks in place. A response passed to setImpulse fades in only as audio is
 * processed, so several tests push silence through to finish the crossfade before they look at
 * output or hand over the next response. The results are read from the samples, from the
 * convolver's getters and from the engine behind it. The last test splits the work, with one
 * thread staging responses while another plays.
 */
#include "dsp/convolution/Convolver.h"

#include "ConvolutionTestSupport.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using quorvane::rigplayer::Convolver;
using tamsvik::PartitionedConvolver;
using namespace tamsvik::test;

namespace
{
    // Cuts the signal into blocks and lets the last one be shorter: 3000 samples in blocks of 512
    // give five full blocks and one of 440. The right buffer must be at least as long as the left,
    // whose length sets the loop. A failed assertion leaves only this helper, and the calling test
    // goes on.
    void run (Convolver& convolver, std::vector<float>& left, std::vector<float>& right, int block)
    {
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            float* channels[2] = { left.data() + start, right.data() + start };
            // Asking the engine for its channel count lets one helper serve mono and stereo, since
            // process refuses a count other than the prepared one.
            ASSERT_TRUE (convolver.process (channels, convolver.getEngine().getChannelCount(), (int) std::min<size_t> ((size_t) block, left.size() - start)));
        }
    }

    void runSilence (Convolver& convolver, int samples)
    {
        std::vector<float> left ((size_t) samples, 0.0f), right ((size_t) samples, 0.0f);
        run (convolver, left, right, 512);
    }
}

struct PrepareCase
{
    const char* name;
    double rate;
    int channels;
    double seconds;
    bool accepted;
};

class ConvolverPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (ConvolverPrepare, ChecksItsArguments)
{
    const auto& c = GetParam();
    Convolver convolver;
    // The return value and isPrepared must agree, so a refused call may not leave the object
    // looking ready.
    EXPECT_EQ (convolver.prepare (c.rate, 512, c.channels, c.seconds), c.accepted) << c.name;
    EXPECT_EQ (convolver.isPrepared(), c.accepted) << c.name;
}

// Both limits are pinned from each side: a rate of 3000000.0 passes and 3000000.5 fails, a length
// of zero passes and a negative one fails. The 0.001 seconds keep the capacity near 3000 samples
// at that extreme rate.
INSTANTIATE_TEST_SUITE_P (Convolver, ConvolverPrepare, ::testing::Values (
    PrepareCase { "three channels", 48000.0, 3, 1.0, false },
    PrepareCase { "no channels", 48000.0, 0, 1.0, false },
    PrepareCase { "rate zero", 0.0, 1, 1.0, false },
    PrepareCase { "rate above the limit", 3000000.5, 1, 0.001, false },
    PrepareCase { "rate at the limit", 3000000.0, 1, 0.001, true },
    PrepareCase { "negative length", 48000.0, 2, -1.0, false },
    PrepareCase { "no capacity", 48000.0, 2, 0.0, true },
    PrepareCase { "stereo five seconds", 44100.0, 2, 5.0, true }),
    caseName<PrepareCase>);

TEST (Convolver, CapacityIsCappedAt2Pow24Samples)
{
    Convolver convolver;
    // 1000 seconds at 48 kHz would be 48,000,000 samples, far above 2^24 = 16,777,216, so the cap
    // decides the size.
    ASSERT_TRUE (convolver.prepare (48000.0, 512, 1, 1000.0));
    const auto& engine = convolver.getEngine();
    const auto& last = engine.getStage (engine.getStageCount() - 1);
    // The end of the last stage is its offset plus its block size times its partitions, which is
    // the longest response the engine can hold.
    EXPECT_EQ (last.irOffset + last.block * last.partitions, PartitionedConvolver::maxIrLength);
}

TEST (Convolver, CrossfadeLastsFiftyMilliseconds)
{
    Convolver convolver;
    ASSERT_TRUE (convolver.prepare (44100.0, 512, 2, 0.1));
    // 0.05 * 44100 = 2205. Preparing the same object again at 48 kHz must replace this with 0.05 *
    // 48000 = 2400.
    EXPECT_EQ (convolver.getEngine().getFadeLength(), 2205);
    ASSERT_TRUE (convolver.prepare (48000.0, 512, 2, 0.1));
    EXPECT_EQ (convolver.getEngine().getFadeLength(), 2400);
}

TEST (Convolver, ResamplesAResponseAtAnotherRateAndKeepsItsLevel)
{
    Convolver convolver;
    ASSERT_TRUE (convolver.prepare (48000.0, 512, 1, 1.0));
    const std::vector<float> ir (4410, 0.5f);
    const float* arrays[1] = { ir.data() };

    // 4410 samples at 44.1 kHz last 0.1 s, which is 4800 samples at 48 kHz. The longer kernel has
    // more taps of the same height, so a gain of 0.91875, about -0.74 dB, brings their sum back.
    convolver.setImpulse (arrays, 1, (int) ir.size(), 44100.0);
    EXPECT_EQ (convolver.getKernelLength(), 4800);
    EXPECT_FLOAT_EQ (convolver.getGain(), 44100.0f / 48000.0f);
    EXPECT_NEAR (convolver.getGainDb(), 20.0 * std::log10 (44100.0 / 48000.0), 1.0e-5);
    EXPECT_FALSE (convolver.isWaiting());

    // Below 8 kHz the rate is taken as it stands.
    runSilence (convolver, 3000);
    // The 3000 samples of silence outlast the 2400-sample fade, so the first handover is over
    // before this one begins.
    convolver.setImpulse (arrays, 1, (int) ir.size(), 7000.0);
    EXPECT_EQ (convolver.getKernelLength(), 4410);
    EXPECT_EQ (convolver.getGain(), 1.0f);
}

TEST (Convolver, ASecondResponseDuringTheCrossfadeWaitsForApplyPending)
{
    Convolver convolver;
    ASSERT_TRUE (convolver.prepare (48000.0, 512, 2, 0.1));
    const std::vector<float> first { 1.0f }, second { 0.5f };
    const float* firstArrays[1] = { first.data() };
    const float* secondArrays[1] = { second.data() };

    convolver.setImpulse (firstArrays, 1, 1, 48000.0);
    EXPECT_FALSE (convolver.isWaiting());
    // The first handover has begun but no audio has run yet, so the second response has to wait,
    // and applyPending keeps returning false until the fade is complete.
    convolver.setImpulse (secondArrays, 1, 1, 48000.0);
    EXPECT_TRUE (convolver.isWaiting());
    EXPECT_FALSE (convolver.applyPending());

    // Exactly one fade length at 48 kHz. The second response then needs another 2400 samples of
    // its own before the output can be checked.
    runSilence (convolver, 2400);
    EXPECT_TRUE (convolver.applyPending());
    EXPECT_FALSE (convolver.isWaiting());
    runSilence (convolver, 2400);

    // Both channels play the one mono kernel.
    std::vector<float> left (100, 1.0f), right (100, -2.0f);
    run (convolver, left, right, 100);
    EXPECT_EQ (left.back(), 0.5f);
    EXPECT_EQ (right.back(), -1.0f);
}

TEST (Convolver, AResponseSetBeforePrepareIsDropped)
{
    Convolver convolver;
    const std::vector<float> ir { 1.0f };
    const float* arrays[1] = { ir.data() };
    convolver.setImpulse (arrays, 1, 1, 48000.0);
    EXPECT_TRUE (convolver.isWaiting());

    ASSERT_TRUE (convolver.prepare (48000.0, 512, 1, 0.1));
    EXPECT_FALSE (convolver.isWaiting());
    // True here means that nothing is left waiting, not that a response was switched in; the idle
    // state below shows that no handover began.
    EXPECT_TRUE (convolver.applyPending());
    EXPECT_EQ (convolver.getEngine().getHandoverState(), PartitionedConvolver::idle);
}

TEST (Convolver, RefusesBlocksItWasNotPreparedFor)
{
    Convolver unprepared;
    std::vector<float> samples (64, 1.0f);
    float* channels[2] = { samples.data(), samples.data() };
    EXPECT_FALSE (unprepared.process (channels, 1, 64));

    Convolver stereo;
    ASSERT_TRUE (stereo.prepare (48000.0, 64, 2, 0.1));
    EXPECT_FALSE (stereo.process (channels, 1, 64));
    EXPECT_FALSE (stereo.process (channels, 2, -1));
    // An empty block counts as success, unlike a negative length, and none of the calls may touch
    // the samples.
    EXPECT_TRUE (stereo.process (channels, 2, 0));
    EXPECT_EQ (samples, std::vector<float> (64, 1.0f));
}

TEST (Convolver, LoudnessGainOfAUnitImpulseIsUnity)
{
    std::vector<float> impulse (1000, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_NEAR (Convolver::loudnessGain (impulse, 48000.0), 1.0f, 1.0e-5f);

    for (auto& s : impulse)
        s *= 1.0e-6f;

    EXPECT_NEAR (Convolver::loudnessGain (impulse, 48000.0), 1.0f, 1.0e-6f);   // too quiet to measure
    // The other taps are still zero, so this is a single impulse at +60 dB. Full correction would
    // be -60 dB, but the gain stops at -30 dB, about 0.0316.
    impulse[0] = 1000.0f;
    EXPECT_NEAR (Convolver::loudnessGain (impulse, 48000.0), std::pow (10.0f, -30.0f / 20.0f), 1.0e-6f);
}

TEST (Convolver, ProcessDoesNotAllocate)
{
    Convolver convolver;
    ASSERT_TRUE (convolver.prepare (48000.0, 256, 2, 5.0));
    const auto ir = noise (200000, 3, 3.0f);
    const float* arrays[1] = { ir.data() };
    convolver.setImpulse (arrays, 1, (int) ir.size(), 48000.0);

    auto left = noise (20000, 1), right = noise (20000, 2);
    // Counting starts after the buffers exist, so only processing is measured. The 20000 samples
    // cover the whole 2400-sample crossfade and the steady playing after it.
    const ScopedAllocationCount allocations;
    run (convolver, left, right, 256);
    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
/** A loader thread stages response after response while the audio thread plays;
    every response is a scaled unit impulse, so a constant input shows each one. */
TEST (ConvolverThreads, StagingMeetsTheAudioThread)
{
    Convolver convolver;
    ASSERT_TRUE (convolver.prepare (48000.0, 64, 2, 1.0));
    constexpr int responses = 40;
    std::atomic<bool> loaderDone { false };

    std::thread loader ([&]
    {
        for (int k = 1; k <= responses; ++k)
        {
            // A long response, so the spread tail is rebuilt on the audio side too.
            std::vector<float> ir (40000, 0.0f);
            ir[0] = (float) k;
            const float* arrays[1] = { ir.data() };
            convolver.setImpulse (arrays, 1, (int) ir.size(), 48000.0);

            // Waiting here keeps a staged response from being replaced by the next one. The loop
            // ends only because the main thread goes on processing, which moves the crossfade
            // along.
            while (! convolver.applyPending())
                std::this_thread::yield();
        }

        loaderDone = true;
    });

    std::vector<float> left (64), right (64);
    bool finite = true;
    auto playBlock = [&]
    {
        // Processing is in place, so the constant input has to be written again before each block.
        std::fill (left.begin(), left.end(), 1.0f);
        std::fill (right.begin(), right.end(), 1.0f);
        float* channels[2] = { left.data(), right.data() };
        (void) convolver.process (channels, 2, 64);
        finite = finite && std::isfinite (left[0]) && std::isfinite (right[63]);
    };

    while (! loaderDone)
        playBlock();

    loader.join();

    // 200 blocks of 64 are 12800 samples, enough to finish the last fade, after which the output
    // must equal the last response's tap, 40.
    for (int i = 0; i < 200; ++i)
        playBlock();

    EXPECT_TRUE (finite);
    EXPECT_EQ (left.back(), (float) responses);
    EXPECT_EQ (right.back(), (float) responses);
}
