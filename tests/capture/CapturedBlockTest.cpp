#include "capture/block/CapturedBlock.h"

#include "support/AllocationGuard.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using tamsvik::core::CapturedBlock;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** A rig folder over the test models with one capture stage of the given files. */
CapturedBlock::Pack deviceOf (const juce::String& name, std::vector<std::string> modelFiles)
{
    CapturedBlock::Pack pack;
    pack.name = name;
    pack.file = tamsvik::test::namModelsFolder();

    quorvane::rigplayer::RigStage stage;
    stage.kind = quorvane::rigplayer::StageKind::nam;

    for (const auto& file : modelFiles)
    {
        quorvane::rigplayer::ModelFile model;
        model.file = file;
        stage.models.modelFiles.push_back (model);
    }

    if (! modelFiles.empty())
        pack.rig.chain.push_back (stage);

    return pack;
}

/** A rig with a "Boost" switch: one capture with it off, another with it on. */
CapturedBlock::Pack boostDevice (const juce::String& name, const std::string& off, const std::string& on)
{
    auto pack = deviceOf (name, { off, on });
    auto& models = pack.rig.chain[0].models;
    quorvane::rigplayer::RigControl boost;
    boost.name = "Boost";
    boost.role = quorvane::rigplayer::ControlRole::boost;
    boost.values = { "off", "on" };
    models.controls.push_back (boost);
    models.modelFiles[0].settings["Boost"] = "off";
    models.modelFiles[1].settings["Boost"] = "on";
    return pack;
}

/** A guitar-like test tone through the block, block by block. */
struct Tone
{
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (0.1 * std::sin (phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, v);
        }
    }
};

/** Plays the tone through a block on a thread of its own until stopped. */
struct AudioThread
{
    explicit AudioThread (CapturedBlock& block)
        : thread ([this, &block]
          {
              juce::AudioBuffer<float> buffer (2, blockSize);
              Tone tone;
              float last = 0.0f;
              bool started = false;

              while (! stopping.load())
              {
                  tone.fill (buffer);
                  block.processStage (buffer);

                  for (int i = 0; i < blockSize; ++i)
                  {
                      const auto s = buffer.getSample (0, i);
                      if (! std::isfinite (s))
                          finite.store (false);
                      if (started && std::abs (s - last) > largestJump.load (std::memory_order_relaxed))
                          largestJump.store (std::abs (s - last), std::memory_order_relaxed);
                      last = s;
                      started = true;
                  }
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> stopping { false }, finite { true };
    /** How far the output moved from one sample to the next; the test may reset it. */
    std::atomic<float> largestJump { 0.0f };
    std::thread thread;
};

struct BlockRun
{
    CapturedBlock block;
    juce::ThreadPool pool { 1 };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    Tone tone;
    float largestJump = 0.0f, last = 0.0f;
    bool started = false;

    BlockRun() { block.prepareStage (rate, blockSize, 2); }
    ~BlockRun() { pool.removeAllJobs (true, -1); }

    void process()
    {
        tone.fill (buffer);
        block.processStage (buffer);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto s = buffer.getSample (0, i);
            if (started)
                largestJump = std::max (largestJump, std::abs (s - last));
            last = s;
            started = true;
        }
    }

    /** Pumps loads and plays until the slot shows the key (or a generous deadline passes). */
    bool playUntilLoaded (int slot, const std::string& key)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            process();
            block.pump (&pool);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            if (block.slotKey (slot) == key && ! block.getLoader().isJobInFlight())
                return true;
        }

        return false;
    }

    void play (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            process();
    }
};
} // namespace

TEST (CapturedBlock, SelectionChoosesADevice)
{
    CapturedBlock block;
    block.devices = { deviceOf ("one", {}), deviceOf ("two", {}), deviceOf ("three", {}) };

    for (const int index : { 7, -1, 0 })
    {
        block.select (index);
        EXPECT_EQ (block.selectedIndex, index);
        EXPECT_EQ (block.currentKey, "one");
    }

    block.select (2);
    EXPECT_EQ (block.currentKey, "three");
    EXPECT_EQ (block.indexOfKey ("two"), 1);
    EXPECT_EQ (block.indexOfKey ("four"), -1);

    // A rig id finds a device only when no key does; an empty one never matches.
    block.devices[1].rigId = "rig-2";
    block.devices[2].rigId = "one";
    EXPECT_EQ (block.indexOfDevice ("rig-2"), 1);
    EXPECT_EQ (block.indexOfDevice ("one"), 0);
    EXPECT_EQ (block.indexOfDevice (""), -1);
    EXPECT_EQ (block.indexOfKey ("rig-2"), -1);

    CapturedBlock empty;
    empty.select (0);
    EXPECT_TRUE (empty.currentKey.isEmpty());
    EXPECT_FALSE (empty.isSilenced());
}

TEST (CapturedBlock, ControlsOfTheLoadedRig)
{
    CapturedBlock block;
    EXPECT_TRUE (block.controlChoices().isEmpty());

    auto device = boostDevice ("boost", "off.nam", "on.nam");
    quorvane::rigplayer::RigControl gain;
    gain.name = "Gain";
    gain.role = quorvane::rigplayer::ControlRole::gain;
    gain.sweep = 10;
    gain.values = { "2", "8" };
    auto& stage = device.rig.chain[0];
    stage.models.controls.push_back (gain);
    for (auto& file : stage.models.modelFiles)
        file.settings["Gain"] = "2";

    quorvane::rigplayer::ToneControl voice;
    voice.name = "Voice";
    for (const auto* label : { "a", "b", "c", "d" })
    {
        quorvane::rigplayer::TonePosition position;
        position.value = position.label = label;
        voice.positions.push_back (position);
    }
    quorvane::rigplayer::ToneControl treble;
    treble.name = "Treble";
    treble.sweep = 10;
    treble.positions = voice.positions;
    stage.tones = { voice, treble };

    block.devices = { device };
    block.select (0);

    // The switch is a choice; the numeric gain is not.
    const auto choices = block.controlChoices();
    ASSERT_EQ (choices.size(), 1);
    EXPECT_EQ (choices[0].name, "Boost");
    EXPECT_EQ (choices[0].labels, juce::StringArray ({ "off", "on" }));
    EXPECT_EQ (choices[0].defaultIndex, 0);

    // Four positions: 0.5 lands on 1.5, which rounds to the even position 2.
    for (const auto& [x, label] : std::vector<std::pair<float, juce::String>> { { 0.0f, "a" }, { 0.5f, "c" }, { 0.34f, "b" }, { 1.2f, "d" }, { -1.0f, "a" } })
        EXPECT_EQ (block.positionLabel (0, x), label) << x;

    EXPECT_TRUE (block.positionLabel (1, 0.5f).isEmpty()); // numeric
    EXPECT_TRUE (block.positionLabel (2, 0.5f).isEmpty());
    EXPECT_TRUE (block.positionLabel (-1, 0.5f).isEmpty());
    EXPECT_TRUE (block.hasControls());

    // The channel switches leave the operating point where it is.
    EXPECT_TRUE (block.setControlPosition ("Gain", 8.0));
    block.setSwitches (1, 0);
    EXPECT_EQ (block.getLoader().selection().at ("Boost"), "on");
    EXPECT_EQ (block.getLoader().operatingPoint().value, 8.0);
    EXPECT_EQ (block.getLoader().wantedStage (0) + block.getLoader().wantedStage (1), 2u); // "on.nam" alone

    EXPECT_TRUE (block.setControl ("Boost", "off"));
    EXPECT_EQ (block.getLoader().selection().at ("Boost"), "off");
    EXPECT_FALSE (block.setControl ("Boost", "loud"));

    // A new selection starts from the rig's defaults, with the channel switches set again.
    block.select (0);
    EXPECT_EQ (block.getLoader().selection().at ("Boost"), "on");
    EXPECT_EQ (block.getLoader().operatingPoint().value, 2.0);

    block.devices = { deviceOf ("plain", { "a.nam" }) };
    block.select (0);
    EXPECT_TRUE (block.controlChoices().isEmpty());
    EXPECT_FALSE (block.hasControls());
}

TEST (CapturedBlock, AMissingDeviceSilencesUntilAPresentOneLoads)
{
    BlockRun run;
    run.block.devices = { deviceOf ("one", { "synth_linear_direct.nam" }) };

    run.block.selectByKey ("gone", 0);
    const auto serial = run.block.loadSerialNumber();
    run.block.selectByKey ("gone", 0); // the same missing key again selects nothing
    EXPECT_EQ (run.block.loadSerialNumber(), serial);
    EXPECT_TRUE (run.block.isSilenced());

    run.play (2);
    EXPECT_EQ (run.buffer.getMagnitude (0, blockSize), 0.0f);

    run.block.selectByKey ({}, 0);
    EXPECT_TRUE (run.block.missingKey.isEmpty());
    EXPECT_EQ (run.block.selectedIndex, -1);

    run.block.select (0);
    run.play (2);
    EXPECT_TRUE (run.block.isSilenced());
    EXPECT_EQ (run.buffer.getMagnitude (0, blockSize), 0.0f);

    ASSERT_TRUE (run.playUntilLoaded (1, "synth_linear_direct.nam"));
    EXPECT_FALSE (run.block.isSilenced());
    run.play (20); // the capture warms up and fades in
    EXPECT_GT (run.buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (CapturedBlock, LevelsAroundTheSlots)
{
    BlockRun run;
    juce::AudioBuffer<float> reference (2, blockSize);

    // Unity gains leave the audio bit-identical.
    run.tone.fill (run.buffer);
    reference.makeCopyOf (run.buffer);
    run.block.processStage (run.buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (run.buffer.getSample (c, i), reference.getSample (c, i));

    // An input gain ramps over one block and then holds.
    run.block.inputGain.store (0.5f);
    run.tone.fill (run.buffer);
    reference.makeCopyOf (run.buffer);
    run.block.processStage (run.buffer);
    EXPECT_NEAR (run.buffer.getSample (0, blockSize - 1), reference.getSample (0, blockSize - 1) * 0.5f, 1e-3f);
    run.tone.fill (run.buffer);
    reference.makeCopyOf (run.buffer);
    run.block.processStage (run.buffer);
    EXPECT_NEAR (run.buffer.getSample (0, 10), reference.getSample (0, 10) * 0.5f, 1e-7f);

    // -100 dB is silence, reached by the smoother.
    run.block.inputGain.store (1.0f);
    run.block.outputDb.store (-100.0f);
    run.play (40);
    EXPECT_EQ (run.buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (CapturedBlock, ChangesCaptureWithACrossfadeAndNoClick)
{
    BlockRun run;
    run.block.devices = { boostDevice ("boost", "synth_linear_direct.nam", "A2.nam") };

    // Each capture alone, settled: how far the output moves from one sample to the next.
    run.block.select (0);
    ASSERT_TRUE (run.playUntilLoaded (1, "synth_linear_direct.nam"));
    run.play (20);
    EXPECT_EQ (run.block.slotPosition(), 1.0f);
    run.largestJump = 0.0f;
    run.play (20);
    const auto offJump = run.largestJump;
    juce::AudioBuffer<float> first;
    first.makeCopyOf (run.buffer);

    // Boost on: the other capture loads into the slot that is not heard, then the audio moves over.
    run.block.setSwitches (1, -1);
    run.largestJump = 0.0f;
    ASSERT_TRUE (run.playUntilLoaded (0, "A2.nam"));
    EXPECT_EQ (run.block.slotKey (1), "synth_linear_direct.nam");

    float previousPosition = run.block.slotPosition();
    int fadingBlocks = 0;
    for (int i = 0; i < 40; ++i)
    {
        run.process();
        const auto p = run.block.slotPosition();
        fadingBlocks += p < previousPosition && p > 0.0f ? 1 : 0;
        previousPosition = p;
    }

    EXPECT_EQ (run.block.slotPosition(), 0.0f);
    EXPECT_GE (fadingBlocks, 2) << "the change was a cut, not a fade";
    const auto fadeJump = run.largestJump;

    run.largestJump = 0.0f;
    run.play (20);
    const auto onJump = run.largestJump;

    // A fade mixes the two outputs: it moves no faster than they do, give or take the
    // small step of the mix itself.
    EXPECT_LT (fadeJump, 1.2f * std::max (offJump, onJump) + 0.01f) << offJump << " " << onJump;

    float difference = 0.0f;
    for (int i = 0; i < blockSize; ++i)
        difference = std::max (difference, std::abs (run.buffer.getSample (0, i) - first.getSample (0, i)));
    EXPECT_GT (difference, 1e-3f) << "the output did not follow the capture";
}

TEST (CapturedBlock, ADeviceChangeGlidesWhereItCuts)
{
    BlockRun run;
    run.block.devices = { deviceOf ("a2", { "A2.nam" }), deviceOf ("linear", { "synth_linear_direct.nam" }) };

    run.block.select (0);
    ASSERT_TRUE (run.playUntilLoaded (1, "A2.nam"));
    run.play (20);
    run.largestJump = 0.0f;
    run.play (20);
    const auto loudJump = run.largestJump;

    // The new device empties the slots at once: the output glides from where it was instead
    // of dropping to the much quieter new capture in one sample.
    run.block.select (1);
    run.largestJump = 0.0f;
    ASSERT_TRUE (run.playUntilLoaded (1, "synth_linear_direct.nam"));
    run.play (20);
    EXPECT_LT (run.largestJump, 1.2f * loudJump + 0.01f) << loudJump;
    EXPECT_EQ (run.block.slotPosition(), 1.0f);
}

TEST (CapturedBlock, QuickSelectionsInstallOnlyTheLast)
{
    BlockRun run;
    run.block.devices = { deviceOf ("linear", { "synth_linear_direct.nam" }), deviceOf ("a2", { "A2.nam" }),
                          deviceOf ("lstm", { "lstm.nam" }) };

    for (int device = 0; device < 3; ++device)
    {
        run.block.select (device);
        run.process();
        run.block.pump (&run.pool);
    }

    ASSERT_TRUE (run.playUntilLoaded (1, "lstm.nam"));
    EXPECT_EQ (run.block.getLoader().cachedByteCount(), 1u);
    EXPECT_TRUE (run.block.slotKey (0).empty());
    EXPECT_EQ (run.block.currentKey, "lstm");
}

TEST (CapturedBlock, WithoutAPoolLoadsRunBetweenBlocks)
{
    BlockRun run;
    auto device = boostDevice ("boost", "synth_linear_direct.nam", "A2.nam");
    device.rig.chain[0].models.modelFiles[0].outputDb = -6.0;
    run.block.devices = { device };
    int passes = 0;
    run.block.onLoaded = [&] { ++passes; };

    run.block.select (0);
    run.block.pump (nullptr);
    EXPECT_EQ (passes, 1);
    EXPECT_TRUE (run.block.slotKey (1).empty()); // nothing is asked for before the audio runs

    for (int i = 0; i < 4 && run.block.slotKey (1).empty(); ++i)
    {
        run.process();
        run.block.pump (nullptr);
    }

    ASSERT_EQ (run.block.slotKey (1), "synth_linear_direct.nam");
    EXPECT_FALSE (run.block.getLoader().isJobInFlight());
    EXPECT_NEAR (run.block.slotGain (1), std::pow (10.0f, -6.0f / 20.0f), 1e-6f); // the file's output level
    EXPECT_EQ (run.block.slotGain (0), 1.0f);

    run.play (20);
    EXPECT_EQ (run.block.slotPosition(), 1.0f);
    EXPECT_GT (run.buffer.getMagnitude (0, blockSize), 0.0f);
}

TEST (CapturedBlock, ProcessDoesNotAllocate)
{
    BlockRun run;
    run.block.devices = { boostDevice ("boost", "synth_linear_direct.nam", "A2.nam") };
    run.block.select (0);
    ASSERT_TRUE (run.playUntilLoaded (1, "synth_linear_direct.nam"));
    run.play (10);
    run.block.setSwitches (1, -1);
    ASSERT_TRUE (run.playUntilLoaded (0, "A2.nam"));

    run.block.inputGain.store (0.7f);
    run.block.outputDb.store (-6.0f);
    juce::AudioBuffer<float> shorter (2, blockSize / 3);
    run.tone.fill (run.buffer);
    run.tone.fill (shorter);

    // Across the crossfade, gain ramps and a block shorter than the prepared one.
    const tamsvik::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 40; ++i)
    {
        run.block.processStage (run.buffer);
        run.block.processStage (shorter);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (run.block.slotPosition(), 0.0f);
}

TEST (CapturedBlockThreads, DestroyWhileLoadsRunAndAudioPlays)
{
    juce::ThreadPool pool (2);

    for (int round = 0; round < 3; ++round)
    {
        auto block = std::make_unique<CapturedBlock>();
        block->devices = { deviceOf ("linear", { "synth_linear_direct.nam" }), deviceOf ("a2", { "A2.nam" }) };
        block->prepareStage (rate, blockSize, 2);

        AudioThread audio (*block);

        for (int i = 0; i < 6 + round; ++i)
        {
            block->select (i % 2);
            block->pump (&pool);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        audio.stop();
        block.reset(); // a job may still be running; its result must find the block gone
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    pool.removeAllJobs (true, -1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TEST (CapturedBlockThreads, ControlsAndLoadsChangeWhileAudioPlays)
{
    // A factory rig: cut filters, swept tone bands, a boost switch and a gain knob captured at
    // three positions, so every control reaches the audio thread while it runs.
    const auto folder = tamsvik::test::sourceFolder().getChildFile ("resources/rigs/v4-copper-4ae0");
    ASSERT_TRUE (folder.getChildFile ("rig.json").existsAsFile());
    CapturedBlock::Pack copper;
    copper.name = "Copper";
    copper.file = folder;
    copper.rig = quorvane::rigplayer::readRigJson (folder.getChildFile ("rig.json").loadFileAsString().toStdString());
    ASSERT_FALSE (copper.rig.chain.empty());

    juce::ThreadPool pool (2);
    auto block = std::make_unique<CapturedBlock>();
    block->devices = { copper };
    block->prepareStage (rate, blockSize, 2);
    block->select (0);
    ASSERT_EQ (block->getLoader().operatingPoint().name, "Gain");

    AudioThread audio (*block);

    for (int i = 0; i < 60; ++i)
    {
        block->setControlPosition ("Gain", (i * 7) % 11);
        block->setSwitches ((i / 5) % 2, -1);
        block->setControlPosition ("Treble", (i * 3) % 11);
        block->pump (&pool);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    // Each move may withdraw a load the audio has not taken yet; once the controls rest,
    // the capture they choose arrives while the audio plays.
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (block->slotKey (0).empty() && block->slotKey (1).empty() && juce::Time::getMillisecondCounter() < giveUp)
    {
        block->pump (&pool);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    audio.stop();
    EXPECT_TRUE (audio.finite.load());
    EXPECT_FALSE (block->slotKey (0).empty() && block->slotKey (1).empty()) << "nothing loaded";

    block.reset();
    pool.removeAllJobs (true, -1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TEST (CapturedBlockThreads, DeviceChangesWhileAudioPlaysNeverJump)
{

    // Two devices over the same loud capture: each change empties the slots while the audio
    // plays it, which must glide rather than drop to the untouched input in one sample.
    auto block = std::make_unique<CapturedBlock>();
    block->devices = { deviceOf ("first", { "A2.nam" }), deviceOf ("second", { "A2.nam" }) };
    block->prepareStage (rate, blockSize, 2);

    AudioThread audio (*block);
    auto& player = block->getPlayer();
    const auto playUntilHeard = [&]
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            block->pump (nullptr);

            if (player.currentStage (1) != 0 && block->slotPosition() >= 1.0f)
            {
                // A few more chunks, so that the capture plays at full level when it changes.
                const auto calls = player.callCount();
                while (player.callCount() < calls + 8)
                    std::this_thread::yield();
                return true;
            }

            std::this_thread::yield();
        }

        return false;
    };

    block->select (0);
    ASSERT_TRUE (playUntilHeard());
    audio.largestJump.store (0.0f);
    const auto calls = player.callCount();
    while (player.callCount() < calls + 40)
        std::this_thread::yield();
    const auto loudJump = audio.largestJump.load();
    audio.largestJump.store (0.0f);

    // The race is narrow, so the plain build changes often; a sanitizer looks at every access.
#if SORRELWICK_SANITIZED
    constexpr int changes = 8;
#else
    constexpr int changes = 80;
#endif

    for (int change = 1; change < changes; ++change)
    {
        block->select (change % 2);
        ASSERT_TRUE (playUntilHeard()) << change;
    }

    audio.stop();
    EXPECT_GT (loudJump, 0.0f);
    EXPECT_LT (audio.largestJump.load(), 1.2f * loudJump + 0.01f) << loudJump;
}

TEST (CapturedBlock, FitsModelsWithoutACleanMatchOncePerDevice)
{
    BlockRun run;
    auto first = deviceOf ("first", { "A2.nam", "synth_linear_direct.nam" });
    first.rig.chain[0].models.modelFiles[0].cleanMatch.set ({ 12, 1, {} });
    first.modified = 1;
    auto second = first;
    second.name = "second";
    second.modified = 2;
    run.block.devices = { first, second };

    run.block.select (0);
    EXPECT_EQ (run.block.queuedFits(), 0u); // fits are off until enabled
    run.block.enableFits();
    EXPECT_EQ (run.block.queuedFits(), 1u); // the file's own clean match is never fitted

    run.block.pump (nullptr);
    EXPECT_EQ (run.block.queuedFits(), 0u);
    EXPECT_EQ (run.block.fitJobsStarted(), 1);
    const auto fits = run.block.fittedMatches();
    EXPECT_EQ (fits.count ("A2.nam"), 0u);

    // The device's fits are cached, also when none succeeded.
    run.block.select (0);
    EXPECT_EQ (run.block.queuedFits(), 0u);
    EXPECT_EQ (run.block.fittedMatches().size(), fits.size());

    // A fit that finishes after another selection is dropped and caches nothing.
    run.block.select (1);
    ASSERT_EQ (run.block.queuedFits(), 1u);
    run.block.pump (&run.pool);
    EXPECT_EQ (run.block.fitJobsStarted(), 2);
    run.block.select (0);
    while (run.pool.getNumJobs() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    run.block.select (1);
    EXPECT_EQ (run.block.queuedFits(), 1u);
    run.block.pump (nullptr); // the late result has cleared the busy flag
    EXPECT_EQ (run.block.fitJobsStarted(), 3);
}
