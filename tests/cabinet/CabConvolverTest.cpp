/*
 * Checks the cabinet convolution stage, from loading a response file through shaping and
 * resampling to playback, muting and settling. Most playback tests prepare the stage under its
 * mutex, load a generated WAV file and run whole blocks through it until the crossfade to the new
 * response is over. Preparing comes first, because it drops whatever response was loaded. The
 * shaping tests call the filter, trim, gain and resampling functions directly and compare samples.
 * The last test loads from one thread while another plays.
 */
#include "dsp/convolution/CabConvolver.h"

#include "cabinet/ir/IrPreparation.h"
#include "cabinet/ir/RenderedIrWriter.h"
#include "dsp/util/DspUtilities.h"

#include "IrTestFiles.h"
#include "dsp/ConvolutionTestSupport.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <limits>
#include <thread>

using tamsvik::CabConvolver;
using tamsvik::CabIrSettings;
using namespace tamsvik::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // 50 ms, which is 2400 samples at 48 kHz. Tests play at least this long after a change before
    // they judge the output.
    const int fadeLength = (int) std::lround (rate * 0.05);

    /** The engine prepares the stage under its mutex; so do the tests. */
    void prepareLocked (CabConvolver& cab, double sampleRate, int maxBlock, int channels)
    {
        const std::lock_guard<std::mutex> lock (cab.getIrMutex());
        cab.prepare (sampleRate, maxBlock, channels);
    }

    // Only the first sample is non-zero; the zeros behind it give the file its length.
    juce::MemoryBlock impulseFile (float gain, int length = 100, double fileRate = rate)
    {
        std::vector<float> samples ((size_t) length, 0.0f);
        samples[0] = gain;
        return wavBytes ({ samples }, fileRate, 32);
    }

    bool load (CabConvolver& cab, const juce::MemoryBlock& bytes, juce::String* error = nullptr)
    {
        return cab.loadIrFile (bytes.getData(), bytes.getSize(), error);
    }

    /** Runs constant input through the stage (on) and returns the last output samples. */
    std::pair<float, float> play (CabConvolver& cab, int samples, float input = 0.5f, int channels = 2)
    {
        // Both buffers are filled even for one channel. The second value returned is then just the
        // input and says nothing about the stage.
        std::vector<float> left ((size_t) block), right ((size_t) block);
        float* pointers[2] = { left.data(), right.data() };

        // Rounds up to whole blocks: 2400 + 256 samples take 11 blocks, or 2816 samples.
        for (int done = 0; done < samples; done += block)
        {
            // Filled again for each block because the stage writes its output over the input.
            std::fill (left.begin(), left.end(), input);
            std::fill (right.begin(), right.end(), input);
            cab.process (pointers, channels, block, true);
        }

        return { left.back(), right.back() };
    }

    /** A stage playing a unit impulse response, past its first crossfade. */
    void prepareWithUnitImpulse (CabConvolver& cab, int channels = 2)
    {
        prepareLocked (cab, rate, block, channels);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (load (cab, impulseFile (1.0f)));
        play (cab, fadeLength + block);
    }
}

TEST (CabConvolver, PlaysALoadedResponse)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);

    // A unit impulse gets 0 dB of normalisation: the stage passes the signal as it is.
    const auto [left, right] = play (cab, block, 0.5f);
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, 0.5f);
    // The duration counts all 100 samples of the file, although the silence after the first one is
    // dropped from the kernel.
    EXPECT_FLOAT_EQ (cab.getIrSeconds(), 100.0f / 48000.0f);
}

TEST (CabConvolver, ARefusedFileKeepsThePreviousResponse)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);

    juce::String error;
    const juce::MemoryBlock garbage ("not audio at all", 16);
    EXPECT_FALSE (load (cab, garbage, &error));
    EXPECT_TRUE (error.isNotEmpty());

    // This one is a readable file with a single bad sample, which is enough to refuse it.
    auto withNan = std::vector<float> (100, 0.1f);
    withNan[50] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (load (cab, wavBytes ({ withNan }, rate, 32), &error));

    // Long enough for a crossfade to finish, so a replacement that slipped through would be heard
    // by now.
    EXPECT_EQ (play (cab, fadeLength + block).first, 0.5f);
}

TEST (CabConvolver, ClearedResponsePlaysSilenceNotTheDrySignal)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);
    cab.clearIr();
    EXPECT_EQ (play (cab, fadeLength + block).first, 0.0f);
    // Clearing swaps in a silent response rather than removing it, so the stage still reports one.
    // Preparing again does remove it, though the output is silent in both cases.
    EXPECT_TRUE (cab.hasIr());
}

TEST (CabConvolver, PrepareDropsTheResponse)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);
    prepareLocked (cab, rate, block, 2);
    EXPECT_FALSE (cab.hasIr());
    EXPECT_EQ (play (cab, fadeLength + block).first, 0.0f);
}

TEST (CabConvolver, AMonoBufferOnAStereoStageWritesOnlyItsChannel)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab, 2);
    // The 9 is a marker: the stage is prepared for two channels but called with one, and must not
    // write to the second pointer.
    std::vector<float> mono ((size_t) block, 0.25f), untouched ((size_t) block, 9.0f);
    float* pointers[2] = { mono.data(), untouched.data() };
    cab.process (pointers, 1, block, true);
    EXPECT_EQ (mono.back(), 0.25f);
    EXPECT_EQ (untouched.back(), 9.0f);
}

TEST (CabConvolver, OffLeavesTheBufferUntouched)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);
    std::vector<float> left ((size_t) block, 3.0f), right ((size_t) block, 3.0f);
    float* pointers[2] = { left.data(), right.data() };
    // The last argument switches the stage off. It then has to leave the samples exactly as they
    // were, even with a response loaded.
    cab.process (pointers, 2, block, false);
    EXPECT_EQ (left, std::vector<float> ((size_t) block, 3.0f));
}

TEST (CabConvolver, NonFiniteInputBecomesZero)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);
    std::vector<float> left ((size_t) block, 0.5f), right ((size_t) block, 0.5f);
    left[10] = std::numeric_limits<float>::quiet_NaN();
    right[20] = std::numeric_limits<float>::infinity();
    float* pointers[2] = { left.data(), right.data() };
    cab.process (pointers, 2, block, true);
    EXPECT_EQ (left[10], 0.0f);
    EXPECT_EQ (right[20], 0.0f);
    // The neighbouring sample is intact, so only the bad value was replaced and not the whole
    // block.
    EXPECT_EQ (left[11], 0.5f);
}

TEST (CabConvolver, ANonFiniteOutputMutesForTheResponseLengthThenResumes)
{
    CabConvolver cab;
    prepareLocked (cab, rate, block, 1);
    // Loud enough that a loud but finite input overflows: normalisation lowers it by 30 dB at most.
    std::vector<float> loud (4800, 0.0f);
    // Close to the largest float, about 3.4e38. Lowered by the full 30 dB it is still about
    // 9.5e36, and times an input of 1e30 that is far beyond the float range.
    loud[0] = 3.0e38f;
    // Keeps the end of the response from being dropped as silence, so its length is really 4800.
    loud[4799] = 1.0f;
    ASSERT_TRUE (load (cab, wavBytes ({ loud }, rate, 32)));
    play (cab, fadeLength + block, 0.0f, 1);

    std::vector<float> samples ((size_t) block, 1.0e30f);
    float* pointers[1] = { samples.data() };
    cab.process (pointers, 1, block, true);
    EXPECT_EQ (samples, std::vector<float> ((size_t) block, 0.0f));

    // Mute for scratch + response length + 1 samples, during which even quiet input is silent.
    const auto mute = block + 4800 + 1;
    int silentBlocks = 0;

    for (int done = 0; done < mute; done += block)
    {
        // Times 9.5e36 this stays finite, so the zeros come from the mute and not from another
        // overflow.
        std::fill (samples.begin(), samples.end(), 1.0e-3f);
        cab.process (pointers, 1, block, true);
        silentBlocks += samples.back() == 0.0f ? 1 : 0;
    }

    EXPECT_EQ (silentBlocks, (mute + block - 1) / block);

    // Small enough for a finite output, about 9.5e26, so the stage is heard again.
    std::fill (samples.begin(), samples.end(), 1.0e-10f);
    cab.process (pointers, 1, block, true);
    EXPECT_NE (samples.back(), 0.0f);
}

TEST (CabConvolver, DrainsAfterGoingOffThenCostsNothing)
{
    CabConvolver cab;
    prepareWithUnitImpulse (cab);
    EXPECT_FALSE (cab.isSettled());

    // Five seconds plus 4097 samples, 244097 at 48 kHz, which takes 954 blocks of 256.
    const auto drain = (int) std::ceil (rate * 5.0) + 4097;
    int chunks = 0;

    // The limit ends the loop if the stage never settles; the count below then fails the test.
    while (! cab.isSettled() && chunks < 10000)
    {
        cab.idle (block);
        ++chunks;
    }

    EXPECT_EQ (chunks, (drain + block - 1) / block);

    // A response that arrives while settled drains once more, for the tail length.
    CabIrSettings inverted;
    inverted.invertIr = true;
    cab.applySettings (inverted);
    chunks = 0;

    // The stage can still report settled until idle has picked up the new response, so the first
    // call is made without asking.
    while (chunks == 0 || (! cab.isSettled() && chunks < 10000))
    {
        cab.idle (block);
        ++chunks;
    }

    EXPECT_EQ (chunks, (cab.tailSamples() + block - 1) / block);
    EXPECT_GE (cab.tailSamples(), fadeLength);

    // The new response was handed over while the stage was off.
    EXPECT_EQ (play (cab, block).first, -0.5f);
}

TEST (CabConvolver, ProcessAndIdleDoNotAllocate)
{
    CabConvolver cab;
    prepareLocked (cab, rate, block, 2);
    ASSERT_TRUE (load (cab, wavBytes ({ noise (200000, 5, 3.0f) }, rate, 24)));

    std::vector<float> left = noise ((size_t) block, 1), right = noise ((size_t) block, 2);
    float* pointers[2] = { left.data(), right.data() };
    // Starts counting only after the buffers exist and the response is loaded, as those steps may
    // allocate. The 40 blocks make 10240 samples, so the crossfade to the response falls within
    // the count.
    const ScopedAllocationCount allocations;

    for (int i = 0; i < 40; ++i)
        cab.process (pointers, 2, block, true);

    for (int i = 0; i < 40; ++i)
        cab.idle (block);

    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
TEST (CabIrPreparation, TrimKeepsAFractionAndFadesItsEnd)
{
    CabConvolver cab;
    CabIrSettings settings;
    settings.trimOn = true;
    settings.trimLength = 0.5f;
    cab.applySettings (settings);

    std::vector<float> ir (48000, 1.0f);
    cab.shapeIr (ir, rate);
    ASSERT_EQ (ir.size(), 24000u);
    // The fade covers the last 192 samples: the one before it is still exactly 1, the next is
    // already lower, and the last one is practically 0.
    EXPECT_EQ (ir[24000 - 193], 1.0f);
    EXPECT_LT (ir[24000 - 192], 1.0f);
    EXPECT_NEAR (ir.back(), 0.0f, 1.0e-7f);

    // Never below 64 samples, and 64 or fewer never cut.
    settings.trimLength = 0.001f;
    cab.applySettings (settings);

    // A thousandth of 1000 samples would be 1, so the floor of 64 applies. Responses of 64 or 10
    // samples keep their length.
    for (const auto& [length, kept] : { std::pair { 1000, 64 }, std::pair { 64, 64 }, std::pair { 10, 10 } })
    {
        std::vector<float> shortIr ((size_t) length, 1.0f);
        cab.shapeIr (shortIr, rate);
        EXPECT_EQ ((int) shortIr.size(), kept) << length;
    }

    // With trimming off the stored length of 0.001 has no effect, and neither a cut nor a fade is
    // made.
    settings.trimOn = false;
    cab.applySettings (settings);
    std::vector<float> untouched (1000, 1.0f);
    cab.shapeIr (untouched, rate);
    EXPECT_EQ (untouched, std::vector<float> (1000, 1.0f));
}

TEST (CabIrPreparation, InversionFlipsTheSign)
{
    CabConvolver cab;
    CabIrSettings settings;
    settings.invertIr = true;
    cab.applySettings (settings);
    std::vector<float> ir { 0.5f, -0.25f };
    cab.shapeIr (ir, rate);
    EXPECT_EQ (ir, (std::vector<float> { -0.5f, 0.25f }));
}

struct SlopeCase
{
    const char* name;
    int slope;
};

class CabSlopeFilter : public ::testing::TestWithParam<SlopeCase> {};

TEST_P (CabSlopeFilter, ThreeDecibelsDownAtTheCutoffAndPassBandUnity)
{
    const auto slope = GetParam().slope;
    constexpr double cutoff = 1000.0;

    // Filters a unit impulse and sums its Fourier transform at one frequency, which gives the
    // filter's gain there. The 16384 samples leave room for the filter to ring out.
    auto response = [&] (bool highPass, double frequency)
    {
        std::vector<float> ir (16384, 0.0f);
        ir[0] = 1.0f;
        CabConvolver::applySlopeFilter (ir, rate, highPass, (float) cutoff, slope);
        std::complex<double> sum;

        for (size_t i = 0; i < ir.size(); ++i)
            sum += (double) ir[i] * std::polar (1.0, -2.0 * M_PI * frequency * (double) i / rate);

        return std::abs (sum);
    };

    // The square root of 0.5 is 3 dB down, and each slope has to meet the cutoff at that level,
    // the steeper ones included.
    EXPECT_NEAR (response (true, cutoff), std::sqrt (0.5), 0.03) << slope;
    EXPECT_NEAR (response (false, cutoff), std::sqrt (0.5), 0.03) << slope;
    EXPECT_NEAR (response (true, 12000.0), 1.0, 0.02) << slope;
    EXPECT_NEAR (response (false, 20.0), 1.0, 0.02) << slope;
    // 20 Hz is a fiftieth of the cutoff, so even the 6 dB slope lets only about 0.02 through.
    EXPECT_LT (response (true, 20.0), 0.03) << slope;
}

INSTANTIATE_TEST_SUITE_P (CabIrPreparation, CabSlopeFilter, ::testing::Values (
    SlopeCase { "slope6", 6 }, SlopeCase { "slope12", 12 }, SlopeCase { "slope18", 18 },
    SlopeCase { "slope24", 24 }, SlopeCase { "slope48", 48 }, SlopeCase { "unknownSlopeActsAs12", 30 }),
    caseName<SlopeCase>);

TEST (CabIrPreparation, CutoffsOutsideTheRangeAreHeld)
{
    auto filtered = [] (float cutoff)
    {
        std::vector<float> ir (512, 0.0f);
        ir[0] = 1.0f;
        CabConvolver::applySlopeFilter (ir, rate, true, cutoff, 24);
        return ir;
    };

    // Exact equality shows that the cutoff is moved to the limit before the filter is computed: 10
    // Hz below, and 0.49 of the sample rate above, here 23520 Hz.
    EXPECT_EQ (filtered (0.0f), filtered (10.0f));
    EXPECT_EQ (filtered (40000.0f), filtered (0.49f * 48000.0f));
}

TEST (CabIrPreparation, NormalisationIsUnityForAnImpulseAndLimitedToThirtyDecibels)
{
    std::vector<float> impulse (1000, 0.0f);
    impulse[0] = 1.0f;

    for (const auto bass : { false, true })
    {
        EXPECT_NEAR (tamsvik::loudnessNormalisationGain (impulse, rate, bass), 1.0f, 1.0e-5f) << bass;

        auto quiet = impulse;
        quiet[0] = 1.0e-2f;   // -40 dB
        // Unity would take a gain of 100, but 30 dB allows only 10 to the power 1.5, about 31.6.
        // The loud case meets the same limit from the other side.
        EXPECT_NEAR (tamsvik::loudnessNormalisationGain (quiet, rate, bass), std::pow (10.0f, 1.5f), 1.0e-2f) << bass;

        auto loud = impulse;
        loud[0] = 1000.0f;    // +60 dB
        EXPECT_NEAR (tamsvik::loudnessNormalisationGain (loud, rate, bass), std::pow (10.0f, -1.5f), 1.0e-6f) << bass;

        auto silent = impulse;
        // Squared this is 1e-8. Such a response counts as silent and gets a gain of exactly 1, not
        // the 30 dB boost.
        silent[0] = 1.0e-4f;  // energy below 1e-6: left alone
        EXPECT_EQ (tamsvik::loudnessNormalisationGain (silent, rate, bass), 1.0f) << bass;
    }
}

TEST (CabIrPreparation, ResamplingKeepsLengthAndLevel)
{
    // 44.1 kHz to 48 kHz: 147 input samples of padding make 160 output samples.
    const std::vector<float> constant (4410, 0.5f);
    const auto resampled = tamsvik::resampleIr (constant, 44100.0, 48000.0);
    ASSERT_EQ (resampled.size(), 4800u);
    // Samples are scaled by 44100 / 48000, so 0.5 becomes about 0.459. There are more samples by
    // the inverse factor, so their sum, and with it the level after convolution, stays the same.
    EXPECT_NEAR (resampled[2400], 0.5f * 44100.0f / 48000.0f, 1.0e-4f);

    // An impulse lands on the first output sample, not later.
    std::vector<float> impulse (441, 0.0f);
    impulse[0] = 1.0f;
    const auto moved = tamsvik::resampleIr (impulse, 44100.0, 48000.0);
    // Finds the sample with the largest magnitude; index 0 shows that the resampler's own delay
    // was taken out.
    EXPECT_EQ (std::max_element (moved.begin(), moved.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - moved.begin(), 0);
}

TEST (CabIrPreparation, AResponseAtAnotherRateIsResampledForPlayback)
{
    CabConvolver cab;
    prepareLocked (cab, rate, block, 1);
    ASSERT_TRUE (load (cab, wavBytes ({ noise (4410, 9) }, 44100.0, 32)));
    // 0.1 seconds are 4410 samples in the file and about 4800 at the stage's rate. The duration
    // reported stays that of the file.
    EXPECT_NEAR (cab.getConvolver().getKernelLength(), 4800, 2);
    EXPECT_FLOAT_EQ (cab.getIrSeconds(), 0.1f);

    // Within one part per million the rates count as equal.
    prepareLocked (cab, 44100.02, block, 1);
    ASSERT_TRUE (load (cab, wavBytes ({ noise (4410, 9) }, 44100.0, 32)));
    EXPECT_EQ (cab.getConvolver().getKernelLength(), 4410);
}

TEST (CabIrPreparation, RenderedCabinetsLoadLikeUserFiles)
{
    std::vector<float> mix (2400, 0.0f);
    mix[0] = 0.5f;
    const auto bytes = cabir::writeWav (mix);

    CabConvolver cab;
    prepareLocked (cab, rate, block, 1);
    ASSERT_TRUE (cab.loadIrFile (bytes.data(), bytes.size()));
    // Trailing silence is dropped and the gain brings the impulse to 0 dB.
    EXPECT_EQ (cab.getConvolver().getKernelLength(), 1);
    // Silence is played until the crossfade is over, so the next block shows the response alone.
    // The impulse of 0.5 needs a gain of 2, well within the 30 dB limit.
    play (cab, fadeLength + block, 0.0f, 1);
    EXPECT_FLOAT_EQ (play (cab, block, 0.5f, 1).first, 0.5f);
}

//==============================================================================
/** The message thread loads response after response while the audio thread
    plays; held-back responses are staged by applyPendingIr. */
TEST (CabConvolverThreads, LoadingMeetsTheAudioThread)
{
    CabConvolver cab;
    prepareLocked (cab, rate, 64, 2);
    constexpr int responses = 12;
    std::vector<juce::MemoryBlock> files;

    for (int k = 1; k <= responses; ++k)
    {
        auto ir = noise (20000, (unsigned) k, 4.0f);
        ir[0] = 1.0f;
        // Every second file has another rate, so the loads alternate between taking the samples as
        // they are and resampling them.
        files.push_back (wavBytes ({ ir }, k % 2 == 0 ? 44100.0 : rate, 24));
    }

    std::atomic<bool> loaderDone { false };
    std::thread loader ([&]
    {
        for (const auto& file : files)
        {
            EXPECT_TRUE (load (cab, file));

            // A response can be held back while an earlier one is still being switched in. That
            // switch advances only when the other thread plays or idles, so this loop relies on
            // the playing loop below.
            while (! cab.applyPendingIr())
                std::this_thread::yield();
        }

        loaderDone = true;
    });

    std::vector<float> left (64), right (64);
    float* pointers[2] = { left.data(), right.data() };
    bool finite = true;
    int blocks = 0;
    auto loaderWasDone = false;

    // Plays until the loader is done, then long enough for its last switch to end.
    for (int after = 0; after < 200; after += loaderWasDone ? 1 : 0)
    {
        loaderWasDone = loaderWasDone || loaderDone;

        std::fill (left.begin(), left.end(), 0.1f);
        std::fill (right.begin(), right.end(), -0.1f);

        // Every third block idles instead of playing, so handovers also happen while the stage is
        // off.
        if (blocks++ % 3 == 2)
            cab.idle (64);
        else
            cab.process (pointers, 2, 64, true);

        finite = finite && std::isfinite (left[63]) && std::isfinite (right[0]);
    }

    loader.join();
    EXPECT_TRUE (finite);
    // After the last switch no response may be left halfway between the two threads.
    EXPECT_EQ (cab.getConvolver().getEngine().getHandoverState(), tamsvik::PartitionedConvolver::idle);
}
