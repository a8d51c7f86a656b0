/*
 * Checks how the chain turns a StageSettings snapshot into effect values and how its block
 * functions treat audio. The setter tests fill a snapshot, apply it to a chain that was never
 * prepared and read the stored values back. The tests that play audio call prepare first, then let
 * the chain rewrite the buffers in place and compare peaks or samples. The last test covers the
 * step before all this, where StageSettingsReader builds the snapshot through a lookup by
 * parameter id.
 */
#include "dsp/chain/EffectsChain.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace tamsvik;

TEST (EffectsChain, AFreshChainHoldsTheDefaultSound)
{
    // No settings are applied here, so the values come from construction alone. 60000 / 120 gives
    // the 500 ms of one beat.
    const EffectsChain chain;
    // delay_sync defaults on: a quarter note at 120 bpm.
    EXPECT_FLOAT_EQ (chain.delay().getTimeMs(), 500.0f);
    EXPECT_FLOAT_EQ (chain.delay().getFeedback(), 0.35f);
    EXPECT_EQ (chain.reverb().getType(), 3);
}

struct ReverbTypeCase { int asked, applied; };

class EffectsChainReverbType : public ::testing::TestWithParam<ReverbTypeCase> {};

TEST_P (EffectsChainReverbType, IsClampedToTheSixTypes)
{
    EffectsChain chain;
    StageSettings s;
    s.reverbType = GetParam().asked;
    chain.applySettings (s);
    EXPECT_EQ (chain.reverb().getType(), GetParam().applied);
}

// Valid types run from 0 to 5, so 7 lands on 5 and -1 on 0, while 2 passes unchanged.
INSTANTIATE_TEST_SUITE_P (Types, EffectsChainReverbType, ::testing::Values (
    ReverbTypeCase { 7, 5 }, ReverbTypeCase { -1, 0 }, ReverbTypeCase { 2, 2 }));

TEST (EffectsChain, DelaySettingsFollowTheDivisionTableAndItsLimits)
{
    EffectsChain chain;
    StageSettings s;
    s.delayDivision = 20;   // the last entry, a sixteenth triplet
    chain.applySettings (s);
    // The tempo is still the default 120 bpm: a sixteenth lasts 125 ms and its triplet two thirds
    // of that, 83.33 ms, which is 500 / 6.
    EXPECT_NEAR (chain.delay().getTimeMs(), 500.0f / 6.0f, 0.01f);

    s.delayDivision = 0;
    s.delayBpm = 30.0f;     // a whole note at 30 bpm is 8 s: cut to 6.1 s
    chain.applySettings (s);
    EXPECT_FLOAT_EQ (chain.delay().getTimeMs(), 6100.0f);

    // A NaN tempo must leave the time where the last apply put it. A fall back to 120 bpm would
    // show, because a whole note would then give 2000 ms.
    s.delayBpm = std::nanf ("");
    chain.applySettings (s);
    EXPECT_FLOAT_EQ (chain.delay().getTimeMs(), 6100.0f);
}

// The chorus setter maps one amount onto depth and mix, and clamps its corner.
struct ChorusCase { bool on; float amount, rate, corner; float depthMs, mix, rateHz, cornerHz; };

class EffectsChainChorus : public ::testing::TestWithParam<ChorusCase> {};

TEST_P (EffectsChainChorus, MapsTheSettings)
{
    const auto c = GetParam();
    EffectsChain chain;
    StageSettings s;
    s.chorusOn = c.on;
    s.chorusAmount = c.amount;
    s.chorusRateHz = c.rate;
    s.chorusCrossoverHz = c.corner;
    chain.applyChorusSettings (s);
    const auto& applied = chain.chorusSettings();
    EXPECT_FLOAT_EQ (applied.depthMs, c.depthMs);
    EXPECT_FLOAT_EQ (applied.mix, c.mix);
    EXPECT_FLOAT_EQ (applied.rateHz, c.rateHz);
    EXPECT_FLOAT_EQ (applied.highPassHz, c.cornerHz);
    // The base delay is the same in each row, even with the chorus off.
    EXPECT_FLOAT_EQ (applied.delayMs, 8.0f);
}

// Depth is 3 ms times the amount, so 0.5 gives 1.5 ms and a mix of 0.5. The second row goes over
// the upper limits: amount 2 counts as 1, rate 20 becomes 10 Hz and corner 5000 becomes 1000 Hz.
// Switching off zeroes depth and mix only; the rate is still limited, from 0.01 to 0.05 Hz.
INSTANTIATE_TEST_SUITE_P (Table, EffectsChainChorus, ::testing::Values (
    ChorusCase { true, 0.5f, 0.7f, 50.0f, 1.5f, 0.5f, 0.7f, 100.0f },
    ChorusCase { true, 2.0f, 20.0f, 5000.0f, 3.0f, 1.0f, 10.0f, 1000.0f },
    ChorusCase { false, 0.8f, 0.01f, 300.0f, 0.0f, 0.0f, 0.05f, 300.0f }));

// The envelope amount sets the wet share and the sensitivity; the range choice
// picks the sweep.
struct EnvelopeCase { float amount; int range; double mix, sensitivityDb, low, high; };

class EffectsChainEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P (EffectsChainEnvelope, MapsTheSettings)
{
    const auto c = GetParam();
    StageSettings s;
    s.envelopeOn = true;
    s.envelopeAmount = c.amount;
    s.envelopeRange = c.range;
    // The second argument is the previous record, which supplies values when the amount can't be
    // used. An empty one will do here because the amounts in the table are finite.
    const auto r = EffectsChain::envelopeRecord (s, {});
    EXPECT_DOUBLE_EQ (r.mix, c.mix);
    EXPECT_DOUBLE_EQ (r.sensitivityDb, c.sensitivityDb);
    EXPECT_DOUBLE_EQ (r.frequencyA, c.low);
    EXPECT_DOUBLE_EQ (r.frequencyB, c.high);
}

// The mix is twice the amount, held at 1, so it is already full at 0.5. Sensitivity goes on rising
// after that: the rows fit 24 dB per unit of amount, with 0 dB at 0.25 and 18 dB at 1. Range
// numbers 5 and -1 must still give a usable sweep.
INSTANTIATE_TEST_SUITE_P (Table, EffectsChainEnvelope, ::testing::Values (
    EnvelopeCase { 0.25f, 1, 0.5, 0.0, 150.0, 3000.0 }, EnvelopeCase { 0.5f, 5, 1.0, 6.0, 300.0, 6000.0 },
    EnvelopeCase { 1.0f, -1, 1.0, 18.0, 100.0, 1500.0 }));

TEST (EffectsChain, ANonFiniteEnvelopeAmountKeepsTheLastWetAndSensitivity)
{
    StageSettings s;
    s.envelopeOn = true;
    s.envelopeAmount = 0.25f;
    const auto first = EffectsChain::envelopeRecord (s, {});
    s.envelopeAmount = std::nanf ("");
    // The first record goes in as the previous one, so its mix of 0.5 and its 0 dB must come back.
    // A NaN that leaked through would fail the checks below, since NaN equals nothing.
    const auto second = EffectsChain::envelopeRecord (s, first);
    EXPECT_EQ (second.mix, first.mix);
    EXPECT_EQ (second.sensitivityDb, first.sensitivityDb);
}

TEST (EffectsChain, TheDynamicsSetterFollowsTheGateAndTheSwitch)
{
    EffectsChain chain;
    StageSettings s;
    s.octaveOn = true;
    s.octaveAmount = 0.5f;
    s.gateOn = true;
    s.gateThresholdDb = -100.0f;
    chain.applyDynamicsSettings (s);
    // An amount of 0.5 gives 0.9375 times as much level, and the threshold of -100 dB is held at
    // -90.
    EXPECT_FLOAT_EQ (chain.dynamicsSettings().level1, 0.46875f);
    EXPECT_EQ (chain.dynamicsSettings().thresholdDb, -90.0f);

    s.octaveOn = false;
    s.gateOn = false;
    chain.applyDynamicsSettings (s);
    // The snapshot still carries the amount 0.5 and the threshold -100, so both results come from
    // the switches: level 0, and a fixed -50 dB in place of the gate's own threshold.
    EXPECT_EQ (chain.dynamicsSettings().level1, 0.0f);
    EXPECT_EQ (chain.dynamicsSettings().thresholdDb, -50.0f);
}

TEST (EffectsChain, TheBassFilterPicksItsCorners)
{
    StageSettings s;
    s.bassHpfOn = true;
    s.bassHpfChoice = 1;
    s.bassLpfOn = true;
    s.bassLpfChoice = 1;
    auto f = EffectsChain::pickBassFilter (s);
    EXPECT_TRUE (f.highPassOn);
    EXPECT_FLOAT_EQ (f.highPassHz, 32.0f / 3.0f);
    EXPECT_EQ (f.lowPassHz, 9500.0f);

    s.bassHpfChoice = 7;     // clamped to 1
    s.bassLpfChoice = -2;    // clamped to 0
    s.hpfHold = true;
    f = EffectsChain::pickBassFilter (s);
    // The hold only clears the switch. The corner is still worked out, and the low-pass choice is
    // followed as before.
    EXPECT_FALSE (f.highPassOn);
    EXPECT_FLOAT_EQ (f.highPassHz, 32.0f / 3.0f);
    EXPECT_EQ (f.lowPassHz, 4500.0f);
}

// The input detector's high-pass hold keeps the taps' high-pass off; the filter
// after the cabinet fades its own switches and keeps cutting.
TEST (EffectsChain, TheHighPassHoldStopsOnlyTheTaps)
{
    // Plays two seconds of a 12 Hz sine through a fresh chain and returns the peak of the second
    // half. The tap flag chooses between the two filters, so both are measured with the same
    // signal and settings.
    auto peakAfter = [] (bool tap, bool hold)
    {
        EffectsChain chain;
        // ASSERT_TRUE can't be used in a lambda that returns a value, because it leaves with a
        // plain return.
        EXPECT_TRUE (chain.prepare (48000.0, 480, 1));
        StageSettings s;
        s.bassHpfOn = true;
        s.bassHpfChoice = 1;   // 32 Hz after the cabinet, a third of it in the taps
        s.hpfHold = hold;

        std::vector<float> x (480);
        float* ch[] = { x.data() };
        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            // The phase counts on over the blocks. One block of 10 ms holds only 0.12 of a cycle,
            // so the peak has to be collected over many of them.
            for (int i = 0; i < 480; ++i)
                x[(size_t) i] = 0.5f * (float) std::sin (12.0 * 3.141592653589793 * (block * 480 + i) / 48000.0);
            if (tap)
                chain.runFilterTap (1, s, x.data(), 480);
            else
                chain.runPostCabFilter (s, ch, 1, 480);
            // The first second is left out, so the start of the filter and of its fades doesn't
            // count towards the peak.
            if (block >= 100)
                for (const float v : x)
                    peak = std::max (peak, std::abs (v));
        }
        return peak;
    };

    // With the hold the tap must pass the sine at full height. A period is 4000 samples, so the
    // crest falls exactly on a sample and the peak is 0.5.
    EXPECT_FLOAT_EQ (peakAfter (true, true), 0.5f);
    EXPECT_LT (peakAfter (true, false), 0.25f);
    EXPECT_LT (peakAfter (false, true), 0.1f);
    EXPECT_FLOAT_EQ (peakAfter (false, true), peakAfter (false, false));
}

TEST (EffectsChain, AnOffPlaceWithItsFadeEndedLeavesTheSignalAlone)
{
    EffectsChain chain;
    ASSERT_TRUE (chain.prepare (48000.0, 256, 2));
    StageSettings s;
    s.delayOn = false;
    s.reverbOn = false;
    // The opposite signs would reveal swapped or summed channels, which equal signals would hide.
    std::vector<float> left (256, 0.25f), right (256, -0.25f);
    float* ch[] = { left.data(), right.data() };
    chain.runDelayPlace (s, ch, 2, 256);
    chain.runReverbPlace (s, ch, 2, 256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (left[(size_t) i], 0.25f);
        ASSERT_EQ (right[(size_t) i], -0.25f);
    }
}

TEST (EffectsChain, APlaceSwitchedOnFadesItsEchoesInAndMetersThem)
{
    EffectsChain chain;
    ASSERT_TRUE (chain.prepare (48000.0, 256, 2));
    StageSettings s;
    s.delayOn = true;
    s.delayMix = 50.0f;
    // With sync off the 10 ms below count, not the tempo. That is 480 samples, so the first echo
    // arrives in the second block of 256.
    s.delaySync = false;
    s.delayTimeMs = 10.0f;

    std::vector<float> left (256), right (256);
    float* ch[] = { left.data(), right.data() };
    std::vector<float> dry (256);
    float added = 0.0f;

    // Counting starts after the test's own vectors exist, so that what is counted is the
    // processing loop.
    const tamsvik::test::ScopedAllocationCount allocations;

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.3f * (float) std::sin ((block * 256 + i) * 0.07);

        // The place writes over its input, so a dry copy is kept to find out how much was added.
        std::copy (left.begin(), left.end(), dry.begin());
        chain.runDelayPlace (s, ch, 2, 256);

        for (int i = 0; i < 256; ++i)
            added = std::max (added, std::abs (left[(size_t) i] - dry[(size_t) i]));
    }

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_GT (added, 0.05f);
    EXPECT_GT (chain.delayPeaks().pushed.load(), 0u);
    // The push count never wraps with the ring, so the newest entry is at count - 1, modulo the
    // ring size. An entry's sequence is the count including itself, which is why it equals the
    // total here.
    const auto& last = chain.delayPeaks().entries[(chain.delayPeaks().pushed.load() - 1) % PeakRing::size];
    EXPECT_EQ (last.sequence.load(), chain.delayPeaks().pushed.load());
    EXPECT_GT (last.peak.load(), 0.0f);
}

// The snapshot reads each parameter once resolved; missing ones take the defaults.
TEST (StageSettingsReader, FillsTheSnapshotFromTheParametersAndDefaults)
{
    // The readers are given raw pointers to these atomics, so the map has to live as long as they
    // are read.
    std::map<std::string, std::unique_ptr<std::atomic<float>>> values;
    auto put = [&] (const char* id, float v) { values[id] = std::make_unique<std::atomic<float>> (v); };
    put ("comp", 0.4f);
    put ("comp_on", 1.0f);
    put ("delay_div", 7.4f);
    put ("reverb_present", 0.0f);
    put ("filter_on", 1.0f);

    // An id that was never put yields a null pointer, which is how the reader learns that a
    // parameter is missing.
    auto find = [&] (const char* id) -> std::atomic<float>* {
        const auto it = values.find (id);
        return it == values.end() ? nullptr : it->second.get();
    };

    StageSettingsReader guitar, bass;
    guitar.bind (find, {});
    dsp::ProductStages bassProduct;
    bassProduct.kind = 1;
    bass.bind (find, bassProduct);

    const auto g = guitar.read (97.0);
    EXPECT_FALSE (g.compOn);   // a guitar product without the compressor flag
    EXPECT_FLOAT_EQ (g.compAmount, 0.4f);
    EXPECT_EQ (g.compCharacter, 2);
    EXPECT_EQ (g.delayDivision, 7);
    EXPECT_FALSE (g.reverbOn);
    // filter_on is 1, yet the guitar product reports the envelope as off; the bass reader sees it
    // on from the same values.
    EXPECT_FALSE (g.envelopeOn);
    EXPECT_EQ (g.hostBpm, 97.0);
    EXPECT_EQ (g.delayTimeMs, 350.0f);

    const auto b = bass.read (0.0);
    EXPECT_TRUE (b.compOn);
    EXPECT_TRUE (b.envelopeOn);
    // No chorus value was put, so this one comes from the defaults.
    EXPECT_TRUE (b.chorusOn);
}
