/*
 * Exercises how a NamStage hands runners over to the audio thread. Installing publishes the new
 * runner and retires the previous one, which collect frees once an accepted process call shows
 * that the audio thread has moved on. When the list of retired runners is full, an install or
 * unload stays pending until a later collect. Most tests step through this on one thread; the last
 * runs both sides at once.
 */
#include "CaptureTestSupport.h"

#include "capture/model/NamStage.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorvane::nam;
using namespace quorvane::nam::test;

namespace
{
// Built on first use; the static keeps the bytes alive for the pointers that tinyRunner takes.
const Bytes& tinyModel()
{
    static const auto bytes = textBytes (linearModel ({ 0.5f, 0.25f }).dump());
    return bytes;
}

RunnerHolder tinyRunner (int channels = 2, int block = 64)
{
    return buildRunner (tinyModel().data(), tinyModel().size(), {}, 48000.0, block, 0.0f, channels, true);
}

/** One process call, as the audio thread would make it. */
void tick (NamStage& stage)
{
    // The stage must be prepared for two channels, or the call is refused and does not count as
    // progress.
    float left[16] {}, right[16] {};
    float* channels[] = { left, right };
    ASSERT_TRUE (stage.process (channels, 2, 16, true));
}
} // namespace

TEST (NamStageHandOver, SixtySixInstallsWithoutProcessing)
{
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepareStereo (48000.0, 64));
    // Kept for comparing identity. Some of these runners are freed during the test, so the
    // pointers must not be dereferenced.
    std::vector<const ModelRunner*> runners;

    for (int i = 0; i < 66; ++i)
    {
        auto runner = tinyRunner();
        runners.push_back (runner.get());
        ASSERT_TRUE (stage->install (std::move (runner))) << i;

        // The first is published; each of the next 64 retires the one before it
        // and none is freed, because the counter has not moved.
        if (i < 65)
        {
            EXPECT_EQ (stage->publishedRunner(), runners.back()) << i;
            EXPECT_EQ (stage->retiredCount(), i) << i;
            EXPECT_FALSE (stage->hasPending());
        }
    }

    // The 66th waits.
    EXPECT_TRUE (stage->hasPending());
    EXPECT_EQ (stage->publishedRunner(), runners[64]);
    EXPECT_EQ (stage->retiredCount(), 64);
    // Without a process call nothing can be freed, so there is no slot to retire the 65th into.
    EXPECT_FALSE (stage->collect());
    EXPECT_TRUE (stage->hasPending());

    // Once the audio thread moves on, the retired ones go and the 66th comes in.
    tick (*stage);
    // This frees 64 runners, then retires the 65th to publish the 66th. The 65th was the published
    // one during the tick, so it needs another tick before it can go.
    EXPECT_TRUE (stage->collect());
    EXPECT_FALSE (stage->hasPending());
    EXPECT_EQ (stage->publishedRunner(), runners[65]);
    EXPECT_EQ (stage->retiredCount(), 1);  // the 65th, retired after the tick

    tick (*stage);
    stage->collect();
    EXPECT_EQ (stage->retiredCount(), 0);
}

TEST (NamStageHandOver, UnloadWithAFullRetireListWaitsForTheAudioThread)
{
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (44100.0, 64, 2));

    // One runner ends up published and 64 retired, which fills the list.
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE (stage->install (tinyRunner()));

    ASSERT_EQ (stage->retiredCount(), 64);
    EXPECT_EQ (stage->latencySamples(), 61);
    EXPECT_NE (stage->identity(), 0u);
    EXPECT_DOUBLE_EQ (stage->modelRate(), 48000.0);
    EXPECT_EQ (stage->tailSamples(), 1u);

    // Unloading needs a slot for the published runner too, so it returns false and the runner
    // stays in place meanwhile.
    EXPECT_FALSE (stage->unload());
    EXPECT_TRUE (stage->hasPending());
    EXPECT_TRUE (stage->isPublished());

    tick (*stage);
    EXPECT_TRUE (stage->collect());
    EXPECT_FALSE (stage->isPublished());
    EXPECT_FALSE (stage->hasPending());
    EXPECT_EQ (stage->latencySamples(), 0);
    EXPECT_EQ (stage->identity(), 0u);
    EXPECT_EQ (stage->modelRate(), 0.0);
    EXPECT_EQ (stage->tailSamples(), 0u);
}

TEST (NamStageHandOver, InstallReadiesRunnersForTheStagesShape)
{
    auto stage = NamStage::create();
    EXPECT_FALSE (stage->install ({}));
    EXPECT_TRUE (stage->prepareStereo (44100.0, 200));

    auto runner = tinyRunner (1, 64);  // built for another rate, block and channel count
    const auto* raw = runner.get();
    ASSERT_TRUE (stage->install (std::move (runner)));
    EXPECT_EQ (raw->getHostRate(), 44100.0);
    EXPECT_EQ (raw->getBlock(), 200);
    EXPECT_EQ (raw->numModels(), 2);
    EXPECT_EQ (stage->latencySamples(), 61);

    // Preparing again reshapes the published runner in place.
    EXPECT_TRUE (stage->prepare (48000.0, 32, 1));
    EXPECT_EQ (stage->publishedRunner(), raw);
    EXPECT_EQ (raw->getBlock(), 32);
    EXPECT_EQ (stage->latencySamples(), 0);

    // A bad model changes nothing.
    const auto text = textBytes ("{\"version\":\"0.5.4\"}");
    EXPECT_FALSE (stage->loadAndInstall (text.data(), text.size(), 0.0f));
    EXPECT_EQ (stage->publishedRunner(), raw);
}

TEST (NamStageHandOver, ProcessRefusesShapesItWasNotPreparedFor)
{
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepare (48000.0, 64, 1));

    float data[16] = { 0.5f };
    float* one[] = { data };
    float* two[] = { data, data };

    // Nothing published: the audio passes untouched.
    EXPECT_TRUE (stage->process (one, 1, 16, true));
    EXPECT_EQ (data[0], 0.5f);

    ASSERT_TRUE (stage->install (tinyRunner (1)));
    // A null array is refused when the channel count promises data but accepted with 0 channels,
    // the form of a block without input. Zero samples pass too; negative counts and more channels
    // than prepared do not.
    EXPECT_FALSE (stage->process (nullptr, 1, 16, true));
    EXPECT_FALSE (stage->process (one, -1, 16, true));
    EXPECT_FALSE (stage->process (one, 1, -1, true));
    EXPECT_FALSE (stage->process (two, 2, 16, true));
    EXPECT_EQ (data[0], 0.5f);
    EXPECT_TRUE (stage->process (nullptr, 0, 16, true));
    EXPECT_TRUE (stage->process (one, 1, 0, true));

    // Refused calls do not count as the audio thread moving on.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (stage->install (tinyRunner (1)));

    // Both runners were retired after the last accepted call, so this refused one must not release
    // them.
    EXPECT_FALSE (stage->process (nullptr, 1, 16, true));
    stage->collect();
    EXPECT_EQ (stage->retiredCount(), 2);
}

TEST (NamStageThreads, InstallAndCollectAgainstARunningAudioThread)
{
    auto stage = NamStage::create();
    EXPECT_TRUE (stage->prepareStereo (48000.0, 64));
    ASSERT_TRUE (stage->install (tinyRunner()));

    std::atomic<bool> done { false };
    std::atomic<size_t> audioAllocations { 0 };
    std::atomic<uint64_t> calls { 0 };
    std::atomic<int> refused { 0 };

    std::thread audio ([&]
    {
        std::vector<float> left (64), right (64);
        float* channels[] = { left.data(), right.data() };
        // Starts after the vectors are allocated. The count has to cover this thread alone, since
        // the main thread builds runners at the same time.
        const tamsvik::test::ScopedAllocationCount allocations;
        uint64_t n = 0;

        while (! done.load())
        {
            std::fill (left.begin(), left.end(), 0.25f);
            std::fill (right.begin(), right.end(), -0.25f);

            if (! stage->process (channels, (n % 3 == 2) ? 1 : 2, 64, true))
                ++refused;

            ++n;
        }

        calls = n;
        audioAllocations = allocations.count();
    });

    int accepted = 0;

    // Results are counted here and checked after the join: an ASSERT returning earlier would
    // destroy a joinable std::thread, which ends the program.
    for (int i = 0; i < 10000; ++i)
    {
        accepted += stage->install (tinyRunner()) ? 1 : 0;
        stage->collect();

        // The result is ignored because an unload may have to wait for a free slot.
        if (i % 1000 == 999)
            stage->unload();
    }

    done = true;
    audio.join();

    EXPECT_EQ (accepted, 10000);
    EXPECT_GT (calls.load(), 0u);
    EXPECT_EQ (refused.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_LE (stage->retiredCount(), RetireList::numSlots);
}
