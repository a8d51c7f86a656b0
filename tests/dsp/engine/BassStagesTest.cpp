#include "EngineFixture.h"

#include "dsp/chain/BassInputDetector.h"
#include "support/AllocationGuard.h"

#include <cmath>
#include <limits>

using namespace tamsvik;
using tamsvik::test::EngineRig;
using tamsvik::test::playThrough;

namespace
{
dsp::ProductStages bassProduct()
{
    dsp::ProductStages p;
    p.kind = 1;
    return p;
}

std::vector<float> sine (int length, double hz, float level, double rate = 48000.0)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return x;
}

float peakFrom (const std::vector<float>& x, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

/** A bass rig with no limiter and no cabinet, so that what reaches the output is
    the chain before them. */
struct BassRig : EngineRig
{
    explicit BassRig (std::initializer_list<std::pair<const char*, float>> settings = {}) : EngineRig (bassProduct())
    {
        params.set ("limiter_on", 0.0f);
        params.set ("cab_on", 0.0f);
        for (const auto& [id, value] : settings)
            params.set (id, value);
        params.bindTo (*engine, &bypass);
        prepare (48000.0, 256);
    }
};
}

//==============================================================================
TEST (BassInputDetector, TakesItsTimesFromTheRate)
{
    for (const double rate : { 48000.0, 44100.0, 96000.0, 0.0 })
    {
        BassInputDetector detector;
        detector.prepare (rate);
        const double r = rate > 0.0 ? rate : 48000.0;
        EXPECT_NEAR (detector.smoothingCoefficient(), std::exp (-1.0 / (0.02 * r)), 1.0e-12) << rate;
        EXPECT_EQ (detector.holdSamples(), (int) std::lround (0.005 * r)) << rate;
    }
}

// A note at 0.1 falls under -50 dB 20 ms x ln (level / 10^-2.5) after it stops, and
// the detector holds 5 ms (240 samples) more before it calls the input quiet.
TEST (BassInputDetector, ANoteSoundsUntilItsEnvelopeFallsAndTheHoldRunsOut)
{
    BassInputDetector detector;
    detector.prepare (48000.0);
    detector.setThresholdDb (-50.0f);

    const auto note = sine (4800, 55.0, 0.1f);
    detector.process (note.data(), (int) note.size(), false);
    ASSERT_TRUE (detector.isSounding());
    EXPECT_TRUE (detector.showsDisplay());

    // The follower's fall starts from the note's last peaks, each already falling.
    const double coefficient = std::exp (-1.0 / 960.0);
    double envelope = 0.0;
    for (const float x : note)
        envelope = std::max ((double) std::abs (x), envelope * coefficient);
    const int expected = (int) std::ceil (std::log (envelope / std::pow (10.0, -2.5)) * 960.0) + 240;

    const float silence = 0.0f;
    int quietAfter = -1;
    for (int i = 1; i <= 10000 && quietAfter < 0; ++i)
    {
        detector.process (&silence, 1, false);
        if (! detector.isSounding())
            quietAfter = i;
    }
    EXPECT_NEAR (quietAfter, expected, 2);
}

// The high-pass switch turned on while a note rings is held off until the input
// falls quiet; turned on in silence, or already on when playback starts, it acts at once.
struct HoldCase
{
    const char* name;
    bool onAtStart, noteWhenSwitched;
    bool heldAfterSwitch;
};

class BassHighPassHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P (BassHighPassHold, FollowsTheNoteAndTheSwitch)
{
    const auto& c = GetParam();
    BassInputDetector detector;
    detector.prepare (48000.0);
    detector.setThresholdDb (-50.0f);

    const auto note = sine (256, 41.2, 0.3f);
    const std::vector<float> silence (256, 0.0f);
    const auto& switched = c.noteWhenSwitched ? note : silence;

    detector.process (switched.data(), 256, c.onAtStart);
    detector.process (switched.data(), 256, c.onAtStart);
    detector.process (switched.data(), 256, true);
    EXPECT_EQ (detector.holdsHighPass(), c.heldAfterSwitch) << c.name;

    // Still held while the note goes on, released once it has died away.
    detector.process (switched.data(), 256, true);
    EXPECT_EQ (detector.holdsHighPass(), c.heldAfterSwitch) << c.name;
    for (int i = 0; i < 40; ++i)
        detector.process (silence.data(), 256, true);
    EXPECT_FALSE (detector.holdsHighPass()) << c.name;

    // A hold ends at once when the switch goes off.
    detector.process (note.data(), 256, false);
    detector.process (note.data(), 256, true);
    EXPECT_TRUE (detector.holdsHighPass()) << c.name;
    detector.process (note.data(), 256, false);
    EXPECT_FALSE (detector.holdsHighPass()) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Cases, BassHighPassHold, ::testing::Values (
    HoldCase { "switched on mid-note", false, true, true },
    HoldCase { "switched on in silence", false, false, false },
    HoldCase { "on from the start", true, true, false }));

//==============================================================================
// A bass gates channel 0 with its own chain's gate, before or after the amp as its
// settings say, with the decay of its "gate_decay" choice.
struct BassGateCase
{
    float gateOn, gatePos, gateDecay;
    bool silenced;
    float decayMs;
};

class BassGate : public ::testing::TestWithParam<BassGateCase> {};

TEST_P (BassGate, ClosesOnAQuietInput)
{
    const auto& c = GetParam();
    BassRig rig ({ { "gate_on", c.gateOn }, { "gate_threshold", -30.0f }, { "gate_pos", c.gatePos },
                   { "gate_decay", c.gateDecay } });

    const auto quiet = sine (24000, 110.0, 0.003f);   // about -50 dB
    const auto out = playThrough (*rig.engine, quiet, 2, 256);
    const float level = peakFrom (out[0], 12000);

    if (c.silenced)
        EXPECT_LT (level, 0.003f * 0.01f);
    else
        EXPECT_GT (level, 0.003f * 0.5f);

    EXPECT_EQ (out[0], out[1]);
    EXPECT_FLOAT_EQ (rig.engine->effectsChain().gate().getSettings().decayMs, c.decayMs);
}

INSTANTIATE_TEST_SUITE_P (Table, BassGate, ::testing::Values (
    BassGateCase { 1.0f, 0.0f, 0.0f, true, 100.0f },
    BassGateCase { 1.0f, 1.0f, 1.0f, true, 35.0f },
    BassGateCase { 0.0f, 0.0f, 1.0f, false, 35.0f }));

// A note well over the threshold passes the open bass gate.
TEST (BassGate, ANoteOverTheThresholdPasses)
{
    BassRig rig ({ { "gate_on", 1.0f }, { "gate_threshold", -40.0f } });
    const auto note = sine (12000, 110.0, 0.2f);
    const auto out = playThrough (*rig.engine, note, 2, 256);
    EXPECT_GT (peakFrom (out[0], 6000), 0.15f);
}

//==============================================================================
// A missing cabinet file silences a bass while its cabinet is on; switched off,
// the bass plays again as if nothing were missing.
TEST (BassCabinet, AMissingFileSilencesOnlyARunningCabinet)
{
    const auto note = sine (24000, 110.0, 0.2f);

    auto render = [&] (float cabOn, bool missing)
    {
        BassRig rig ({ { "cab_on", cabOn } });
        test::playThroughCabinet (*rig.engine, 256);
        rig.engine->setCabinetMissing (missing);
        return playThrough (*rig.engine, note, 1, 256)[0];
    };

    // The mute ramps down over the first chunk; the limiter's look-ahead holds the
    // signal a little later.
    EXPECT_EQ (peakFrom (render (1.0f, true), 512), 0.0f);
    EXPECT_GT (peakFrom (render (1.0f, false), 512), 0.1f);

    const auto off = render (0.0f, false), offMissing = render (0.0f, true);
    EXPECT_GT (peakFrom (off, 0), 0.1f);
    for (size_t i = 256; i < off.size(); ++i)
        ASSERT_FLOAT_EQ (offMissing[i], off[i]) << i;
}

// The cabinet monitor of a bass shows the signal as it reached the cabinet, not
// what the cabinet made of it.
TEST (BassCabinet, TheMonitorTapsTheInputOfTheCabinet)
{
    BassRig rig ({ { "cab_on", 1.0f } });
    test::playThroughCabinet (*rig.engine, 256, { 0.0f, 0.0f, 0.0f, 0.5f, 0.3f });
    auto& monitor = rig.engine->meters().cabMonitor;
    monitor.takeSnapshot();

    const auto note = sine (8192, 220.0, 0.2f);
    juce::AudioBuffer<float> buffer (1, 256);
    juce::MidiBuffer midi;
    int compared = 0;

    for (int offset = 0; offset < (int) note.size(); offset += 256)
    {
        buffer.copyFrom (0, 0, note.data() + offset, 256);
        rig.engine->processBlock (buffer, midi);

        const int end = offset + 256;
        if (! monitor.isSnapshotReady())
            continue;

        if (end >= monitor.snapshotLength())
        {
            const float* tapped = monitor.snapshotSamples();
            const float* played = note.data() + end - monitor.snapshotLength();
            for (int i = 0; i < monitor.snapshotLength(); ++i)
                ASSERT_NEAR (tapped[i], played[i], 1.0e-5f) << "sample " << i << " of the snapshot ending at " << end;
            ++compared;
        }

        monitor.takeSnapshot();
    }

    EXPECT_GT (compared, 0);
}

//==============================================================================
// The octave's follower records the stage's input and what it added while the
// octave plays; at amount 0 the unit still runs but the follower is not fed.
struct FollowerCase
{
    const char* name;
    bool bass;
    float amount;
    bool fed;
};

class OctaveFollower : public ::testing::TestWithParam<FollowerCase> {};

TEST_P (OctaveFollower, IsFedOnlyWhileTheOctavePlays)
{
    const auto& c = GetParam();
    dsp::ProductStages product = c.bass ? bassProduct() : dsp::ProductStages {};
    product.hasOctave = ! c.bass;

    EngineRig rig (product);
    rig.params.set ("limiter_on", 0.0f);
    rig.params.set ("octave_on", 1.0f);
    rig.params.set ("octave", c.amount);
    rig.params.set ("octave_tone_hz", 300.0f);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.prepare (48000.0, 512);

    playThrough (*rig.engine, sine (48000, 82.4, 0.3f), 2, 512);

    const auto& scope = rig.engine->octaveScope();
    if (! c.fed)
    {
        EXPECT_EQ (scope.writtenCount(), 0) << c.name;
        return;
    }

    ASSERT_GT (scope.writtenCount(), 1000) << c.name;
    float added = 0.0f, input = 0.0f;
    for (int i = scope.writtenCount() - 1000; i < scope.writtenCount(); ++i)
    {
        added = std::max (added, std::abs (scope.differenceAt (i)));
        input = std::max (input, std::abs (scope.inputAt (i)));
    }
    EXPECT_GT (added, 0.05f) << c.name;
    EXPECT_GT (input, 0.25f) << c.name;   // a guitar high-passes its input at 50 Hz first
}

INSTANTIATE_TEST_SUITE_P (Table, OctaveFollower, ::testing::Values (
    FollowerCase { "guitar", false, 0.8f, true },
    FollowerCase { "guitar at 0", false, 0.0f, false },
    FollowerCase { "bass", true, 0.8f, true },
    FollowerCase { "bass at 0", true, 0.0f, false }));

//==============================================================================
// While the editor's monitor is wanted the compressor's chunks fill its display
// columns (one per 5 ms); otherwise the display stays empty.
class CompressorMonitor : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P (CompressorMonitor, FillsTheDisplayOnlyWhenWanted)
{
    const auto [bass, wanted] = GetParam();
    dsp::ProductStages product = bass ? bassProduct() : dsp::ProductStages {};
    product.hasComp = ! bass;

    EngineRig rig (product);
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "limiter_on", 0 }, { "comp_on", 1 }, { "comp", 0.8f }, { "comp_threshold", -30 }, { "comp_ratio", 6 } })
        rig.params.set (id, value);
    rig.params.bindTo (*rig.engine, &rig.bypass);
    rig.prepare (48000.0, 480);
    rig.engine->setPedalMonitor (wanted);

    playThrough (*rig.engine, sine (4800, 110.0, 0.3f), 2, 480);

    const auto& history = rig.engine->compressorHistory();
    if (wanted)
    {
        EXPECT_EQ (history.columnCount(), 20);
        EXPECT_LT (history.column (19).smallestGain, -1.0f);
    }
    else
    {
        EXPECT_EQ (history.columnCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Products, CompressorMonitor, ::testing::Combine (::testing::Bool(), ::testing::Bool()));

//==============================================================================
// A running bass chorus keeps its phase record while a note sounds, not in silence.
TEST (BassChorus, RecordsItsPhaseOnlyWhileANoteSounds)
{
    auto recordsAfter = [] (float level)
    {
        BassRig rig ({ { "chorus_on", 1.0f }, { "chorus", 0.6f } });
        playThrough (*rig.engine, sine (25600, 110.0, level), 2, 256);
        return rig.engine->effectsChain().chorus().phaseRecordCount();
    };

    EXPECT_EQ (recordsAfter (0.2f), 100);
    EXPECT_EQ (recordsAfter (0.0f), 0);
}

//==============================================================================
// A host block without channels still moves a bass's delay on: an echo due
// during it has passed when the audio comes back.
TEST (BassChain, ABlockWithoutChannelsAdvancesTheDelay)
{
    auto echoAfter = [] (int silentSamplesWithoutChannels)
    {
        BassRig rig ({ { "delay_on", 1.0f }, { "delay_sync", 0.0f }, { "delay_time_ms", 100.0f },
                       { "delay_mix", 50.0f }, { "delay_repeats", 0.0f } });
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        rig.engine->processBlock (buffer, midi);   // the delay takes input from its second block on
        const auto burst = sine (256, 440.0, 0.3f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, burst.data(), 256);
        rig.engine->processBlock (buffer, midi);

        juce::AudioBuffer<float> none (0, silentSamplesWithoutChannels);
        rig.engine->processBlock (none, midi);

        // The first block back still carries the burst's end, held by the limiter's look-ahead.
        float echo = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            buffer.clear();
            rig.engine->processBlock (buffer, midi);
            if (block > 0)
                echo = std::max (echo, buffer.getMagnitude (0, 0, 256));
        }
        return echo;
    };

    EXPECT_GT (echoAfter (0), 0.05f);
    EXPECT_LT (echoAfter (9600), 1.0e-4f);
}

//==============================================================================
// A bass stage plays while its switch is on and its amount is above 0.
struct PlaysCase
{
    const char* name;
    bool on;
    float amount;
    bool plays;
};

class BassStagePlays : public ::testing::TestWithParam<PlaysCase> {};

TEST_P (BassStagePlays, NeedsTheSwitchAndAnAmount)
{
    const auto& c = GetParam();
    using Flags = dsp::AmpEngine::BassStageFlags;
    struct Stage
    {
        const char* name;
        bool StageSettings::*on;
        float StageSettings::*amount;
        bool Flags::*plays;
    };

    for (const auto& stage : { Stage { "octave", &StageSettings::octaveOn, &StageSettings::octaveAmount, &Flags::octaveActive },
                               Stage { "envelope", &StageSettings::envelopeOn, &StageSettings::envelopeAmount, &Flags::envelopeActive },
                               Stage { "chorus", &StageSettings::chorusOn, &StageSettings::chorusAmount, &Flags::chorusActive } })
    {
        // The other two stages play fully, so that a flag read from the wrong stage shows.
        StageSettings s;
        s.octaveOn = s.envelopeOn = s.chorusOn = true;
        s.octaveAmount = s.envelopeAmount = s.chorusAmount = 1.0f;
        s.*stage.on = c.on;
        s.*stage.amount = c.amount;

        const auto flags = dsp::AmpEngine::activeBassStages (s);
        EXPECT_EQ (flags.*stage.plays, c.plays) << c.name << ", " << stage.name;

        for (auto other : { &Flags::octaveActive, &Flags::envelopeActive, &Flags::chorusActive })
        {
            if (other != stage.plays)
            {
                EXPECT_TRUE (flags.*other) << c.name << ", " << stage.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BassStagePlays, ::testing::Values (
    PlaysCase { "on with an amount", true, 0.3f, true },
    PlaysCase { "on at 0", true, 0.0f, false },
    PlaysCase { "on with a negative amount", true, -0.2f, false },
    PlaysCase { "on with a NaN amount", true, std::numeric_limits<float>::quiet_NaN(), false },
    PlaysCase { "off with an amount", false, 0.8f, false }));

// The engine publishes the flags from preparation on, and follows the parameters
// chunk by chunk.
TEST (BassStagePlays, TheEngineFollowsTheParameters)
{
    BassRig rig ({ { "octave_on", 1.0f }, { "octave", 0.5f }, { "filter_on", 1.0f }, { "filter", 0.0f },
                   { "chorus_on", 0.0f }, { "chorus", 0.6f } });

    auto flags = rig.engine->bassStageFlags();
    EXPECT_TRUE (flags.octaveActive);
    EXPECT_FALSE (flags.envelopeActive);
    EXPECT_FALSE (flags.chorusActive);

    rig.params.set ("octave", 0.0f);
    rig.params.set ("filter", 0.4f);
    rig.params.set ("chorus_on", 1.0f);
    playThrough (*rig.engine, sine (256, 110.0, 0.2f), 2, 256);

    flags = rig.engine->bassStageFlags();
    EXPECT_FALSE (flags.octaveActive);
    EXPECT_TRUE (flags.envelopeActive);
    EXPECT_TRUE (flags.chorusActive);

    // A guitar never sets them.
    EngineRig guitar;
    guitar.prepare (48000.0, 256);
    playThrough (*guitar.engine, sine (256, 110.0, 0.2f), 2, 256);
    flags = guitar.engine->bassStageFlags();
    EXPECT_FALSE (flags.octaveActive || flags.envelopeActive || flags.chorusActive || flags.envelopeTracking);
}

//==============================================================================
// Switched on, the envelope filter splits the band over 10 ms and only then fades
// its filtered path in, so it leaves idle after 480 samples at 48 kHz; switched
// off, it is idle again once its filtered path has faded out (25 ms, 1200 samples),
// though its split is held for 200 ms more. It publishes its cutoff only while it
// plays, and none of this allocates.
TEST (BassEnvelopeFilter, IsIdleUntilSplitAndFilteringAndTracksOnlyWhilePlaying)
{
    BassRig rig ({ { "filter_on", 1.0f }, { "filter", 0.0f } });
    rig.prepare (48000.0, 48);
    auto& engine = *rig.engine;
    const auto& display = engine.effectsChain().envelopeDisplay();

    juce::AudioBuffer<float> buffer (2, 48);
    juce::MidiBuffer midi;
    const auto note = sine (48, 1000.0, 0.3f);

    // Blocks of 1 ms until the idle flag turns to `idle`, at most `limit` of them.
    auto blocksUntilIdleIs = [&] (bool idle, int limit)
    {
        for (int block = 1; block <= limit; ++block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, note.data(), 48);
            engine.processBlock (buffer, midi);
            if (engine.bassStageFlags().envelopeIdle == idle)
                return block;
        }
        return -1;
    };

    const tamsvik::test::ScopedAllocationCount allocations;

    EXPECT_EQ (blocksUntilIdleIs (false, 20), -1);
    EXPECT_FALSE (engine.bassStageFlags().envelopeTracking);
    EXPECT_EQ (display.publishedCount(), 0);

    rig.params.set ("filter", 0.6f);
    EXPECT_EQ (blocksUntilIdleIs (false, 40), 10);
    EXPECT_TRUE (engine.bassStageFlags().envelopeTracking);
    EXPECT_EQ (blocksUntilIdleIs (true, 200), -1);
    const int published = display.publishedCount();
    EXPECT_GT (published, 0);

    rig.params.set ("filter", 0.0f);
    EXPECT_EQ (blocksUntilIdleIs (true, 100), 25);
    EXPECT_FALSE (engine.bassStageFlags().envelopeTracking);
    EXPECT_EQ (display.publishedCount(), published);

    EXPECT_EQ (allocations.count(), 0u);
}

// At 6 kHz the octave and the chorus refuse the rate; the rest of the chain still
// plays: the envelope filter engages and the delay repeats.
TEST (BassChain, AUnitThatRefusesTheRateLeavesTheOthersPlaying)
{
    BassRig rig ({ { "filter_on", 1.0f }, { "filter", 0.6f }, { "octave_on", 1.0f }, { "octave", 0.8f },
                   { "chorus_on", 1.0f }, { "chorus", 0.6f }, { "delay_on", 1.0f }, { "delay_sync", 0.0f },
                   { "delay_time_ms", 100.0f }, { "delay_mix", 50.0f }, { "delay_repeats", 0.0f } });
    rig.prepare (6000.0, 60);
    auto& engine = *rig.engine;
    auto& chain = engine.effectsChain();
    ASSERT_FALSE (chain.isOctavePrepared());
    ASSERT_FALSE (chain.isChorusPrepared());
    ASSERT_TRUE (chain.isEnvelopePrepared());

    // A 10 ms burst, then silence: its echo arrives 100 ms (600 samples) later.
    auto input = sine (60, 220.0, 0.3f, 6000.0);
    input.resize (1260, 0.0f);
    const auto out = playThrough (engine, input, 2, 60);

    EXPECT_FALSE (engine.bassStageFlags().envelopeIdle);
    const std::vector<float> beforeEcho (out[0].begin() + 300, out[0].begin() + 590);
    EXPECT_LT (peakFrom (beforeEcho, 0), 1.0e-3f);
    EXPECT_GT (peakFrom (out[0], 600), 0.005f);
    EXPECT_EQ (chain.chorus().phaseRecordCount(), 0);
    EXPECT_EQ (engine.octaveScope().writtenCount(), 0);
}
