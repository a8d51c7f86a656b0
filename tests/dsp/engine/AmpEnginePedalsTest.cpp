/*
 * Runs an amp engine whose product carries compressor, octave, drive and phaser stages, and later
 * bass products, and checks output, latency, meters and allocations. The usual path is to build a
 * rig, set parameters by id, bind them to the engine, prepare it and play a signal through in
 * blocks. Many tests compare that result with a second render that differs in one switch or in the
 * product, so that whatever the two share drops out. A value changed later on a bound id reaches
 * the engine without another binding. The cabinet blend is also tested alone, with no engine
 * around it.
 */
#include "EngineFixture.h"

#include "dsp/chain/CabBlend.h"
#include "support/AllocationGuard.h"

#include <cmath>

using namespace tamsvik;
using tamsvik::test::EngineRig;
using tamsvik::test::playThrough;
using tamsvik::test::testSignal;

namespace
{
// Sets only the four stage flags and leaves the product kind at its default, so this is not the
// bass product that later tests build with kind 1.
dsp::ProductStages pedalProduct()
{
    dsp::ProductStages p;
    p.hasComp = p.hasOctave = p.hasDrive = p.hasPhaser = true;
    return p;
}

/** A rig of a product with all four pedal stages and their parameters, every pedal off. */
struct PedalRig : EngineRig
{
    // The switches are 0 but the amounts are already strong (compressor 0.7 at ratio 8, drive gain
    // 8, phaser mix 80), so a test gets an audible stage by setting a single "_on" id.
    PedalRig() : EngineRig (pedalProduct())
    {
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "comp_on", 0 }, { "comp", 0.7f }, { "comp_attack", 1 }, { "comp_release", 0 }, { "comp_character", 3 },
                 { "comp_threshold", -40 }, { "comp_ratio", 8 }, { "octave_on", 0 }, { "octave", 1 },
                 { "octave_tone_hz", 300 }, { "drive_on", 0 }, { "drive_gain", 8 }, { "drive_tone", 6 },
                 { "drive_volume", 0 }, { "phaser_on", 0 }, { "phaser_mix", 80 }, { "phaser_rate", 1 },
                 { "phaser_depth", 1 }, { "phaser_feedback", 0.3f }, { "phaser_stages", 1 }, { "phaser_place", 0 } })
            params.set (id, value);

        // With the limiter off, level differences between two renders come from the stages under
        // test and are not evened out at the end.
        params.set ("limiter_on", 0.0f);
        // Binding comes last, when all the ids above exist. Tests that change one of them
        // afterwards need no second binding.
        params.bindTo (*engine, &bypass);
    }
};

// The write is unchecked, so "at" must lie between 0 and length - 1.
std::vector<float> impulseAt (int length, int at)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) at] = 0.5f;
    return x;
}

// The 1e-6 floor skips rounding residue in front of an impulse. A silent signal gives -1, so a
// plain rig that puts out nothing cannot satisfy the later comparison with "before + 63" by
// matching another silent rig: that would need 62.
int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > 1.0e-6f)
            return (int) i;
    return -1;
}
}

// The drive is switched off in this rig, yet its 63 samples are reported: latency follows the
// presence of the stage and not its switch.
TEST (EnginePedals, ADriveStageAddsItsSixtyThreeSamplesToTheLatency)
{
    EngineRig plain;
    plain.prepare (48000.0, 256);
    PedalRig pedals;
    pedals.prepare (48000.0, 256);
    EXPECT_EQ (pedals.engine->getReportedLatency(), plain.engine->getReportedLatency() + 63);

    // A product with the drive but without its parameters has no drive stage.
    PedalRig withoutParameters;
    withoutParameters.params.remove ("drive_gain");
    // The constructor has already bound "drive_gain", so its removal reaches the engine only
    // through a new binding. It is done before prepare, so that preparation already sees a product
    // without a drive.
    withoutParameters.params.bindTo (*withoutParameters.engine, &withoutParameters.bypass);
    withoutParameters.prepare (48000.0, 256);
    EXPECT_EQ (withoutParameters.engine->getReportedLatency(), plain.engine->getReportedLatency());
}

// Off, the drive holds the signal 63 samples late, as it does when on, so that
// switching it never shifts timing.
TEST (EnginePedals, ASwitchedOffDriveHoldsTheSignalSixtyThreeSamplesLate)
{
    PedalRig rig;
    rig.prepare (48000.0, 128);
    EngineRig plain;
    plain.params.set ("limiter_on", 0.0f);
    plain.prepare (48000.0, 128);
    // The plain rig measures how late the impulse leaves without a drive, so any delay the two
    // engines share is in "before" and only the drive's 63 samples remain to be checked.
    const int before = firstNonZero (playThrough (*plain.engine, impulseAt (2048, 300), 2, 128)[0]);
    const auto out = playThrough (*rig.engine, impulseAt (2048, 300), 2, 128);
    EXPECT_EQ (firstNonZero (out[0]), before + 63);
    EXPECT_EQ (firstNonZero (out[1]), before + 63);

    // The same engine goes on running here, so the drive is switched on in mid-stream rather than
    // at prepare.
    rig.params.set ("drive_on", 1.0f);
    const auto driven = playThrough (*rig.engine, testSignal (24000, 48000.0, 2, 0.2f), 2, 128);
    // The level is read from the second half only, 0.25 s after the switch, when the drive has had
    // time to come in. The limit below is held against all 24000 samples, so the passage right
    // after the switch counts too.
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (driven[0].data() + 12000, 12000), 0.05f);
    EXPECT_LE (juce::FloatVectorOperations::findMaximum (driven[0].data(), 24000), dsp::DrivePedal::limit);
    EXPECT_GT (rig.engine->meters().driveInputPeak.load(), 0.1f);
    EXPECT_GT (rig.engine->meters().driveOutputPeak.load(), 0.05f);
}

// Each stage, switched on alone, changes the signal; with every switch off the
// pedal product sounds like the plain one delayed by the drive's wire.
TEST (EnginePedals, EachStageRunsThroughTheProcessingCoreWhenSwitchedOn)
{
    // All renders share this one signal, otherwise a sample-by-sample difference would say nothing
    // about the stages.
    const auto signal = testSignal (12000, 48000.0, 3, 0.3f);

    EngineRig plain;
    plain.params.set ("limiter_on", 0.0f);
    plain.prepare (48000.0, 256);
    const auto reference = playThrough (*plain.engine, signal, 2, 256)[0];

    // Builds a fresh rig for each call, so no tail or envelope of one stage leaks into the next
    // render. The switch is set before prepare, and a null id leaves all four pedals off.
    auto render = [&] (const char* switchOn)
    {
        PedalRig rig;
        if (switchOn != nullptr)
            rig.params.set (switchOn, 1.0f);
        rig.prepare (48000.0, 256);
        return playThrough (*rig.engine, signal, 2, 256)[0];
    };

    const auto allOff = render (nullptr);
    // Sample i of the pedal product belongs to sample i - 63 of the plain one. Starting at 63 also
    // keeps the unsigned index from wrapping below zero.
    for (size_t i = 63; i < allOff.size(); ++i)
        ASSERT_NEAR (allOff[i], reference[i - 63], 1.0e-6f) << i;

    for (const auto* id : { "comp_on", "octave_on", "drive_on", "phaser_on" })
    {
        const auto out = render (id);
        double difference = 0.0;
        // Takes the largest single deviation from the all-off render, after skipping the first 125
        // ms. The reference comes from the same kind of product, so both sides carry the drive's
        // 63 samples and a mere shift cannot count as a difference.
        for (size_t i = 6000; i < out.size(); ++i)
            difference = std::max (difference, (double) std::abs (out[i] - allOff[i]));
        EXPECT_GT (difference, 0.01) << id;
    }
}

// Reads the reduction in two places, the engine's meter and the compressor itself, because the
// meter is a published copy that could fall out of step.
TEST (EnginePedals, TheCompressorPublishesItsGainReduction)
{
    PedalRig rig;
    rig.params.set ("comp_on", 1.0f);
    rig.prepare (48000.0, 256);
    playThrough (*rig.engine, testSignal (24000, 48000.0, 4, 0.5f), 2, 256);
    EXPECT_LT (rig.engine->meters().compGainDb.load(), -3.0f);
    EXPECT_LT (rig.engine->compressor (1).gainReductionDb, -3.0f);

    // The switch stays on and only the amount drops to 0. Within 2400 samples (50 ms) the meter
    // has to return to exactly 0 dB instead of keeping its last reading.
    rig.params.set ("comp", 0.0f);
    playThrough (*rig.engine, testSignal (2400, 48000.0, 4, 0.5f), 2, 256);
    EXPECT_EQ (rig.engine->meters().compGainDb.load(), 0.0f);
}

// "octave" a maps to a voice level of 1.25 (a^2 + a) / 2; the tracking threshold
// is the gate's while the gate is on (clamped to -90..-20 dB), else -50 dB.
struct OctaveCase { float octave, gateOn, gateThreshold, level1, thresholdDb; };

class EngineOctaveSettings : public ::testing::TestWithParam<OctaveCase> {};

// No prepare is needed, since the settings are read straight from the bound parameters. Voice 2 at
// level 0 and the 10 Hz width stay the same in all rows of the table.
TEST_P (EngineOctaveSettings, FollowTheAmountAndTheGate)
{
    const auto c = GetParam();
    PedalRig rig;
    rig.params.set ("octave_on", 1.0f);
    rig.params.set ("octave", c.octave);
    rig.params.set ("gate_on", c.gateOn);
    rig.params.set ("gate_threshold", c.gateThreshold);
    const auto s = rig.engine->readOctaveSettings();
    EXPECT_FLOAT_EQ (s.level1, c.level1);
    EXPECT_EQ (s.level2, 0.0f);
    EXPECT_EQ (s.widthHz, 10.0f);
    EXPECT_EQ (s.toneHz, 300.0f);
    EXPECT_EQ (s.thresholdDb, c.thresholdDb);
}

// For 0.5 the level is 1.25 * (0.25 + 0.5) / 2 = 0.46875. An amount of 2 would give 3.75, but the
// row expects 1.25, so the amount is limited to 1 first. The first two rows have the gate off, so
// their -30 dB is ignored in favour of -50. With the gate on, -30 passes unchanged, -100 becomes
// -90 and -5 becomes -20.
INSTANTIATE_TEST_SUITE_P (Table, EngineOctaveSettings, ::testing::Values (
    OctaveCase { 1.0f, 0.0f, -30.0f, 1.25f, -50.0f }, OctaveCase { 0.5f, 0.0f, -30.0f, 0.46875f, -50.0f },
    OctaveCase { 2.0f, 1.0f, -30.0f, 1.25f, -30.0f }, OctaveCase { 0.0f, 1.0f, -100.0f, 0.0f, -90.0f },
    OctaveCase { 1.0f, 1.0f, -5.0f, 1.25f, -20.0f }));

// The stage choice flips only above one half: 0.5 still gives 4 stages and 0.51 gives 6. Rounding
// halves upwards would break the first check. The mix arrives in percent, so 80 becomes 0.8.
TEST (EnginePedals, PhaserSettingsComeFromItsParameters)
{
    PedalRig rig;
    rig.params.set ("phaser_stages", 0.5f);
    EXPECT_EQ (rig.engine->readPhaserSettings().stages, 4);
    rig.params.set ("phaser_stages", 0.51f);
    EXPECT_EQ (rig.engine->readPhaserSettings().stages, 6);
    EXPECT_FLOAT_EQ (rig.engine->readPhaserSettings().mix, 0.8f);
}

// Before the cabinet the phaser runs ahead of a reverb placed before the
// cabinet; after it, behind that reverb: the two places sound different.
TEST (EnginePedals, ThePhaserRunsBeforeOrAfterTheCabinet)
{
    // The two renders differ in "phaser_place" alone. The reverb is kept before the cabinet at a
    // high mix, so moving the phaser changes its order against both. A sweeping phaser cannot
    // trade places with another filter without changing the sound.
    auto render = [] (float place)
    {
        PedalRig rig;
        rig.params.set ("phaser_on", 1.0f);
        rig.params.set ("phaser_place", place);
        rig.params.set ("reverb_on", 1.0f);
        rig.params.set ("reverb_mix", 60.0f);
        rig.params.set ("reverb_place", 0.0f);
        rig.prepare (48000.0, 256);
        return playThrough (*rig.engine, testSignal (9600, 48000.0, 5, 0.3f), 2, 256)[0];
    };

    const auto before = render (0.0f), after = render (1.0f);
    double difference = 0.0;
    for (size_t i = 0; i < before.size(); ++i)
        difference = std::max (difference, (double) std::abs (before[i] - after[i]));
    EXPECT_GT (difference, 1.0e-3);
}

// The product decides, not the parameters: the pedal ids exist, are switched on and are bound, yet
// no unit is prepared and the checked parameter pointers stay null.
TEST (EnginePedals, ThisKindOfProductNeverPreparesOrRunsThem)
{
    EngineRig rig;
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "comp_on", 1 }, { "comp", 1 }, { "octave_on", 1 }, { "octave", 1 }, { "drive_on", 1 },
             { "drive_gain", 10 }, { "phaser_on", 1 }, { "phaser_mix", 100 } })
        rig.params.set (id, value);
    rig.params.set ("limiter_on", 0.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.prepare (48000.0, 256);

    EXPECT_FALSE (rig.engine->isCompressorPrepared());
    EXPECT_FALSE (rig.engine->isOctavePrepared());
    EXPECT_FALSE (rig.engine->isDrivePrepared());
    EXPECT_FALSE (rig.engine->isPhaserPrepared());
    EXPECT_EQ (rig.engine->parameters().pedals.comp, nullptr);
    EXPECT_EQ (rig.engine->parameters().driveGain, nullptr);

    EngineRig plain;
    plain.params.set ("limiter_on", 0.0f);
    plain.prepare (48000.0, 256);
    EXPECT_EQ (rig.engine->getReportedLatency(), plain.engine->getReportedLatency());

    const auto signal = testSignal (4800, 48000.0, 6, 0.3f);
    // Compares both renders for exact equality and without a tolerance, so even a pedal stage that
    // only added rounding error would show up.
    EXPECT_EQ (playThrough (*rig.engine, signal, 2, 256), playThrough (*plain.engine, signal, 2, 256));
}

TEST (EnginePedals, ProcessBlockWithEveryPedalOnDoesNotAllocate)
{
    PedalRig rig;
    for (const auto* id : { "comp_on", "octave_on", "drive_on", "phaser_on", "gate_on" })
        rig.params.set (id, 1.0f);
    rig.prepare (48000.0, 256);
    // The monitor is switched on so that its work falls inside the counted calls as well.
    rig.engine->setPedalMonitor (true);

    // Both buffers are longer than the prepared 256 samples and no multiple of it: 773 is 3 * 256
    // + 5 and 300 is 256 + 44. This covers oversized host blocks with an uneven remainder.
    juce::AudioBuffer<float> stereo (2, 773), mono (1, 300);
    const auto signal = testSignal (773, 48000.0);
    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, signal.data(), 773);
    mono.copyFrom (0, 0, signal.data(), 300);
    juce::MidiBuffer midi;
    // One block runs before counting starts, so work done only on the first call is not charged to
    // the steady state.
    rig.engine->processBlock (stereo, midi);

    // Counting starts where this object is constructed, so it has to stay below the buffers, the
    // signal and the first block, which may allocate.
    const tamsvik::test::ScopedAllocationCount allocations;

    // Changes settings between blocks to reach the switching paths too. The phaser place
    // alternates, the drive goes off in round 3 and returns in round 4, the character runs 0 to 4
    // and wraps, and stereo mode drops out in round 4. Each round also goes from two channels to
    // one.
    for (int round = 0; round < 6; ++round)
    {
        rig.params.set ("phaser_place", (float) (round & 1));
        rig.params.set ("drive_on", round == 3 ? 0.0f : 1.0f);
        rig.params.set ("comp_character", (float) (round % 5));
        rig.params.set ("stereo_mode", round == 4 ? 0.0f : 1.0f);
        rig.engine->processBlock (stereo, midi);
        rig.engine->processBlock (mono, midi);
    }

    EXPECT_EQ (allocations.count(), 0u);
}

// The default product leaves the chain unprepared, and kind 1 alone is enough to get it; none of
// the pedal flags is set.
TEST (EnginePedals, OnlyABassProductPreparesTheSecondEffectsChain)
{
    EngineRig guitar;
    guitar.prepare (48000.0, 256);
    EXPECT_FALSE (guitar.engine->isEffectsChainPrepared());

    dsp::ProductStages bass;
    bass.kind = 1;
    EngineRig bassRig (bass);
    bassRig.params.set ("chorus_on", 1.0f);
    bassRig.params.set ("chorus", 0.5f);
    // The chorus ids are set after the rig was built, so they are bound again before prepare and
    // before the settings are read.
    bassRig.params.bindTo (*bassRig.engine, &bassRig.bypass);
    bassRig.prepare (48000.0, 256);
    EXPECT_TRUE (bassRig.engine->isEffectsChainPrepared());
    EXPECT_FLOAT_EQ (bassRig.engine->effectsChain().chorusSettings().mix, 0.5f);
}

// A bass product runs its chain's compressor, octave, envelope filter, chorus,
// delay and reverb through the processing core, without allocating.
TEST (EnginePedals, ABassProductRunsItsChainStages)
{
    dsp::ProductStages bass;
    bass.kind = 1;
    const auto signal = testSignal (24000, 48000.0, 7, 0.4f);

    // Starts from a known state with all six switches and the four amounts at 0, then raises one
    // stage. Otherwise a default left on in the rig would hide in both renders.
    auto render = [&] (const char* switchOn, float amount)
    {
        EngineRig rig (bass);
        for (const auto* id : { "comp_on", "octave_on", "filter_on", "chorus_on", "delay_on", "reverb_on" })
            rig.params.set (id, 0.0f);
        for (const auto* id : { "comp", "octave", "filter", "chorus" })
            rig.params.set (id, 0.0f);
        rig.params.set ("limiter_on", 0.0f);
        // Unsynced and at 30 ms, the delay repeats after 1440 samples, long before the comparison
        // starts at sample 12000.
        rig.params.set ("delay_mix", 40.0f);
        rig.params.set ("delay_sync", 0.0f);
        rig.params.set ("delay_time_ms", 30.0f);

        if (switchOn != nullptr)
        {
            rig.params.set (switchOn, 1.0f);
            // Drops the last three characters to get from the switch to its amount, as in
            // "comp_on" to "comp". Ids passed in must therefore end in "_on". For the delay, the
            // "delay_mix" set above provides the audible level.
            const std::string amountId = std::string (switchOn).substr (0, std::string (switchOn).size() - 3);
            rig.params.set (amountId, amount);
        }

        rig.params.bindTo (*rig.engine, &rig.bypass);
        rig.prepare (48000.0, 256);
        return playThrough (*rig.engine, signal, 2, 256)[0];
    };

    const auto allOff = render (nullptr, 0.0f);

    for (const auto* id : { "comp_on", "octave_on", "filter_on", "chorus_on", "delay_on", "reverb_on" })
    {
        const auto out = render (id, 0.8f);
        double difference = 0.0;
        for (size_t i = 12000; i < out.size(); ++i)
            difference = std::max (difference, (double) std::abs (out[i] - allOff[i]));
        EXPECT_GT (difference, 1.0e-3) << id;
    }

    // The second half turns all six stages on together, with gate and high-pass added, and looks
    // only at allocations.
    EngineRig rig (bass);
    for (const auto* id : { "comp_on", "octave_on", "filter_on", "chorus_on", "delay_on", "reverb_on", "gate_on", "bass_hpf_on" })
        rig.params.set (id, 1.0f);
    for (const auto* id : { "comp", "octave", "filter", "chorus" })
        rig.params.set (id, 0.7f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.prepare (48000.0, 256);
    rig.engine->setPedalMonitor (true);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, signal.data(), 256);
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);

    const tamsvik::test::ScopedAllocationCount allocations;
    // The buffer is not refilled, so each block takes the previous output as its input. Only the
    // allocation count matters here, not the sound.
    for (int block = 0; block < 20; ++block)
        rig.engine->processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0u);
}

// A bass product runs its input stages on channel 0 only and spreads that channel,
// so in "Stereo" two different inputs leave as one; a guitar keeps them apart.
TEST (EnginePedals, ABassProductProcessesOneChannelAndSpreadsIt)
{
    dsp::ProductStages bass;
    bass.kind = 1;

    const auto left = testSignal (4096, 48000.0, 3, 0.4f);
    const auto right = testSignal (4096, 48000.0, 4, 0.4f);
    // Returns the largest gap between the two output channels. Limiter and cabinet are off, which
    // leaves fewer stages that could affect the gap.
    auto largestChannelDifference = [&] (dsp::ProductStages product)
    {
        EngineRig rig (product);
        rig.params.set ("stereo_mode", 1.0f);
        rig.params.set ("limiter_on", 0.0f);
        rig.params.set ("cab_on", 0.0f);
        rig.params.bindTo (*rig.engine, &rig.bypass);
        rig.prepare (48000.0, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float difference = 0.0f, level = 0.0f;
        // Feeds whole blocks only: 4096 samples make exactly 16 blocks of 256.
        for (size_t offset = 0; offset + 256 <= left.size(); offset += 256)
        {
            buffer.copyFrom (0, 0, left.data() + offset, 256);
            buffer.copyFrom (1, 0, right.data() + offset, 256);
            rig.engine->processBlock (buffer, midi);
            level = std::max (level, buffer.getMagnitude (0, 0, 256));
            for (int i = 0; i < 256; ++i)
                difference = std::max (difference, std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));
        }
        // Silence on both channels would also give a difference of 0, so the level is checked
        // before the bass result can count.
        EXPECT_GT (level, 1.0e-2f);
        return difference;
    };

    // The empty braces are the default product, the guitar side of the comparison. The bass must
    // reach exactly 0, which takes a copied channel and not just a similar one.
    EXPECT_GT (largestChannelDifference ({}), 1.0e-2f);
    EXPECT_EQ (largestChannelDifference (bass), 0.0f);
}

// The bass cabinet blends its convolved signal with the signal before it by
// "cab_mix": 100 is all cabinet, 0 the dry signal, between them a straight mix.
class BassCabinetBlend : public ::testing::TestWithParam<float> {};

TEST_P (BassCabinetBlend, MixesWetAndDryByTheCabMix)
{
    dsp::ProductStages bass;
    bass.kind = 1;
    const auto signal = testSignal (8192, 48000.0, 5, 0.3f);

    // All renders pass through the same cabinet preparation, even the one with the cabinet off, so
    // their engines have the same history when the signal starts.
    auto render = [&] (float cabOn, float cabMix)
    {
        EngineRig rig (bass);
        rig.params.set ("limiter_on", 0.0f);
        rig.params.set ("cab_on", cabOn);
        rig.params.set ("cab_mix", cabMix);
        rig.params.bindTo (*rig.engine, &rig.bypass);
        rig.prepare (48000.0, 256);
        tamsvik::test::playThroughCabinet (*rig.engine, 256, { 0.0f, 0.6f, -0.3f, 0.1f });
        return playThrough (*rig.engine, signal, 2, 256)[0];
    };

    const auto wet = render (1.0f, 100.0f);
    const auto dry = render (0.0f, 100.0f);
    const float mix = GetParam();
    const auto out = render (1.0f, mix);
    // The dry share is the rest of the percentage: a "cab_mix" of 70 gives 0.3, so the expected
    // sample is 0.7 * wet + 0.3 * dry.
    const float share = (100.0f - mix) * 0.01f;

    double worst = 0.0, wetDryDifference = 0.0;
    // Skips the first half, so the comparison sees settled values only.
    for (size_t i = 4096; i < out.size(); ++i)
    {
        worst = std::max (worst, (double) std::abs (out[i] - ((1.0f - share) * wet[i] + share * dry[i])));
        wetDryDifference = std::max (wetDryDifference, (double) std::abs (wet[i] - dry[i]));
    }
    // If wet and dry were alike, any mix would match the formula. This bound makes sure the two
    // differ enough for the next check to mean something.
    EXPECT_GT (wetDryDifference, 1.0e-2);
    EXPECT_LT (worst, 1.0e-5) << "cab_mix " << mix;
}

// The end points must reproduce the pure wet and pure dry renders, and the two values between them
// test the straight line.
INSTANTIATE_TEST_SUITE_P (Table, BassCabinetBlend, ::testing::Values (100.0f, 70.0f, 50.0f, 0.0f));

// A turned "cab_mix" glides to its new share instead of jumping.
TEST (CabBlendUnit, AChangedShareGlides)
{
    // The wet input is all 0 and the dry input all 1, so each output sample is the dry share
    // itself and the glide can be read directly from the buffer.
    CabBlend blend;
    blend.prepare (48000.0, 480, 1, 100.0f);
    std::vector<float> wet (480, 0.0f), dryIn (480, 1.0f);
    const float* dryPointer = dryIn.data();
    float* wetPointer = wet.data();

    // keepDry comes before apply, because it takes the dry signal and the new target that apply
    // then mixes towards. It reports true here because a dry share is needed.
    ASSERT_TRUE (blend.keepDry (&dryPointer, 1, 480, 0.0f));
    blend.apply (&wetPointer, 1, 480);
    EXPECT_LT (wet[0], 0.01f);
    // After 480 samples, 10 ms at 48 kHz, the share is on its way but less than half done,
    // although the target is fully dry.
    EXPECT_GT (wet[479], 0.3f);
    EXPECT_LT (wet[479], 0.5f);
    for (size_t i = 1; i < wet.size(); ++i)
        ASSERT_GE (wet[i], wet[i - 1]);

    // Fully wet and steady: nothing to keep.
    blend.settle (100.0f);
    // Settling at 100 ends the glide at once. Without that the share would still be above 0 and
    // the dry signal still needed.
    EXPECT_FALSE (blend.keepDry (&dryPointer, 1, 480, 100.0f));
}

// After the cabinet a bass runs its low-pass ("bass_lpf_on") on the chosen corner:
// a tone well above it is cut, one well below it passes.
TEST (EnginePedals, TheBassPostCabinetLowPassCutsAboveItsCorner)
{
    dsp::ProductStages bass;
    bass.kind = 1;

    // Returns the peak of the second half of the output, leaving 100 ms for the filter's onset to
    // pass.
    auto levelOf = [&] (double hz, float lowPassOn)
    {
        EngineRig rig (bass);
        rig.params.set ("limiter_on", 0.0f);
        rig.params.set ("bass_lpf_on", lowPassOn);
        // Choice 0 takes its corner from the "fingers" id, so the 2000 Hz set on the next line is
        // the one in force.
        rig.params.set ("bass_lpf", 0.0f);
        rig.params.set ("bass_lpf_hz_fingers", 2000.0f);
        rig.params.bindTo (*rig.engine, &rig.bypass);
        rig.prepare (48000.0, 256);

        std::vector<float> tone (9600);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / 48000.0);
        const auto out = playThrough (*rig.engine, tone, 2, 256)[0];
        float peak = 0.0f;
        for (size_t i = 4800; i < out.size(); ++i)
            peak = std::max (peak, std::abs (out[i]));
        return peak;
    };

    // Dividing by the render without the filter removes what the rest of the engine does at that
    // frequency. 12000 Hz is six times the corner and must fall below a tenth, which a first-order
    // slope would not reach; 200 Hz is a tenth of the corner and must keep 90 percent.
    const float highCut = levelOf (12000.0, 1.0f) / levelOf (12000.0, 0.0f);
    const float lowPass = levelOf (200.0, 1.0f) / levelOf (200.0, 0.0f);
    EXPECT_LT (highCut, 0.1f);
    EXPECT_GT (lowPass, 0.9f);
}
