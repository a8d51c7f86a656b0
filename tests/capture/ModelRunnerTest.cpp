/*
 * Checks how a capture model runs at the host's rate, block size and channel count, both as a bare
 * runner and inside a NamStage. The helpers turn a generated model into JSON bytes, build a runner
 * from them and feed signals through a stage in place, block by block. A stage is prepared before
 * a runner is installed, because installing readies the runner for that shape. The last part plays
 * one capture through a stereo runner and two mono runners in step and demands identical output,
 * also after a flush.
 */
#include "CaptureTestSupport.h"

#include "capture/model/NamStage.h"
#include "support/AllocationGuard.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace quorvane::nam;
using namespace quorvane::nam::test;
using json = nlohmann::json;

namespace
{
RunnerHolder build (const json& model, double hostRate, int block = 256, int channels = 1)
{
    const auto bytes = textBytes (model.dump());
    return buildRunner (bytes.data(), bytes.size(), {}, hostRate, block, 0.0f, channels, false);
}

// A single weight of 1 returns its input unchanged, so whatever a test sees in the output comes
// from resampling, delay or gain.
json unitModel (double sampleRate = 48000.0) { return linearModel ({ 1.0f }, sampleRate); }

/** Runs a mono signal through a stage in host blocks. */
std::vector<float> playThrough (NamStage& stage, std::vector<float> signal, int block, bool applyGain = true)
{
    // Each block is overwritten in place, and the last may be shorter: 1000 samples in blocks of
    // 64 make 15 full ones and one of 40.
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        float* channels[] = { signal.data() + start };
        (void) stage.process (channels, 1, (int) std::min<size_t> ((size_t) block, signal.size() - start), applyGain);
    }

    return signal;
}

size_t loudestIndex (const std::vector<float>& signal)
{
    return (size_t) std::distance (signal.begin(), std::max_element (signal.begin(), signal.end(), [] (float a, float b)
                                                                     { return std::abs (a) < std::abs (b); }));
}
} // namespace

// The delay is 32 samples at the model's 48 kHz, rescaled to the host rate, plus 32 at the host
// rate: at 44100 that is 29.4 + 32 = 61.4, reported as 61. Without resampling it is 0.
TEST (ModelRunnerRates, OnlyModelsAt48kRunAndTheDelayIsReported)
{
    struct Case { double modelRate, hostRate; bool runs, resampling; uint32_t delay; };
    // The rows sit on both sides of the tolerances: a model at 48000.4 runs while 47999.4 is
    // refused, and a host 0.4 Hz off plays without resampling while 0.6 Hz off resamples. A model
    // rate of -1 runs as 48 kHz.
    const Case cases[] = {
        { 44100.0, 48000.0, false, false, 0 },  { 44100.0, 44100.0, false, false, 0 },
        { 47999.4, 48000.0, false, false, 0 },  { 48000.4, 48000.0, true, false, 0 },
        { 48000.0, 48000.4, true, false, 0 },   { 48000.0, 44100.0, true, true, 61 },
        { -1.0, 96000.0, true, true, 96 },      { 48000.0, 48000.6, true, true, 64 },
    };

    for (const auto& c : cases)
    {
        const auto runner = build (unitModel (c.modelRate), c.hostRate);
        ASSERT_EQ (runner != nullptr, c.runs) << c.modelRate << " at " << c.hostRate;

        if (runner == nullptr)
            continue;

        EXPECT_EQ (runner->isResampling(), c.resampling) << c.modelRate << " at " << c.hostRate;
        EXPECT_EQ (runner->getDelay(), c.delay) << c.modelRate << " at " << c.hostRate;
    }
}

TEST (ModelRunnerRates, ResampledOutputLagsByTheReportedDelay)
{
    for (const double hostRate : { 44100.0, 96000.0, 32000.0 })
    {
        auto stage = NamStage::create();
        EXPECT_TRUE (stage->prepare (hostRate, 128, 1));
        ASSERT_TRUE (stage->install (build (unitModel(), hostRate, 128)));
        EXPECT_EQ (stage->latencySamples(), (int) std::lround (hostRate * 32.0 / 48000.0 + 32.0));

        std::vector<float> impulse (4000, 0.0f);
        impulse[1000] = 1.0f;
        const auto output = playThrough (*stage, impulse, 128);
        // The exact delay can be fractional, such as 61.4 at 44100, while the peak falls on a
        // whole sample, hence one sample of slack.
        EXPECT_NEAR ((double) loudestIndex (output), 1000.0 + stage->latencySamples(), 1.0) << hostRate;
    }
}

TEST (ModelRunnerRates, NearlyEqualRatesRunTheModelUntouched)
{
    const auto model = linearModel ({ 0.5f, -0.25f, 0.125f }, 48000.4);
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (48000.0, 64, 1));
    ASSERT_TRUE (stage->install (build (model, 48000.0, 64)));
    EXPECT_EQ (stage->latencySamples(), 0);
    EXPECT_DOUBLE_EQ (stage->modelRate(), 48000.4);

    // The same bytes, loaded as a bare model and reset to the same rate and block, give the
    // reference. The comparison is exact and the gain is off, so a resampler in the path would
    // break it.
    ModelPointer reference[2];
    ModelInfo info;
    const auto bytes = textBytes (model.dump());
    loadModelBytes (bytes.data(), bytes.size(), 1, reference, info);
    reference[0]->Reset (48000.0, 64);
    const auto signal = testSignal (1000);
    EXPECT_EQ (playThrough (*stage, signal, 64, false), runModel (*reference[0], signal, 64));
}

// A loudness of -12 yields a gain of -6 dB, which is 10^(-6/20) = 10^(-0.3) or about 0.501; a
// model without loudness gets 1.
TEST (ModelRunnerGain, FollowsTheModelsLoudness)
{
    const double loud = -12.0;
    const auto withLoudness = build (linearModel ({ 1.0f }, 48000.0, &loud), 48000.0);
    EXPECT_FLOAT_EQ (withLoudness->getGain(), std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (build (unitModel(), 48000.0)->getGain(), 1.0f);

    const auto bytes = textBytes (linearModel ({ 1.0f }, 48000.0, &loud).dump());
    // The 6 dB offset adds to the -6 dB from the loudness, so the gain comes to 0 dB.
    const auto offset = buildRunner (bytes.data(), bytes.size(), {}, 48000.0, 64, 6.0f, 1, false);
    EXPECT_FLOAT_EQ (offset->getGain(), std::pow (10.0f, 0.0f));

    // The stage's switch decides whether the gain is applied.
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (48000.0, 64, 1));
    ASSERT_TRUE (stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f));
    const std::vector<float> ones (64, 1.0f);
    // The model returns its input without delay here, so any sample of a block of ones shows the
    // applied gain itself.
    EXPECT_FLOAT_EQ (playThrough (*stage, ones, 64, true)[10], std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (playThrough (*stage, ones, 64, false)[10], 1.0f);

    // A runner that no stage owns plays at unity.
    float data[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    float* channels[] = { data };
    (void) withLoudness->process (channels, 1, 8);
    EXPECT_FLOAT_EQ (data[7], 1.0f);
}

TEST (ModelRunnerChannels, StereoStageBuildsTheRightModelFromKeptBytes)
{
    const auto bytes = textBytes (linearModel ({ 0.5f, 0.5f }).dump());
    auto runner = buildRunner (bytes.data(), bytes.size(), {}, 48000.0, 64, 0.0f, 1, false);
    ASSERT_EQ (runner->numModels(), 1);
    EXPECT_TRUE (runner->keepsBytes());
    const auto* raw = runner.get();

    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepareStereo (48000.0, 64));
    ASSERT_TRUE (stage->install (std::move (runner)));
    // The second channel gets a model instance of its own, built from the kept bytes, which are
    // dropped afterwards.
    EXPECT_EQ (raw->numModels(), 2);
    EXPECT_FALSE (raw->keepsBytes());
    EXPECT_NE (raw->getModel (0), raw->getModel (1));

    // A runner whose kept bytes cannot build the right model never reaches the stage.
    const auto garbage = std::make_shared<const std::vector<uint8_t>> (textBytes ("{not json"));
    // The first model comes from the good bytes, so the build succeeds. The unreadable kept bytes
    // come into play when install needs a second model.
    auto broken = buildRunner (bytes.data(), bytes.size(), garbage, 48000.0, 64, 0.0f, 1, false);
    ASSERT_NE (broken, nullptr);
    EXPECT_FALSE (stage->install (std::move (broken)));
    EXPECT_EQ (stage->publishedRunner(), raw);
    EXPECT_FALSE (stage->hasPending());
}

TEST (ModelRunnerChannels, UnfedChannelsDrainTheirTailThenRest)
{
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepareStereo (48000.0, 100));
    ASSERT_TRUE (stage->install (build (linearModel ({ 0.5f, 0.25f }), 48000.0, 100, 2)));
    const auto tail = stage->publishedRunner()->getTail();
    EXPECT_EQ (tail, 2048u + 1u);  // a Linear model's extra tail plus its receptive field

    std::vector<float> left (100, 0.1f), right (100, 0.1f);
    float* both[] = { left.data(), right.data() };
    ASSERT_TRUE (stage->process (both, 2, 100, true));
    EXPECT_EQ (stage->drainedSamples(), 0u);

    // Mono blocks drain the right channel only, one block at a time, up to its tail.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (stage->process (both, 1, 100, true));

    // The tail of 2049 takes 20 blocks of 100 and 49 samples of a 21st. The count stops there
    // instead of rounding up to 2100, and the remaining blocks add nothing.
    EXPECT_EQ (stage->drainedSamples(), (uint64_t) tail);

    // Blocks without channels drain the left one too (the right has finished).
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (stage->process (nullptr, 0, 100, true));

    EXPECT_EQ (stage->drainedSamples(), 2u * tail);

    // A flush of idle channels runs nothing; after feeding, it runs the pending tails.
    stage->flush();
    EXPECT_EQ (stage->flushedSamples(), 0u);
    ASSERT_TRUE (stage->process (both, 2, 100, true));
    ASSERT_TRUE (stage->process (both, 1, 100, true));
    const auto flushedBefore = stage->flushedSamples();
    stage->flush();
    // The left channel was fed last, so its whole 2049 samples are due. The right has already
    // drained one block of 100 and has 1949 left, which makes 3998.
    EXPECT_EQ (stage->flushedSamples() - flushedBefore, (uint64_t) tail + (tail - 100));
}

TEST (ModelRunnerChannels, AnLstmStaysActiveAndFlushesItsWholeTail)
{
    const auto bytes = readSharedModel ("lstm.nam");
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (48000.0, 256, 1));
    ASSERT_TRUE (stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f));
    const auto* runner = stage->publishedRunner();
    ASSERT_TRUE (runner->isLstm());
    EXPECT_GE (runner->getTail(), 24000u);

    std::vector<float> block (256, 0.1f);
    float* channels[] = { block.data() };
    (void) stage->process (channels, 1, 256, true);
    stage->flush();
    EXPECT_EQ (stage->flushedSamples(), (uint64_t) runner->getTail());  // the fed channel's whole tail, not a drain's rest
}

// Split at the prepared 128, a host block of 1000 gives seven full chunks and one of 104.
TEST (ModelRunnerProcess, LongHostBlocksRunInPreparedChunksWithoutAllocating)
{
    const auto bytes = readSharedModel ("wavenet.nam");

    for (const double hostRate : { 48000.0, 44100.0 })
    {
        auto stage = NamStage::create();
        EXPECT_TRUE (stage->prepareStereo (hostRate, 128));
        ASSERT_TRUE (stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f));

        auto left = testSignal (1000, hostRate), right = left;
        float* channels[] = { left.data(), right.data() };
        const tamsvik::test::ScopedAllocationCount allocations;

        ASSERT_TRUE (stage->process (channels, 2, 1000, true));
        // Compared before the mono call, which processes the left signal again but not the right.
        const bool alike = left == right;
        ASSERT_TRUE (stage->process (channels, 1, 333, true));
        ASSERT_TRUE (stage->process (nullptr, 0, 500, true));
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_TRUE (alike) << "two instances of one model play alike";

        for (const float v : left)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (ModelRunnerBuild, LoadJobSharesItsBytesAndRestoresThePrewarmSwitch)
{
    const auto bytes = std::make_shared<const std::vector<uint8_t>> (readSharedModel ("wavenet.nam"));
    auto runner = buildRunnerForJob (bytes, 48000.0, 128, 1);
    ASSERT_NE (runner, nullptr);
    EXPECT_TRUE (runner->keepsBytes());
    // The count of 2 is the test's pointer plus the runner's; a copy of the bytes would leave it
    // at 1.
    EXPECT_EQ (bytes.use_count(), 2) << "kept, not copied";
    EXPECT_TRUE (runner->getModel (0)->GetPrewarmOnReset());

    EXPECT_EQ (buildRunnerForJob (nullptr, 48000.0, 128, 1), nullptr);

    // Once the right model exists the bytes are let go.
    EXPECT_TRUE (runner->prepare (48000.0, 128, 2));
    EXPECT_TRUE (runner->isReady());
    EXPECT_EQ (bytes.use_count(), 1);
}

namespace
{
/** What one block of a stereo run gives the model: two channels, the left only, or none. */
enum class Feed { both, leftOnly, none };

// One run of the comparison. Positions are in host samples, and fields that a row leaves out keep
// their defaults, which switch the feature off.
struct TwinCase
{
    const char* name;
    double hostRate;
    /** The sample from which the right channel carries a signal of its own; -1 never. */
    int partsAt;
    /** The sample from which the right channel is the left again; -1 never. */
    int joinsAt = -1;
    /** A stretch of blocks, from this sample, that feeds the left channel only; -1 none. */
    int leftOnlyFrom = -1;
    /** Blocks without channels from this sample; -1 none. */
    int silentFrom = -1;
    int block = 64;
};

/** The stereo runner against two mono runners of the same capture, one per channel,
    block by block: their outputs must match to the bit. */
void expectTwinMatchesSeparateRuns (const TwinCase& c)
{
    // A failed ASSERT leaves just this function, so the calling loop goes on to the next case; the
    // trace names the one that broke.
    SCOPED_TRACE (c.name);
    juce::MemoryBlock file;
    ASSERT_TRUE (tamsvik::test::testDataFolder().getChildFile ("chain/factory-capture.nam").loadFileAsData (file));
    const auto* bytes = static_cast<const uint8_t*> (file.getData());

    auto stereo = buildRunner (bytes, file.getSize(), {}, c.hostRate, c.block, 0.0f, 2, false);
    auto left = buildRunner (bytes, file.getSize(), {}, c.hostRate, c.block, 0.0f, 1, false);
    auto right = buildRunner (bytes, file.getSize(), {}, c.hostRate, c.block, 0.0f, 1, false);
    ASSERT_TRUE (stereo != nullptr && left != nullptr && right != nullptr);

    const int length = 24000;
    const auto guitar = testSignal (length, c.hostRate);
    // Dropping the first 777 of 24777 samples leaves 24000 of a shifted signal for the right
    // channel.
    auto other = testSignal (length + 777, c.hostRate);
    other.erase (other.begin(), other.begin() + 777);

    std::vector<float> l ((size_t) c.block), r ((size_t) c.block), refL ((size_t) c.block), refR ((size_t) c.block);

    for (int start = 0; start + c.block <= length; start += c.block)
    {
        for (int i = 0; i < c.block; ++i)
        {
            const int t = start + i;
            const bool own = c.partsAt >= 0 && t >= c.partsAt && (c.joinsAt < 0 || t < c.joinsAt);
            l[(size_t) i] = refL[(size_t) i] = guitar[(size_t) t];
            r[(size_t) i] = refR[(size_t) i] = own ? other[(size_t) t] : guitar[(size_t) t];
        }

        // These switches look at the block's start, so a stretch begins on a block boundary: with
        // 5000 and blocks of 64, the first block affected starts at 5056. If both stretches
        // overlap, none wins.
        const bool leftOnly = c.leftOnlyFrom >= 0 && start >= c.leftOnlyFrom && start < c.leftOnlyFrom + 4000;
        const bool none = c.silentFrom >= 0 && start >= c.silentFrom && start < c.silentFrom + 3000;
        const auto feed = none ? Feed::none : leftOnly ? Feed::leftOnly : Feed::both;
        float* both[] = { l.data(), r.data() };
        float* refLeft[] = { refL.data() };
        float* refRight[] = { refR.data() };

        // The references get the same feed, split by channel. An unfed one is still called with 0
        // channels, so that its tail drains in step with the stereo runner's; skipping the call
        // would let their states drift apart.
        ASSERT_TRUE (stereo->process (both, feed == Feed::both ? 2 : feed == Feed::leftOnly ? 1 : 0, c.block));
        ASSERT_TRUE (left->process (refLeft, feed == Feed::none ? 0 : 1, c.block));
        ASSERT_TRUE (right->process (refRight, feed == Feed::both ? 1 : 0, c.block));

        if (feed == Feed::none)
            continue;

        // Comparing bytes is stricter than comparing floats: 0.0 against -0.0 fails here.
        ASSERT_EQ (0, std::memcmp (l.data(), refL.data(), sizeof (float) * (size_t) c.block)) << "left, block at " << start;

        if (feed == Feed::both)
        {
            ASSERT_EQ (0, std::memcmp (r.data(), refR.data(), sizeof (float) * (size_t) c.block)) << "right, block at " << start;
        }
    }

    // The left model ran for both as long as the two were fed alike.
    EXPECT_EQ (stereo->isTwinned(), c.partsAt < 0 && c.leftOnlyFrom < 0);

    // What flushing leaves behind plays alike too.
    stereo->flush();
    left->flush();
    right->flush();
    auto tailL = testSignal (c.block, c.hostRate), tailR = tailL, refTailL = tailL, refTailR = tailL;
    float* both[] = { tailL.data(), tailR.data() };
    float* refLeft[] = { refTailL.data() };
    float* refRight[] = { refTailR.data() };
    ASSERT_TRUE (stereo->process (both, 2, c.block));
    ASSERT_TRUE (left->process (refLeft, 1, c.block));
    ASSERT_TRUE (right->process (refRight, 1, c.block));
    EXPECT_EQ (tailL, refTailL);
    EXPECT_EQ (tailR, refTailR);
}
} // namespace

TEST (ModelRunnerTwin, BothChannelsPlayAsTheirOwnModelsWouldHave)
{
    // The sums pick places within a block: 6400 is 100 blocks of 64, so 6400 + 37 parts in
    // mid-block, and 4096 + 1000 lands on sample 488 of the tenth block of 512.
    const TwinCase cases[] = {
        { "alike throughout", 48000.0, -1 },
        { "different from the start", 48000.0, 0 },
        { "parting in the middle of a block", 48000.0, 6400 + 37 },
        { "parting, then alike again", 48000.0, 3000 + 5, 9000 + 11 },
        { "parting at a block's first sample", 48000.0, 6400 },
        { "alike, with the left fed alone for a while", 48000.0, -1, -1, 5000 },
        { "alike, with blocks of no channels", 48000.0, -1, -1, -1, 5000 },
        { "resampled, parting in the middle of a block", 44100.0, 6400 + 37 },
        { "long blocks, parting in the middle of one", 48000.0, 4096 + 1000, -1, -1, -1, 512 },
    };

    for (const auto& c : cases)
        expectTwinMatchesSeparateRuns (c);
}
