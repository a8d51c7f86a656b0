/*
 * Checks what the engine does to the signal: switch and bypass fades, latency that holds when
 * stages are off, recovery from non-finite input, meters, input routing, the tuner feed, the demo
 * clip and the gate. Each test sets up its own EngineRig, normally with parameters and amp
 * settings in place before prepare so that the run starts settled, then plays a signal and
 * compares the output, the amp's recorded input or the published meters. Many comparisons allow
 * for latency, because the output trails the input by the amp's and the limiter's delay.
 */
#include "EngineFixture.h"

#include <cmath>
#include <limits>

using namespace tamsvik;
using tamsvik::test::EngineRig;
using tamsvik::test::playThrough;
using tamsvik::test::testSignal;

namespace
{
    /** Plays the signal with a parameter flipped at a given block. */
    std::vector<float> renderSwitch (EngineRig& rig, const std::vector<float>& signal, int block, int switchAt,
                                     const std::function<void()>& flip)
    {
        std::vector<float> out (signal.size());
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (size_t offset = 0, index = 0; offset < signal.size(); offset += (size_t) block, ++index)
        {
            // The flip comes before its block is processed, so sample switchAt * block is the
            // first one it can affect. An index of -1 matches no block and gives a run without a
            // switch.
            if ((int) index == switchAt)
                flip();

            const int n = (int) std::min ((size_t) block, signal.size() - offset);
            // The last block may be shorter than the rest; the final argument keeps the existing
            // allocation when shrinking.
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, signal.data() + offset, n);

            rig.engine->processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) offset);
        }

        return out;
    }

    struct FadeCase
    {
        double rate;
        int block;
    };

    class EngineFades : public ::testing::TestWithParam<FadeCase> {};
}

// The switched output, seen as dry + (processed - dry) * g, has g falling
// linearly from 1 to 0 over 15 ms after the switch.
TEST_P (EngineFades, SwitchingTheAmpOffCrossfadesLinearlyOver15Milliseconds)
{
    const auto [rate, block] = GetParam();
    // 720 samples at 48000 Hz and 1440 at 96000 Hz.
    const int fadeLength = (int) std::lround (0.015 * rate);
    const int switchBlock = 3;
    const int switchSample = switchBlock * block;
    const auto signal = testSignal (switchSample + fadeLength + 4 * block, rate, 5, 0.1f);

    // All three engines are set up alike apart from the amp switch, so the steady runs are exact
    // end points for the one that is switched.
    auto make = [&] (bool ampOn)
    {
        auto rig = std::make_unique<EngineRig>();
        rig->amp.gain = 2.0f;
        rig->params.set ("preamp_on", ampOn ? 1.0f : 0.0f);
        rig->prepare (rate, block);
        return rig;
    };

    auto on = make (true), off = make (false), switched = make (true);
    const auto wet = renderSwitch (*on, signal, block, -1, [] {});
    const auto dry = renderSwitch (*off, signal, block, -1, [] {});
    const auto mixed = renderSwitch (*switched, signal, block, switchBlock, [&] { switched->params.set ("preamp_on", 0.0f); });

    // The output lags the switch by the limiter's look-ahead.
    const int lag = switched->engine->getLimiterLatency();
    int checked = 0;

    for (size_t i = 0; i < signal.size(); ++i)
    {
        // Solving mixed = dry + (wet - dry) * g for g divides by this difference. Where wet and
        // dry nearly meet, rounding would swamp the result, so those samples are left out.
        const float span = wet[i] - dry[i];
        if (std::abs (span) < 2.0e-3f)
            continue;

        // Counts from the switch as it appears at the output. With blocks of 64 at 48000 Hz the
        // switch is at sample 192, so t = 360 falls at 192 + 360 + lag, where half of the fade is
        // left.
        const int t = (int) i - lag - switchSample;
        const float expected = t < 0 ? 1.0f : std::max (0.0f, 1.0f - (float) t / (float) fadeLength);
        ASSERT_NEAR ((mixed[i] - dry[i]) / span, expected, 2.0e-3f) << "sample " << i << " t " << t;
        ++checked;
    }

    // Makes sure that skipping small differences has not left the test with too little to compare.
    EXPECT_GT (checked, (int) signal.size() / 2);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, EngineFades, ::testing::Values (
    FadeCase { 48000.0, 64 }, FadeCase { 48000.0, 512 }, FadeCase { 48000.0, 1000 }, FadeCase { 96000.0, 256 }, FadeCase { 44100.0, 128 }));

//==============================================================================
// A stage that is off keeps the latency it has while on: with unity settings
// the output is the same (up to the limiter's oversampling filters, which are
// not a perfect delay).
TEST (EngineCore, SwitchedOffStagesKeepTheirLatency)
{
    const auto signal = testSignal (4000, 48000.0, 2, 0.1f);

    auto render = [&] (float ampOn, float limiterOn)
    {
        EngineRig rig;
        rig.amp.latency = 37;
        rig.params.set ("preamp_on", ampOn);
        rig.params.set ("limiter_on", limiterOn);
        rig.prepare (48000.0, 256);
        return playThrough (*rig.engine, signal, 2, 256)[0];
    };

    const auto reference = render (1.0f, 1.0f);

    for (const auto& [amp, limiter] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 0.0f } })
    {
        const auto out = render (amp, limiter);

        // With the limiter on the tolerance is 0, so turning the amp off must give the same
        // samples exactly; losing its 37 samples of delay would shift the whole signal. Only with
        // the limiter off is a small difference allowed.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], reference[i], limiter > 0.5f ? 0.0f : 5.0e-3f) << "amp " << amp << " limiter " << limiter << " at " << i;
    }
}

//==============================================================================
// Host bypass fades to the input delayed by the reported latency; after the
// fade the output is exactly that delayed input. Channels 8 and up are never
// bypassed.
TEST (EngineCore, HostBypassLandsOnTheLatencyDelayedInput)
{
    constexpr int block = 128, channels = 10;
    const auto signal = testSignal (6000, 48000.0, 9, 0.2f);

    int latency = 0;
    auto render = [&] (bool bypassAtBlock4)
    {
        EngineRig rig;
        rig.amp.gain = 0.5f;
        rig.amp.latency = 10;
        rig.prepare (48000.0, block, channels);
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions return without a
        // value and cannot be used in a lambda that returns one.
        EXPECT_EQ (rig.engine->getReportedLatency(), 10 + rig.engine->getLimiterLatency());
        latency = rig.engine->getReportedLatency();

        std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (signal.size()));
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;

        for (size_t offset = 0, index = 0; offset < signal.size(); offset += block, ++index)
        {
            // Set ahead of block 4, so the fade starts at sample 4 * 128 = 512.
            if (bypassAtBlock4 && index == 4)
                rig.setBypass (true);

            const int n = (int) std::min ((size_t) block, signal.size() - offset);
            buffer.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, signal.data() + offset, n);

            rig.engine->processBlock (buffer, midi);

            for (int c = 0; c < channels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + (long) offset);
        }

        return out;
    };

    const auto processed = render (false);
    const auto bypassed = render (true);
    const int switchAt = 4 * block, fade = 720;

    // The fade is over at 512 + 720 = 1232. From there the dry signal must come through bit for
    // bit, so no remainder of the processed path may be mixed in, however small.
    for (size_t i = (size_t) (switchAt + fade); i < signal.size(); ++i)
        for (size_t c = 0; c < 8; ++c)
            ASSERT_EQ (bypassed[c][i], signal[i - latency]) << "channel " << c << " sample " << i;

    for (int t = 0; t < fade; t += 40)
    {
        const auto i = (size_t) (switchAt + t);
        const float dry = signal[i - latency];
        // The same solving for the fade gain as in the amp test, but t counts from the switch
        // itself: the bypass fade shows in the output at once, without the limiter's lag. At t =
        // 360 the gain is 0.5.
        const float span = processed[0][i] - dry;
        if (std::abs (span) > 1.0e-2f)
        {
            EXPECT_NEAR ((bypassed[0][i] - dry) / span, 1.0f - (float) t / fade, 2.0e-3f) << t;
        }
    }

    // Channel 9 gets the same input as the others, but its output must not change at all when
    // bypass is switched.
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ (bypassed[9][i], processed[9][i]) << i;
}

TEST (EngineCore, ABypassedHostAtPrepareStartsOnTheDrySignal)
{
    EngineRig rig;
    // A gain of 0 silences the processed path, so any signal in the output must come from the dry
    // one. With bypass set before prepare there is no fade to wait for, and the comparison begins
    // at the first sample that the delay has let through.
    rig.amp.gain = 0.0f;
    rig.setBypass (true);
    rig.prepare (48000.0, 256);
    const auto signal = testSignal (512, 48000.0);
    const auto out = playThrough (*rig.engine, signal, 2, 256);
    const int latency = rig.engine->getReportedLatency();

    for (size_t i = (size_t) latency; i < signal.size(); ++i)
        ASSERT_EQ (out[0][i], signal[i - (size_t) latency]) << i;
}

//==============================================================================
namespace
{
    struct PoisonCase
    {
        float value;
        // Index into the whole signal, not into a block. With blocks of 128, position 127 is the
        // last sample of the first block and 129 the second sample of the next.
        int position;
        bool bypassed;
    };

    class EngineNonFinite : public ::testing::TestWithParam<PoisonCase> {};
}

TEST_P (EngineNonFinite, NeverReachesTheOutput)
{
    const auto& c = GetParam();
    EngineRig rig;
    rig.allStagesOn();
    rig.params.set ("reverb_mix", 50.0f);
    rig.amp.latency = 5;
    rig.setBypass (c.bypassed);
    rig.prepare (48000.0, 128);

    auto signal = testSignal (48000 / 4, 48000.0, 4, 0.3f);
    signal[(size_t) c.position] = c.value;
    const auto out = playThrough (*rig.engine, signal, 2, 128);

    float lastPeak = 0.0f;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[ch].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[ch][i])) << "channel " << ch << " sample " << i;
            // Finite output alone is not enough, as an engine that fell silent would pass. The
            // last 1000 samples must still carry signal, long after the bad value; in a recursive
            // filter a NaN would otherwise circulate for good.
            if (i + 1000 >= out[ch].size())
                lastPeak = std::max (lastPeak, std::abs (out[ch][i]));
        }

    EXPECT_GT (lastPeak, 0.05f) << "the chain still plays after the bad sample";
}

INSTANTIATE_TEST_SUITE_P (Values, EngineNonFinite, ::testing::Values (
    PoisonCase { std::numeric_limits<float>::quiet_NaN(), 0, false },
    PoisonCase { std::numeric_limits<float>::quiet_NaN(), 1000, false },
    PoisonCase { std::numeric_limits<float>::infinity(), 300, false },
    PoisonCase { -std::numeric_limits<float>::infinity(), 127, false },
    PoisonCase { std::numeric_limits<float>::quiet_NaN(), 500, true },
    PoisonCase { std::numeric_limits<float>::infinity(), 129, true }));

TEST (EngineCore, ANonFiniteParameterIsPutBackToItsLastGoodValue)
{
    EngineRig rig;
    rig.params.set ("out_trim", -6.0f);
    rig.prepare (48000.0, 64);
    const auto signal = testSignal (256, 48000.0);
    // The engine has to process once with -6 dB in place, since that is what gives it a last good
    // value to return to.
    playThrough (*rig.engine, signal, 2, 64);

    rig.params.set ("out_trim", std::numeric_limits<float>::quiet_NaN());
    const auto out = playThrough (*rig.engine, signal, 2, 64);
    // The repair is visible in the parameter itself and not just in the value used for the audio.
    EXPECT_EQ (rig.params.find ("out_trim")->load(), -6.0f);

    for (auto v : out[0])
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
TEST (EngineCore, AMissingCabinetFadesToSilenceInOneChunkAndBack)
{
    EngineRig rig;
    rig.params.set ("limiter_on", 0.0f);
    rig.prepare (48000.0, 64);
    const auto signal = testSignal (64 * 40, 48000.0, 6, 0.2f);
    const int lag = rig.engine->getLimiterLatency();
    std::vector<float> out;

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int b = 0; b < 40; ++b)
    {
        // Host blocks and prepared size are both 64, so a block is exactly one chunk. Block 10
        // fades out and 11 must be fully silent; block 25 fades back in and 26 is at level again.
        if (b == 10) rig.engine->setCabinetMissing (true);
        if (b == 25) rig.engine->setCabinetMissing (false);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal.data() + b * 64, 64);

        rig.engine->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
    }

    // Seen through the limiter's look-ahead delay, which passes the signal as it is.
    auto blockPeak = [&] (int b)
    {
        float peak = 0.0f;
        // The window is moved by the limiter's latency, which remains even though the limiter is
        // off, so that it covers the samples that entered in block b.
        for (int i = b * 64 + lag; i < (b + 1) * 64 + lag; ++i)
            peak = std::max (peak, std::abs (out[(size_t) i]));
        return peak;
    };

    EXPECT_GT (blockPeak (9), 0.05f);
    EXPECT_EQ (blockPeak (11), 0.0f);
    EXPECT_EQ (blockPeak (24), 0.0f);
    EXPECT_GT (blockPeak (26), 0.05f);
}

TEST (EngineCore, MetersReadTheFloorForSilenceAndFlagClipping)
{
    EngineRig rig;
    rig.params.set ("limiter_on", 0.0f);
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);

    const auto& m = rig.engine->meters();
    EXPECT_EQ (m.inputLevelDb.load(), -90.0f);
    EXPECT_EQ (m.ampLevelDb.load(), -90.0f);
    EXPECT_EQ (m.cabLevelDb.load(), -90.0f);
    EXPECT_EQ (m.outputLevelDb.load(), -90.0f);
    EXPECT_FALSE (m.inputClip.load());

    // The spike reaches the output only after the limiter's delay, so more than one block is
    // played. The buffer is cleared each time because it comes back holding output.
    for (int b = 0; b < 3; ++b)
    {
        buffer.clear();
        // 1.5 is above full scale. With the limiter off, nothing holds it down before the output
        // meter.
        buffer.setSample (0, 5, 1.5f);
        rig.engine->processBlock (buffer, midi);
    }

    EXPECT_TRUE (m.inputClip.load());
    EXPECT_TRUE (m.outputClip.load());
}

TEST (EngineCore, AmpOffAndSteadyPublishesTheFloorAndWritesNoAmpRings)
{
    EngineRig rig;
    rig.params.set ("preamp_on", 0.0f);
    rig.prepare (48000.0, 64);
    const auto signal = testSignal (640, 48000.0);
    playThrough (*rig.engine, signal, 2, 64);

    // The amp was off before prepare, so there is no fade that would need it and it is not called
    // once. Its level then reads the floor and both of its histories stay empty, instead of
    // showing old or raw input.
    EXPECT_EQ (rig.engine->meters().ampLevelDb.load(), -90.0f);
    EXPECT_EQ (rig.engine->meters().ampHistory.samplesWritten(), 0u);
    EXPECT_EQ (rig.engine->meters().ampRawHistory.samplesWritten(), 0u);
    EXPECT_EQ (rig.amp.calls, 0);
}

TEST (EngineCore, LoadHistoryTakesAnEntryEvery30thOfASecond)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // A 30th of a second at 48000 Hz is 1600 samples. 24 chunks make 1536, just short of that, and
    // the 25th completes it.
    for (int b = 0; b < 24; ++b)
    {
        buffer.clear();
        rig.engine->processBlock (buffer, midi);
    }

    EXPECT_EQ (rig.engine->meters().loadHistoryIndex.load(), 0);
    buffer.clear();
    rig.engine->processBlock (buffer, midi);
    EXPECT_EQ (rig.engine->meters().loadHistoryIndex.load(), 1) << "25 chunks of 64 = 1600 samples";
}

TEST (EngineCore, StereoSpaceRunsTheAmpOnOneChannelAndSpreadsIt)
{
    EngineRig rig;
    rig.params.set ("stereo_mode", 2.0f);
    rig.params.set ("limiter_on", 0.0f);
    rig.prepare (48000.0, 64);

    // The two sides get different signals, so identical outputs can only come from the single amp
    // channel being copied to both.
    const auto left = testSignal (640, 48000.0, 1);
    const auto right = testSignal (640, 48000.0, 2);
    juce::AudioBuffer<float> buffer (2, 640);
    buffer.copyFrom (0, 0, left.data(), 640);
    buffer.copyFrom (1, 0, right.data(), 640);
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);

    EXPECT_EQ (rig.amp.chunkChannels[0], 1);
    for (int i = 0; i < 640; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

TEST (EngineCore, TheTunerIsFedChannelZeroWhileItIsOn)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    const auto signal = testSignal (256, 48000.0);
    playThrough (*rig.engine, signal, 2, 64);
    EXPECT_EQ (rig.engine->tunerRing().written(), 0);

    rig.params.set ("tuner_on", 1.0f);
    playThrough (*rig.engine, signal, 2, 64);
    ASSERT_EQ (rig.engine->tunerRing().written(), 256);

    std::vector<float> fed (256);
    // The reader keeps its own position and starts from 0, so one read returns everything written
    // since the tuner was switched on. The 256 samples played before that are not in the ring.
    int32_t position = 0, skipped = 0;
    EXPECT_EQ (rig.engine->tunerRing().read (position, fed.data(), 256, skipped), 256);
    // Exact equality means that the tuner is fed ahead of anything that would alter the samples,
    // the input filter included.
    EXPECT_EQ (fed[100], signal[100]) << "channel 0 after the 0 dB input trim";
}

TEST (EngineCore, OutsideStereoTheChosenInputsAreFoldedIntoChannelZero)
{
    // Left holds 0.8 and right 0.4. Choice 2 averages them to 0.6, choice 1 takes the right and
    // choice 0 the left. In the last case mode 1 ignores the choice, so the peak is still the left
    // channel's 0.8.
    const struct { int choice; float mode; float expected; } cases[] = {
        { 2, 0.0f, 0.6f }, { 1, 0.0f, 0.4f }, { 0, 2.0f, 0.8f }, { 1, 1.0f, 0.8f },   // "Stereo" routes nothing
    };

    // The input filter's 50 Hz corner lets a constant droop a little within the chunk.
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.params.set ("stereo_mode", c.mode);
        rig.engine->setInputChoice (c.choice);
        rig.prepare (48000.0, 64);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 0.8f);
            buffer.setSample (1, i, 0.4f);
        }

        juce::MidiBuffer midi;
        rig.engine->processBlock (buffer, midi);
        EXPECT_NEAR (rig.amp.lastInputPeak, c.expected, 1.0e-2f) << "choice " << c.choice << " mode " << c.mode;
    }
}

TEST (EngineCore, TheDemoClipReplacesTheInputWhileItIsOn)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> clip (1, 10);
    for (int i = 0; i < 10; ++i)
        clip.setSample (0, i, 0.05f * (float) (i + 1));
    // The buffer is moved into the engine, so clip must not be used afterwards. Loading a clip
    // does not start it: the next block has to reach the amp as pure silence.
    rig.engine->setDemoClip (std::move (clip), 48000.0);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    rig.engine->processBlock (buffer, midi);
    EXPECT_EQ (rig.amp.lastInputPeak, 0.0f);

    rig.engine->setDemoClipOn (true);
    buffer.clear();
    // The clip's ten samples rise from 0.05 to 0.5 and repeat about six times within the 64-sample
    // block, so its peak is sure to be played.
    rig.engine->processBlock (buffer, midi);
    EXPECT_GT (rig.amp.lastInputPeak, 0.3f) << "the looped clip plays into both channels";
}

TEST (EngineCore, TheDemoClipKeepsItsOwnRateWhenTheHostPreparesAgain)
{
    EngineRig rig;
    rig.prepare (48000.0, 64);
    juce::AudioBuffer<float> clip (1, 64);
    clip.clear();
    for (int i = 32; i < 64; ++i)
        clip.setSample (0, i, 0.5f);
    rig.engine->setDemoClip (std::move (clip), 24000.0);
    rig.engine->setDemoClipOn (true);
    // Preparing again must keep the clip's 24000 Hz. At that rate 64 host samples advance 32 clip
    // samples, which is the silent half; read at the host's rate, the first chunk would already
    // run into the 0.5 half.
    rig.prepare (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    rig.engine->processBlock (buffer, midi);
    EXPECT_LT (rig.amp.lastInputPeak, 1.0e-6f) << "at half speed the first chunk reads only the clip's silent half";
    buffer.clear();
    rig.engine->processBlock (buffer, midi);
    EXPECT_GT (rig.amp.lastInputPeak, 0.3f);
}

// The gate listens before the amp wherever it is applied: a quiet input under
// the threshold stays gated after the amp, however loud the amp makes it.
TEST (EngineCore, TheGateListensBeforeTheAmpInEitherPosition)
{
    for (const float position : { 0.0f, 1.0f })
    {
        EngineRig rig;
        // The gain lifts the 0.003 signal to about 0.09, or -21 dB, which is above the -30 dB
        // threshold. A gate listening after the amp would open, so this setting tells the two
        // apart.
        rig.amp.gain = 30.0f;
        rig.params.set ("gate_on", 1.0f);
        rig.params.set ("gate_threshold", -30.0f);
        rig.params.set ("gate_pos", position);
        rig.params.set ("limiter_on", 0.0f);
        rig.prepare (48000.0, 256);

        const auto quiet = testSignal (48000, 48000.0, 8, 0.003f);   // about -45 dB
        const auto out = playThrough (*rig.engine, quiet, 2, 256);

        float tail = 0.0f;
        // Only the last 4800 samples, a tenth of a second, are measured, which leaves the gate 0.9
        // seconds to close. Ungated, the level would be far above the limit of 0.001.
        for (size_t i = out[0].size() - 4800; i < out[0].size(); ++i)
            tail = std::max (tail, std::abs (out[0][i]));

        EXPECT_LT (tail, 1.0e-3f) << "gate_pos " << position;
        EXPECT_LT (rig.engine->meters().gateGainDb.load(), -40.0f);
    }
}
