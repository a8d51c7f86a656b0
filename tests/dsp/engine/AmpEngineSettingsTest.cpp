#include "EngineFixture.h"

#include <cmath>
#include <limits>

using namespace tamsvik;
using tamsvik::test::EngineRig;

// Switch and present ids are all at 1, so only the product can be the reason that these stages are
// missing. They must not ask for preparation either.
TEST (EngineStages, AGuitarProductWithoutPedalsHasNoPedalStages)
{
    EngineRig rig;
    for (const auto* id : { "comp_on", "comp_present", "octave_on", "octave_present", "filter_on", "filter_present",
                            "drive_on", "drive_present", "chorus_on", "chorus_present", "phaser_on" })
        rig.params.set (id, 1.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);

    for (const int stage : { dsp::stageComp, dsp::stageOctave, dsp::stageEnvelope, dsp::stageDrive, dsp::stageChorus, dsp::stagePhaser })
    {
        EXPECT_FALSE (rig.engine->hasStage (stage)) << dsp::stageTable[(size_t) stage].label;
        EXPECT_FALSE (rig.engine->stageNeedsPrepare (stage));
    }

    // The frame of the chain remains even in a product without pedals.
    for (const int stage : { dsp::stageIn, dsp::stageAmp, dsp::stageCab, dsp::stageOut })
        EXPECT_TRUE (rig.engine->hasStage (stage)) << dsp::stageTable[(size_t) stage].label;
}

// For the chorus the switch at 0 is enough to take the stage out. For the drive a switch at 1
// changes nothing, because this product does not have it.
TEST (EngineStages, ABassProductFollowsItsEnvelopeAndChorusButHasNoDriveOrPhaser)
{
    dsp::ProductStages bass;
    bass.kind = 1;
    EngineRig rig (bass);
    rig.params.set ("filter_on", 1.0f);
    rig.params.set ("filter_present", 1.0f);
    rig.params.set ("chorus_on", 0.0f);
    rig.params.set ("drive_on", 1.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);

    EXPECT_TRUE (rig.engine->hasStage (dsp::stageEnvelope));
    EXPECT_FALSE (rig.engine->hasStage (dsp::stageChorus));
    EXPECT_FALSE (rig.engine->hasStage (dsp::stageDrive));
    EXPECT_FALSE (rig.engine->hasStage (dsp::stagePhaser));
}

// Separates three questions: whether the stage exists, whether it is active, and whether it must
// be prepared. Preparation ignores the present parameter, so a stage whose parameter returns to 1
// finds its unit ready.
TEST (EngineStages, APresentParameterAtZeroRemovesTheStageButNotItsPreparation)
{
    EngineRig rig;
    rig.params.set ("delay_on", 1.0f);
    rig.params.set ("delay_present", 0.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);

    EXPECT_FALSE (rig.engine->hasStage (dsp::stageDelay));
    EXPECT_FALSE (rig.engine->stageActive (dsp::stageDelay));
    EXPECT_TRUE (rig.engine->stageNeedsPrepare (dsp::stageDelay));

    // Removing the id is not the same as setting it to 0. After the new binding there is no
    // parameter to read, and the stage is back.
    rig.params.remove ("delay_present");
    rig.params.bindTo (*rig.engine, &rig.bypass);
    EXPECT_TRUE (rig.engine->hasStage (dsp::stageDelay)) << "a missing parameter counts as present";
}

//==============================================================================
namespace
{
    // One row holds the parameters in the order they are set, then the tempo the host reports and
    // the time expected from the delay. A host tempo of 0 stands for a host that gives none.
    struct DelayTimeCase
    {
        float sync, hostTempo, division, bpm, timeMs;
        double hostBpm;
        float expectedMs;
    };

    class EngineDelayTime : public ::testing::TestWithParam<DelayTimeCase> {};
}

// Checks the time set on the delay unit right after the parameters are applied, so neither prepare
// nor audio is needed. The small tolerance is for values such as 500 / 6 that a float cannot hold
// exactly.
TEST_P (EngineDelayTime, FollowsSyncTempoAndLimits)
{
    const auto& c = GetParam();
    EngineRig rig;
    rig.params.set ("delay_sync", c.sync);
    rig.params.set ("delay_host_tempo", c.hostTempo);
    rig.params.set ("delay_div", c.division);
    rig.params.set ("delay_bpm", c.bpm);
    rig.params.set ("delay_time_ms", c.timeMs);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.engine->applyDelayParameters (c.hostBpm);
    EXPECT_NEAR (rig.engine->delay().getTimeMs(), c.expectedMs, 1.0e-3f);
}

// A quarter lasts 60000 / bpm: 500 ms at 120 and 600 ms at 100. A sixteenth triplet at 120 is 500
// / 4 * 2 / 3 = 83.33 ms, a whole note 4 * 500 = 2000 ms, and at 30 bpm 4 * 2000 = 8000 ms, above
// the upper limit. Division 13 ends at the last entry and -3 at the first. With sync off the tempo
// plays no part, so 420 ms stays as it is and 0.2 ms is raised to 1.
INSTANTIATE_TEST_SUITE_P (Table, EngineDelayTime, ::testing::Values (
    DelayTimeCase { 1, 1, 5, 100, 0, 120.0, 500.0f },          // host tempo, quarter
    DelayTimeCase { 1, 1, 5, 100, 0, 0.0, 600.0f },            // no host tempo: the delay's own bpm
    DelayTimeCase { 1, 0, 5, 100, 0, 120.0, 600.0f },          // host tempo switched off
    DelayTimeCase { 1, 1, 13, 120, 0, 0.0, 500.0f / 6.0f },    // beyond the list: sixteenth triplet
    DelayTimeCase { 1, 1, -3, 120, 0, 0.0, 2000.0f },          // below: whole note
    DelayTimeCase { 1, 1, 0, 30, 0, 0.0, 6100.0f },            // 8000 ms is cut to 6100
    DelayTimeCase { 0, 1, 5, 120, 0.2f, 0.0, 1.0f },           // free time below 1 ms
    DelayTimeCase { 0, 1, 5, 120, 420.0f, 0.0, 420.0f }));

TEST (EngineAppliers, NonFiniteValuesLeaveTheUnitsAlone)
{
    EngineRig rig;
    rig.params.set ("delay_time_ms", 250.0f);
    rig.params.set ("delay_repeats", 50.0f);
    rig.params.set ("reverb_decay", 1.5f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    // Brings the units to known values first, so that a later "unchanged" can be told apart from a
    // default.
    rig.engine->applyDelayParameters (0.0);
    rig.engine->applyReverbParameters();

    rig.params.set ("delay_time_ms", std::numeric_limits<float>::quiet_NaN());
    // Infinity would pass a plain clamp as the upper limit and NaN would slip through its
    // comparisons. Expecting the old 0.5 (50 percent) means the value is dropped, not limited.
    rig.params.set ("delay_repeats", std::numeric_limits<float>::infinity());
    rig.params.set ("reverb_decay", std::numeric_limits<float>::quiet_NaN());
    rig.engine->applyDelayParameters (0.0);
    rig.engine->applyReverbParameters();

    EXPECT_EQ (rig.engine->delay().getTimeMs(), 250.0f);
    EXPECT_EQ (rig.engine->delay().getFeedback(), 0.5f);
    EXPECT_EQ (rig.engine->reverb().getDecay(), 1.5f);
}

// Type 5 is the last entry, so 9 ends there instead of selecting something outside the list.
TEST (EngineAppliers, ReverbTypeIsClampedToTheList)
{
    EngineRig rig;
    rig.params.set ("reverb_type", 9.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.engine->applyReverbParameters();
    EXPECT_EQ (rig.engine->reverb().getType(), 5);
}

TEST (EngineAppliers, BoostFollowsTheActiveAmpSlotOrTheBoostSwitch)
{
    EngineRig rig;
    rig.params.set ("out_boost", 6.0f);
    rig.params.set ("preamp_sel2", 1.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    // 6 dB as a factor is 10^(6 / 20) = 10^0.3, about 1.995.
    const float sixDb = std::pow (10.0f, 0.3f);

    EXPECT_EQ (rig.engine->boostGain(), 1.0f) << "preamp_boost off";
    // Slots count from 0, so slot 1 is the one that "preamp_sel2" belongs to. Going back to slot 0
    // must take the boost away again.
    rig.engine->setActiveAmpSlot (1);
    EXPECT_NEAR (rig.engine->boostGain(), sixDb, 1.0e-5f) << "slot 2's selector is on";
    rig.engine->setActiveAmpSlot (0);
    EXPECT_EQ (rig.engine->boostGain(), 1.0f);
    // Slot 1 was boosted a moment ago with the same settings, so a gain of 1 can only come from
    // the amp being off.
    rig.params.set ("preamp_on", 0.0f);
    rig.engine->setActiveAmpSlot (1);
    EXPECT_EQ (rig.engine->boostGain(), 1.0f) << "no boost without the amp";
}

//==============================================================================
TEST (EnginePreampEq, ConfiguresOnlyWhenAValueMoves)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    // Prepare may already have configured the equalizer, so the test counts from here and not from
    // 0.
    const int before = rig.engine->getPreampEqUpdates();
    rig.engine->updatePreampEq();
    rig.engine->updatePreampEq();
    EXPECT_EQ (rig.engine->getPreampEqUpdates(), before);

    rig.params.set ("preamp_eq_lo_db", 3.0f);
    // Binding alone adds no update. The count goes up by exactly one, in the call that finds the
    // new gain.
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.engine->updatePreampEq();
    EXPECT_EQ (rig.engine->getPreampEqUpdates(), before + 1);
    EXPECT_EQ (rig.engine->preampEq().currentSettings().lowShelfDb, 3.0);
}

TEST (EnginePreampEq, SlopeChoicesRoundAndClamp)
{
    // The value is a choice index, not a slope. 2.6 rounds up to the last choice and gives 24, the
    // same as 7, which is beyond the list; -1 falls back to the first choice, 6.
    const struct { float value; int slope; } cases[] = { { 2.6f, 24 }, { -1.0f, 6 }, { 1.0f, 12 }, { 7.0f, 24 } };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.params.set ("preamp_eq_hpf_slope", c.value);
        rig.params.bindTo (*rig.engine, &rig.bypass);
        EXPECT_EQ (rig.engine->readPreampEqSettings().hpfSlope, c.slope) << c.value;
    }
}

// In mode 0 a rig with its own equalizer gets all five gains at 0 dB and band 3 off, although the
// parameters say 4 dB and on. In mode 1 the parameters apply. The high-pass and low-pass
// frequencies come through in both modes.
TEST (EnginePreampEq, ARigWithItsOwnEqFlattensTheGainsButKeepsTheFilters)
{
    EngineRig rig;
    rig.amp.ownEq = true;
    for (const auto* id : { "preamp_eq_lo_db", "preamp_eq_b1_db", "preamp_eq_b2_db", "preamp_eq_b3_db", "preamp_eq_hi_db" })
        rig.params.set (id, 4.0f);
    rig.params.set ("preamp_eq_b3_on", 1.0f);
    rig.params.set ("preamp_eq_hpf_hz", 90.0f);
    rig.params.set ("preamp_eq_lpf_hz", 8000.0f);

    for (const float mode : { 0.0f, 1.0f })
    {
        rig.params.set ("preamp_eq_mode", mode);
        rig.params.bindTo (*rig.engine, &rig.bypass);
        const auto s = rig.engine->readPreampEqSettings();
        const double gain = mode == 0.0f ? 0.0 : 4.0;
        EXPECT_EQ (s.lowShelfDb, gain);
        EXPECT_EQ (s.b1Db, gain);
        EXPECT_EQ (s.b2Db, gain);
        EXPECT_EQ (s.b3Db, gain);
        EXPECT_EQ (s.highShelfDb, gain);
        EXPECT_EQ (s.b3On, mode != 0.0f);
        EXPECT_EQ (s.hpfHz, 90.0);
        EXPECT_EQ (s.lpfHz, 8000.0);
    }
}

//==============================================================================
namespace
{
    // Installs itself as JUCE's global logger for as long as it lives. JUCE does not take
    // ownership, so the destructor must clear the pointer before the object goes away. Only one
    // should exist at a time, since it leaves no logger set afterwards.
    class CapturingLogger final : public juce::Logger
    {
    public:
        CapturingLogger() { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };
}

TEST (EngineLatency, IsTheLargerModelLatencyPlusTheLimiterLookAhead)
{
    // The last row has no sample rate: the limiter then adds nothing and the reported latency is
    // the model's 20 alone. With a rate, as in the second row, it is 100 plus the look-ahead.
    const struct { double rate; int model; } cases[] = { { 48000.0, 0 }, { 48000.0, 100 }, { 96000.0, 30 }, { 0.0, 20 } };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.amp.latency = c.model;
        rig.prepare (c.rate, 256);
        const int limiter = rig.engine->getLimiterLatency();
        EXPECT_EQ (limiter, rig.engine->limiter().latencySamples());
        EXPECT_EQ (limiter > 0, c.rate > 0.0);
        EXPECT_EQ (rig.engine->getReportedLatency(), c.model + limiter) << c.rate << " " << c.model;
    }
}

TEST (EngineLatency, ANewModelGrowsTheWireAndAShortfallIsLoggedOnce)
{
    // Declared before the rig so that it outlives the engine, and anything logged while the engine
    // is torn down still finds a live logger.
    CapturingLogger log;
    EngineRig rig;
    rig.params.set ("preamp_on", 0.0f);   // the wire carries the model's delay while the amp is off
    rig.prepare (48000.0, 64);
    EXPECT_EQ (rig.engine->ampBypassWire().getCapacity(), 64);

    // The latency changes after prepare, as it does when a new model is loaded, so the wire is too
    // short for the next block.
    rig.amp.latency = 300;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);   // asks for 300 with 64 carried
    // Growing takes two steps. sizeBypassWire makes longer lines ready as pending capacity, and a
    // later processBlock takes them over. In between the wire still carries 64, which is why the
    // message reports 64 and says it has not caught up.
    EXPECT_EQ (rig.engine->sizeBypassWire(), 300 + rig.engine->getLimiterLatency());
    EXPECT_EQ (rig.engine->ampBypassWire().getPendingCapacity(), 300);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith ("Tamsvik: bypass wire 0 was asked for more delay than it carried, at 48000 Hz. It was asked for 300 and now carries 64"))
        << log.lines[0].toStdString();
    EXPECT_TRUE (log.lines[0].contains ("has NOT caught up"));

    rig.engine->processBlock (buffer, midi);   // takes the grown lines over
    EXPECT_EQ (rig.engine->ampBypassWire().getCapacity(), 300);

    // Repeats the shortfall with a request that cannot be met: capacity stops at the maximum and
    // the blocks still ask for more. The second sizing call would have reason to log again, but
    // the count must stay at 1.
    rig.amp.latency = 400000;                  // beyond what any wire carries
    rig.engine->sizeBypassWire();
    rig.engine->processBlock (buffer, midi);
    rig.engine->processBlock (buffer, midi);
    rig.engine->sizeBypassWire();
    EXPECT_EQ (rig.engine->ampBypassWire().getCapacity(), dsp::BypassWire::maxCapacity);
    EXPECT_EQ (log.lines.size(), 1) << "once per engine";
}

// If the second prepare left the amp's fade on its way, the engine would have to run the amp to
// fade it out. Zero calls show that the fade was already at its end.
TEST (EnginePrepare, PreparingTwiceLeavesEveryFadeAtItsTarget)
{
    EngineRig rig;
    rig.params.set ("preamp_on", 0.0f);
    rig.prepare (48000.0, 128);
    rig.prepare (48000.0, 128);
    const auto signal = tamsvik::test::testSignal (128, 48000.0);
    tamsvik::test::playThrough (*rig.engine, signal, 2, 128);
    EXPECT_EQ (rig.amp.calls, 0) << "the amp that is off does not fade out at start";
}

// The chunk size is kept at 1 or more, as steps of 0 samples could not get through a block.
TEST (EnginePrepare, ZeroOrNegativeBlockSizesPrepareForOneSample)
{
    for (const int block : { 0, -5 })
    {
        EngineRig rig;
        rig.prepare (48000.0, block);
        EXPECT_EQ (rig.engine->getChunkSize(), 1);
    }
}

// The look-ahead depends on the sample rate, so without one the limiter stays unprepared and
// reports a latency of 0.
TEST (EnginePrepare, WithoutARateTheLimiterIsNotPrepared)
{
    EngineRig rig;
    rig.prepare (0.0, 64);
    EXPECT_FALSE (rig.engine->isLimiterPrepared());
    EXPECT_EQ (rig.engine->getLimiterLatency(), 0);
}

// The amp is prepared for up to two channels. With three it is skipped, but the rest of the chain
// still gets its preparation, shown by the limiter.
TEST (EnginePrepare, MoreThanTwoChannelsLeaveTheAmpUnpreparedWhileTheChainRuns)
{
    EngineRig rig;
    rig.prepare (48000.0, 64, 3);
    EXPECT_EQ (rig.amp.prepares, 0);
    EXPECT_TRUE (rig.engine->isLimiterPrepared());

    EngineRig stereo;
    stereo.prepare (48000.0, 64, 2);
    EXPECT_EQ (stereo.amp.prepares, 1);
}

TEST (EnginePrepare, WithoutARateSwitchesActAtOnce)
{
    EngineRig rig;
    // A gain of 0 makes the amp's output silent, so any dry signal leaking past it would show up
    // in the first render.
    rig.amp.gain = 0.0f;
    rig.prepare (0.0, 64);
    const auto signal = tamsvik::test::testSignal (64, 48000.0);
    const auto on = tamsvik::test::playThrough (*rig.engine, signal, 2, 64);
    EXPECT_EQ (*std::max_element (on[0].begin(), on[0].end()), 0.0f);

    EngineRig dryRig;
    dryRig.params.set ("preamp_on", 0.0f);
    dryRig.prepare (0.0, 64);
    // Plays the signal twice and keeps the second pass, because the other rig has also played one
    // pass before its switch. Both engines then have the same number of samples behind them.
    tamsvik::test::playThrough (*dryRig.engine, signal, 2, 64);
    const auto dry = tamsvik::test::playThrough (*dryRig.engine, signal, 2, 64);

    rig.params.set ("preamp_on", 0.0f);
    const auto off = tamsvik::test::playThrough (*rig.engine, signal, 2, 64);

    // Sample 0 is left out because the change may still happen there. From sample 1 on the output
    // must equal the dry rig exactly, so the fade has no length without a rate.
    for (size_t i = 1; i < 64; ++i)
        ASSERT_EQ (off[0][i], dry[0][i]) << "already dry one sample after the switch, at " << i;
}
