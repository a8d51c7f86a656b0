#include "CaptureTestSupport.h"

#include "capture/model/NamStage.h"
#include "support/AllocationGuard.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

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

json unitModel (double sampleRate = 48000.0) { return linearModel ({ 1.0f }, sampleRate); }

/** Runs a mono signal through a stage in host blocks. */
std::vector<float> playThrough (NamStage& stage, std::vector<float> signal, int block, bool applyGain = true)
{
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

TEST (ModelRunnerRates, OnlyModelsAt48kRunAndTheDelayIsReported)
{
    struct Case { double modelRate, hostRate; bool runs, resampling; uint32_t delay; };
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

    ModelPointer reference[2];
    ModelInfo info;
    const auto bytes = textBytes (model.dump());
    loadModelBytes (bytes.data(), bytes.size(), 1, reference, info);
    reference[0]->Reset (48000.0, 64);
    const auto signal = testSignal (1000);
    EXPECT_EQ (playThrough (*stage, signal, 64, false), runModel (*reference[0], signal, 64));
}

TEST (ModelRunnerGain, FollowsTheModelsLoudness)
{
    const double loud = -12.0;
    const auto withLoudness = build (linearModel ({ 1.0f }, 48000.0, &loud), 48000.0);
    EXPECT_FLOAT_EQ (withLoudness->getGain(), std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (build (unitModel(), 48000.0)->getGain(), 1.0f);

    const auto bytes = textBytes (linearModel ({ 1.0f }, 48000.0, &loud).dump());
    const auto offset = buildRunner (bytes.data(), bytes.size(), {}, 48000.0, 64, 6.0f, 1, false);
    EXPECT_FLOAT_EQ (offset->getGain(), std::pow (10.0f, 0.0f));

    // The stage's switch decides whether the gain is applied.
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (48000.0, 64, 1));
    ASSERT_TRUE (stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f));
    const std::vector<float> ones (64, 1.0f);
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
    EXPECT_EQ (raw->numModels(), 2);
    EXPECT_FALSE (raw->keepsBytes());
    EXPECT_NE (raw->getModel (0), raw->getModel (1));

    // A runner whose kept bytes cannot build the right model never reaches the stage.
    const auto garbage = std::make_shared<const std::vector<uint8_t>> (textBytes ("{not json"));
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
    EXPECT_EQ (bytes.use_count(), 2) << "kept, not copied";
    EXPECT_TRUE (runner->getModel (0)->GetPrewarmOnReset());

    EXPECT_EQ (buildRunnerForJob (nullptr, 48000.0, 128, 1), nullptr);

    // Once the right model exists the bytes are let go.
    EXPECT_TRUE (runner->prepare (48000.0, 128, 2));
    EXPECT_TRUE (runner->isReady());
    EXPECT_EQ (bytes.use_count(), 1);
}
