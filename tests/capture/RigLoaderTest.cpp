#include "capture/block/RigLoader.h"
#include "support/RigStages.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace quorvane::rigplayer;

namespace
{
using tamsvik::test::modelFileOf;
using tamsvik::test::rigControlOf;

RigStage stageOf (std::vector<ModelFile> files, std::vector<RigControl> controls = {})
{
    RigStage stage;
    stage.kind = StageKind::nam;
    stage.models.modelFiles = std::move (files);
    stage.models.controls = std::move (controls);
    return stage;
}

ModelFile withLag (ModelFile file, int lag)
{
    file.lagSamples.set (lag);
    return file;
}

ModelFile withInputLag (ModelFile file, int lag)
{
    file.inputLagSamples.set (lag);
    return file;
}

ModelFile withMatch (ModelFile file, int lag, int polarity, std::vector<double> corners)
{
    file.cleanMatch.set ({ lag, polarity, std::move (corners) });
    return file;
}

struct RigLoaderFixture : testing::Test
{
    RigPlayer player;
    RigLoader loader { player };

    void load (const RigStage& stage, double rate = 48000.0)
    {
        ASSERT_TRUE (loader.prepare (rate, 64, 2));
        loader.load (stage, nullptr, "device", alignmentFactsOf (stage.models));
    }

    void expectWanted (uint64_t a, uint64_t b, double position)
    {
        EXPECT_EQ (loader.wantedStage (0), a);
        EXPECT_EQ (loader.wantedStage (1), b);
        EXPECT_DOUBLE_EQ (loader.wantedPosition(), position);
    }
};
} // namespace

TEST (RigLoader, AlignmentFactsOfAModelSet)
{
    struct Case
    {
        const char* what;
        std::vector<ModelFile> files;
        std::map<std::string, int> listed;
    };

    const std::vector<Case> cases {
        { "every file lists its lag", { withLag (modelFileOf ("a"), 10), withLag (modelFileOf ("b"), 25) }, { { "a", 10 }, { "b", 25 } } },
        { "input lags relative to the first", { withInputLag (modelFileOf ("a"), 100), withInputLag (modelFileOf ("b"), 130) },
          { { "a", 0 }, { "b", 30 } } },
        { "one file without a lag lists none", { withLag (modelFileOf ("a"), 10), modelFileOf ("b") }, {} },
        { "files without a key are skipped", { modelFileOf (""), withLag (modelFileOf ("b"), 7) }, { { "b", 7 } } },
    };

    for (const auto& c : cases)
    {
        ModelSet models;
        models.modelFiles = c.files;
        const auto facts = alignmentFactsOf (models);
        EXPECT_EQ (facts.listedLags, c.listed) << c.what;
        EXPECT_FALSE (facts.perModelRate) << c.what;
    }

    ModelSet models;
    auto inverted = modelFileOf ("inverted");
    inverted.polarity.set (-1);
    models.modelFiles = { modelFileOf (""), withMatch (modelFileOf ("good"), 12, -1, { 300.0 }), withMatch (modelFileOf ("polarity"), 12, 0, {}),
                          withMatch (modelFileOf ("corners"), 12, 1, { 100.0, 200.0, 300.0 }), withMatch (modelFileOf ("low"), 12, 1, { 0.5 }),
                          withMatch (modelFileOf ("far"), 48001, 1, {}), inverted };
    const auto facts = alignmentFactsOf (models);

    EXPECT_EQ (facts.referenceKey, "good");
    ASSERT_EQ (facts.fitted.size(), 1u);
    const auto& good = facts.fitted.at ("good");
    EXPECT_EQ (good.lag, 12);
    EXPECT_TRUE (good.inverted);
    EXPECT_EQ (good.allpassHz[0], 300.0);
    EXPECT_EQ (good.allpassHz[1], 0.0);
    EXPECT_EQ (good.rate, 0.0);
    EXPECT_EQ (facts.polarity, (std::map<std::string, bool> { { "inverted", true } }));
}

TEST_F (RigLoaderFixture, SharedModelsGetOneStage)
{
    load (stageOf ({ modelFileOf ("a"), modelFileOf ("b"), modelFileOf ("a") }));
    EXPECT_EQ (loader.modelCount(), 2u);
    EXPECT_EQ (loader.stageOfFile (0), 1u);
    EXPECT_EQ (loader.stageOfFile (1), 2u);
    EXPECT_EQ (loader.stageOfFile (2), 1u);
    EXPECT_EQ (loader.stageOfFile (3), 0u);
    EXPECT_EQ (loader.stageOfFile (-1), 0u);
}

TEST_F (RigLoaderFixture, CleanMatchTableAndSlotDelays)
{
    // Listed lags at a player rate twice the models' own.
    load (stageOf ({ withLag (modelFileOf ("a"), 10), withLag (modelFileOf ("b"), 25) }), 96000.0);
    EXPECT_EQ (loader.delayOfStage (1, 48000.0), 30);
    EXPECT_EQ (loader.delayOfStage (2, 48000.0), 0);
    ASSERT_GE (loader.cleanMatchTable().size(), 16u);
    EXPECT_EQ (loader.cleanMatchTable()[0].lag, 20);
    EXPECT_EQ (loader.cleanMatchTable()[1].lag, 50);
    EXPECT_FALSE (loader.cleanMatchTable()[0].polarity);
    EXPECT_EQ (loader.cleanMatchTable()[0].allpass[0], 1.0f);
    EXPECT_TRUE (loader.delaysInRange());
    EXPECT_TRUE (loader.rawDelaysFit());

    // A fit arrives for one model: its lag, polarity and all-pass reach the table.
    auto facts = loader.facts();
    CleanMatchFit fit;
    fit.lag = 40;
    fit.inverted = true;
    fit.allpassHz[0] = 1000.0;
    facts.fitted["a"] = fit;
    loader.updateFacts (facts);

    const auto w = std::tan (3.14159265358979323846 * 1000.0 / 96000.0);
    EXPECT_EQ (loader.cleanMatchTable()[0].lag, 80);
    EXPECT_TRUE (loader.cleanMatchTable()[0].polarity);
    EXPECT_NEAR (loader.cleanMatchTable()[0].allpass[0], (w - 1.0) / (w + 1.0), 1e-6);
    EXPECT_EQ (loader.cleanMatchTable()[0].allpass[1], 1.0f);
    EXPECT_EQ (loader.cleanMatchTable()[1].lag, 50);

    // A gap the slot delays cannot make up, and a lag beyond the clean-match block.
    load (stageOf ({ withLag (modelFileOf ("a"), 0), withLag (modelFileOf ("b"), 200), withLag (modelFileOf ("c"), 5000) }));
    EXPECT_EQ (loader.delayOfStage (1, 48000.0), 128);
    EXPECT_FALSE (loader.rawDelaysFit());
    EXPECT_FALSE (loader.delaysInRange());
    EXPECT_EQ (loader.cleanMatchTable()[2].lag, loader.largestLag());
}

TEST_F (RigLoaderFixture, TheOperatingPointSpreadsItsCapturesOverBothSlots)
{
    load (stageOf ({ modelFileOf ("g2", { { "Gain", "2" } }), modelFileOf ("g5", { { "Gain", "5" } }), modelFileOf ("g8", { { "Gain", "8" } }) },
                   { rigControlOf ("Gain", ControlRole::gain, 10, { "2", "5", "8" }) }));
    ASSERT_EQ (loader.operatingPoint().name, "Gain");

    // At the default 5 the capture at 5 is the lower one of the odd segment 5..8: slot B.
    EXPECT_EQ (loader.operatingPoint().value, 5.0);
    expectWanted (3, 2, 1.0);

    struct Step
    {
        double value;
        uint64_t a, b;
        double position;
        const char* label;
    };

    // The capture at 5 keeps slot B while the value crosses it. Beyond the last capture it
    // plays alone from a slot the audio thread does not hear: with no audio run yet the
    // crossfade stands on slot A, so that is slot B, where the capture is then asked for.
    for (const auto& step : { Step { 3.5, 1, 2, 0.5, "2" }, Step { 6.5, 3, 2, 0.5, "5" }, Step { 5.0, 3, 2, 1.0, "5" },
                              Step { 10.0, 0, 3, 1.0, "8" } })
    {
        ASSERT_TRUE (loader.setControlPosition ("Gain", step.value));
        SCOPED_TRACE (step.value);
        expectWanted (step.a, step.b, step.position);
        EXPECT_EQ (loader.selection().at ("Gain"), step.label);
    }

    EXPECT_EQ (loader.nearestMeasured (6.4), 5.0);
    EXPECT_EQ (loader.nearestMeasured (6.5), 5.0);
    EXPECT_EQ (loader.nearestMeasured (9.0), 8.0);
}

TEST_F (RigLoaderFixture, ASwitchMovesItsCaptureIntoTheQuietSlot)
{
    load (stageOf ({ modelFileOf ("off", { { "Boost", "off" } }), modelFileOf ("on", { { "Boost", "on" } }) },
                   { rigControlOf ("Boost", ControlRole::boost, 0, { "off", "on" }) }));
    EXPECT_TRUE (loader.operatingPoint().name.empty());
    expectWanted (0, 1, 1.0);

    // Where the audio thread stands decides, not the slot last asked for: slot B never
    // played here (nothing was loaded), so the crossfade still hears slot A and each new
    // capture goes into slot B.
    ASSERT_EQ (player.crossfadePosition(), 0.0);
    EXPECT_TRUE (loader.setControl ("Boost", "on"));
    expectWanted (0, 2, 1.0);
    EXPECT_TRUE (loader.setControl ("Boost", "on")); // the same capture stays where it is
    expectWanted (0, 2, 1.0);
    EXPECT_TRUE (loader.setControl ("Boost", "off"));
    expectWanted (0, 1, 1.0);

    EXPECT_FALSE (loader.setControl ("Boost", "loud"));
    EXPECT_FALSE (loader.setControl ("Volume", "on"));
    EXPECT_FALSE (loader.setControlPosition ("Volume", 1.0));
    expectWanted (0, 1, 1.0);

    loader.clear();
    EXPECT_FALSE (loader.setControl ("Boost", "on"));
    expectWanted (0, 0, 0.0);
}

TEST_F (RigLoaderFixture, ToneControlsStoreTheirValues)
{
    auto stage = stageOf ({ modelFileOf ("a") });
    ToneControl treble;
    treble.name = "Treble";
    treble.sweep = 10;
    ToneControl voice;
    voice.name = "Voice";
    voice.positions.resize (2);
    voice.positions[0].value = "warm";
    voice.positions[1].value = "bright";
    voice.defaultValue = "warm";
    stage.tones = { treble, voice };
    load (stage);

    EXPECT_EQ (loader.toneOverrides().at ("Voice"), "warm"); // every control starts at its default

    for (const auto& [x, stored] : std::vector<std::pair<double, std::string>> { { 12.0, "10" }, { -3.0, "0" }, { 4.4, "4" }, { 4.5, "5" } })
    {
        EXPECT_TRUE (loader.setControlPosition ("Treble", x));
        EXPECT_EQ (loader.toneOverrides().at ("Treble"), stored) << x;
    }

    EXPECT_FALSE (loader.setControl ("Voice", "dark"));
    EXPECT_TRUE (loader.setControl ("Voice", "bright"));
    EXPECT_EQ (loader.toneOverrides().at ("Voice"), "bright");
    EXPECT_FALSE (loader.setControlPosition ("Voice", 1.0)); // a position control has no numbers
}

TEST_F (RigLoaderFixture, ExtraToneControlsReplaceOrJoinTheStages)
{
    auto stage = stageOf ({ modelFileOf ("a") });
    ToneControl treble, voice;
    treble.name = "Treble";
    treble.sweep = 10;
    voice.name = "Voice";
    voice.positions.resize (2);
    voice.positions[0].value = "warm";
    voice.positions[1].value = "bright";
    stage.tones = { treble, voice };
    load (stage);

    // The owner's Voice has other positions; Presence is new and starts at its default.
    auto ownVoice = voice;
    ownVoice.positions[1].value = "dark";
    ToneControl presence;
    presence.name = "Presence";
    presence.sweep = 10;
    presence.defaultValue = "3";
    loader.setExtraToneControls ({ presence, ownVoice });

    std::vector<std::string> names;
    for (const auto& tone : loader.controls())
        names.push_back (tone.name);
    EXPECT_EQ (names, (std::vector<std::string> { "Treble", "Voice", "Presence" }));

    EXPECT_TRUE (loader.setControl ("Voice", "dark"));
    EXPECT_FALSE (loader.setControl ("Voice", "bright"));
    EXPECT_EQ (loader.toneOverrides().at ("Presence"), "3");
    EXPECT_TRUE (loader.setControlPosition ("Presence", 7.0));
    EXPECT_EQ (loader.toneOverrides().at ("Presence"), "7");

    // A new rig starts from its own controls.
    load (stage);
    ASSERT_EQ (loader.controls().size(), 2u);
    EXPECT_FALSE (loader.setControl ("Presence", "3"));
    EXPECT_TRUE (loader.setControl ("Voice", "bright"));
}

//==============================================================================
namespace
{
/** A rig with a "Boost" switch: one capture with it off, another with it on. */
RigStage boostStage (const std::string& off, const std::string& on)
{
    return stageOf ({ modelFileOf (off, { { "Boost", "off" } }), modelFileOf (on, { { "Boost", "on" } }) },
                    { rigControlOf ("Boost", ControlRole::boost, 0, { "off", "on" }) });
}

std::vector<RigLoader::StagePair> entryPairs (const RigLoader& loader, bool wanted)
{
    std::vector<RigLoader::StagePair> pairs;

    for (const auto& entry : loader.preloadEntries())
        if (entry.wanted == wanted)
            pairs.push_back ({ entry.stageId, entry.slot });

    return pairs;
}
} // namespace

TEST_F (RigLoaderFixture, PreloadPlansTheStagesTheControlsCanReach)
{
    using Pairs = std::vector<RigLoader::StagePair>;

    struct Case
    {
        int budget;
        Pairs wanted;
    };

    // The selection reaches its capture in either slot; the other switch position joins only
    // when all of its stages fit into the budget as well.
    for (const auto& c : { Case { 0, {} }, Case { 3, { { 1, 0 }, { 1, 1 } } },
                           Case { 4, { { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 } } } })
    {
        SCOPED_TRACE (c.budget);
        loader.preloadBudget = c.budget;
        load (boostStage ("off", "on"));
        EXPECT_EQ (loader.preloadWorkingBudget(), c.budget);
        EXPECT_EQ (entryPairs (loader, true), c.wanted);
        EXPECT_TRUE (entryPairs (loader, false).empty());
        EXPECT_EQ (loader.reachableStages ({ { "Boost", "on" } }), (Pairs { { 2, 0 }, { 2, 1 } }));
        EXPECT_EQ (loader.preloadPlanCurrent(), c.budget > 0);
    }

    // A plan that changes its captures plans again; stages it no longer reaches are let go.
    loader.preloadBudget = 3;
    load (boostStage ("off", "on"));
    ASSERT_TRUE (loader.setControl ("Boost", "on"));
    EXPECT_EQ (entryPairs (loader, true), (Pairs { { 2, 0 }, { 2, 1 } }));
    EXPECT_EQ (loader.preloadEntries().size(), 2u) << "entries that never started are dropped";

    loader.clear();
    EXPECT_TRUE (loader.preloadEntries().empty());
    EXPECT_EQ (loader.preloadWorkingBudget(), 0);
}

TEST_F (RigLoaderFixture, OperatingPointPreloadsEveryCaptureItCrosses)
{
    loader.preloadBudget = 16;
    load (stageOf ({ modelFileOf ("g2", { { "Gain", "2" } }), modelFileOf ("g5", { { "Gain", "5" } }), modelFileOf ("g8", { { "Gain", "8" } }) },
                   { rigControlOf ("Gain", ControlRole::gain, 10, { "2", "5", "8" }) }));

    // Whatever the knob does, the stage the plan wants in each slot is already planned.
    for (const double value : { 0.0, 2.0, 3.4, 3.6, 5.0, 6.5, 8.0, 10.0 })
    {
        ASSERT_TRUE (loader.setControlPosition ("Gain", value));
        SCOPED_TRACE (value);
        const auto wanted = entryPairs (loader, true);

        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            if (const auto s = loader.wantedStage ((int) slot); s != 0)
            {
                EXPECT_NE (std::find (wanted.begin(), wanted.end(), RigLoader::StagePair { s, slot }), wanted.end());
            }
        }
    }

    EXPECT_TRUE (loader.preloadPlanCurrent()); // moving the knob keeps the captures and labels
}

TEST_F (RigLoaderFixture, PreloadedStagesPlayWhenTheAudioAsksForThem)
{
    const auto folder = tamsvik::test::namModelsFolder();
    int fetches = 0;
    const auto readModel = [folder, &fetches] (const std::string& key)
    {
        ++fetches;
        juce::MemoryBlock block;
        folder.getChildFile (key).loadFileAsData (block);
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return RigLoader::Bytes (data, data + block.getSize());
    };

    loader.preloadBudget = 4;
    ASSERT_TRUE (loader.prepare (48000.0, 64, 2));
    const auto stage = boostStage ("synth_linear_direct.nam", "lstm.nam");
    loader.load (stage, readModel, "device", alignmentFactsOf (stage.models));

    std::vector<float> left (64), right (64);
    float* io[2] = { left.data(), right.data() };
    int jobs = 0;

    // The model synchronisation's pass with the chunks between: at most one job at a time.
    const auto passes = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            std::fill (left.begin(), left.end(), 0.1f);
            std::fill (right.begin(), right.end(), 0.1f);
            (void) player.process (io, 2, 64);
            loader.collect();
            loader.promotePending();

            if (auto job = loader.takeLoadJob())
            {
                EXPECT_TRUE (job->preload);
                ++jobs;
                loader.install (RigLoader::runLoadJob (std::move (*job)));
            }
        }
    };

    passes (40);
    EXPECT_TRUE (loader.allStagesPreloaded());
    EXPECT_EQ (jobs, 4);
    EXPECT_EQ (fetches, 2) << "each model is read once";

    for (const auto& entry : loader.preloadEntries())
        EXPECT_EQ (entry.state, RigLoader::PreloadEntry::ready) << entry.stageId << " " << entry.slot;

    // The audio asked for the capture of the selection and plays a preloaded stage.
    EXPECT_EQ (player.currentStage (1), 1u);
    EXPECT_EQ (player.crossfadePosition(), 1.0);
    EXPECT_NE (loader.slotStage (1).publishedRunner(), nullptr);
    EXPECT_GT (std::abs (left[10] - 0.1f), 1e-4f) << "the capture changes the signal";

    // The other switch position is ready already: no job is needed to play it.
    ASSERT_TRUE (loader.setControl ("Boost", "on"));
    passes (600); // the new stage warms up before the crossfade moves over
    EXPECT_EQ (jobs, 4);
    EXPECT_EQ (player.currentStage (0), 2u);
    EXPECT_EQ (player.crossfadePosition(), 0.0);
    EXPECT_EQ (player.promotionRequest(), 0u);

    // Stages that have played are kept, never freed under the audio thread.
    loader.clear();
    EXPECT_TRUE (loader.preloadEntries().empty());
    EXPECT_GE (loader.retiredStageCount(), 2u);
    EXPECT_EQ (loader.slotStage (0).publishedRunner(), nullptr);
    EXPECT_EQ (loader.slotStage (1).publishedRunner(), nullptr);
}

//==============================================================================
namespace
{
/** The loader and player driven as the plug-in drives them, one step at a time: an audio
    chunk, then the synchronisation's pass, which takes a job or installs the one its
    worker finished (a job stays in flight over one chunk). */
struct SteppedRig
{
    RigPlayer player;
    RigLoader loader { player };
    std::optional<RigLoader::LoadJob> job;
    std::vector<float> left = std::vector<float> (64), right = std::vector<float> (64);

    explicit SteppedRig (const RigStage& stage)
    {
        const auto folder = tamsvik::test::namModelsFolder();
        const auto readModel = [folder] (const std::string& key)
        {
            juce::MemoryBlock block;
            folder.getChildFile (key).loadFileAsData (block);
            const auto* data = static_cast<const uint8_t*> (block.getData());
            return RigLoader::Bytes (data, data + block.getSize());
        };

        EXPECT_TRUE (loader.prepare (48000.0, 64, 2));
        player.setIdleHold (12000);
        loader.load (stage, readModel, "device", alignmentFactsOf (stage.models));
    }

    void step()
    {
        std::fill (left.begin(), left.end(), 0.1f);
        std::fill (right.begin(), right.end(), 0.1f);
        float* io[2] = { left.data(), right.data() };
        (void) player.process (io, 2, 64);
        loader.collect();
        loader.promotePending();

        if (job.has_value())
        {
            loader.install (RigLoader::runLoadJob (std::move (*job)));
            job.reset();
        }
        else
        {
            job = loader.takeLoadJob();
        }
    }

    /** The stage the crossfade plays alone; 0 while both slots are heard. */
    uint64_t heardStage() const
    {
        const auto position = player.crossfadePosition();
        return position == 0.0 ? player.currentStage (0) : position == 1.0 ? player.currentStage (1) : 0;
    }
};
} // namespace

// The gain knob moves between three captures while the first capture's load is at any
// point of its way to the audio thread: asked for, taken, built, posted, warming up or
// fading in. The capture at the new gain must be the one that plays in the end.
TEST (RigLoaderInFlight, TheGainAtAnyPointOfALoadEndsOnItsOwnCapture)
{
    const auto stage = stageOf ({ modelFileOf ("trainer_identity_linear_1.nam", { { "Gain", "2" } }),
                                  modelFileOf ("synth_linear_direct.nam", { { "Gain", "5" } }),
                                  modelFileOf ("trainer_identity_linear_10.nam", { { "Gain", "8" } }) },
                                { rigControlOf ("Gain", ControlRole::gain, 10, { "2", "5", "8" }) });

    struct Move
    {
        double gain;
        uint64_t stage;
    };

    for (const auto& move : { Move { 2.0, 1 }, Move { 8.0, 3 } })
    {
        std::vector<int> wrong;

        for (int before = 0; before < 400; ++before)
        {
            SteppedRig rig (stage);

            for (int i = 0; i < before; ++i)
                rig.step();

            ASSERT_TRUE (rig.loader.setControlPosition ("Gain", move.gain));

            for (int i = 0; i < 3000; ++i)
                rig.step();

            if (rig.heardStage() != move.stage)
                wrong.push_back (before);
        }

        EXPECT_EQ (wrong, std::vector<int>()) << "steps before the gain went to " << move.gain;
    }
}
