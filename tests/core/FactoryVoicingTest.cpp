// How the factory channels distort and how loud they play, measured through the
// whole processor on the built factory content: a 187.5 Hz sine at -18 dBFS with
// the cabinet, reverb, delay and gate off, at drive 0, 5 and 10. Each test prints
// its figures, so a retrained capture set can be compared with the last one.

#include "BuiltFactory.h"
#include "TestProduct.h"
#include "support/Levels.h"

#include "core/ChannelSet.h"
#include "core/ParameterIds.h"
#include "core/folders/ProductFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace
{
using namespace tamsvik;

constexpr int hostBlock = 512;
constexpr int period = 256; // 187.5 Hz at 48 kHz
constexpr int measuredPeriods = 150;
const double sineLevel = std::pow (10.0, -18.0 / 20.0);

struct Reading
{
    double thd = 0.0;   // harmonics' RMS over the fundamental's
    double rmsDb = 0.0; // output level, dB of full scale
};

/** Sets a parameter by its plain value and tells the host, as the editor does. */
void setPlain (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs the processor on silence until its captured block plays one capture alone
    and has done so for a while, so that the measurement hears no crossfade. */
::testing::AssertionResult settle (AmpProcessor& processor)
{
    auto& block = processor.getCapturedBlock();
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    juce::AudioBuffer<float> silence (2, hostBlock);
    juce::MidiBuffer midi;
    std::string heard;
    int steadyBlocks = 0;

    while (steadyBlocks < 100)
    {
        processor.tick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        silence.clear();
        processor.processBlock (silence, midi);

        const auto position = block.slotPosition();
        const auto key = block.slotKey (position >= 0.5f ? 1 : 0);
        const bool alone = position == 0.0f || position == 1.0f;
        steadyBlocks = alone && key == heard && ! key.empty() ? steadyBlocks + 1 : 0;
        heard = key;

        if (juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure() << "still crossfading: " << block.slotKey (0) << " / " << block.slotKey (1);
    }
    return ::testing::AssertionSuccess();
}

/** Chooses the channel, turns the cabinet, reverb, delay and gate off, sets the
    drive knob and waits for the capture it plays. */
void playChannel (AmpProcessor& processor, int channel, float drive)
{
    // A new channel brings its own settings, so the drive is set once it has arrived.
    setPlain (processor, "zurer_channel", (float) channel);
    EXPECT_TRUE (settle (processor));
    for (const auto* off : { ids::cabOn, ids::reverbOn, ids::delayOn, ids::gateOn })
        setPlain (processor, off, 0.0f);
    setPlain (processor, ids::preampGain, drive);
    EXPECT_TRUE (settle (processor));
}

/** Plays the channel at the drive knob's position and measures the sine's output. */
Reading measureSine (AmpProcessor& processor, int channel, float drive)
{
    playChannel (processor, channel, drive);

    // One second to fill the captures' and the filters' memories, then whole periods.
    const auto warmUp = 48000 / period * period + period;
    std::vector<float> sine ((size_t) (warmUp + measuredPeriods * period));
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = (float) (sineLevel * std::sin (juce::MathConstants<double>::twoPi * (double) (n % period) / period));
    const auto output = test::playRiff (processor, sine, hostBlock);
    const std::vector<float> measured (output.begin() + warmUp, output.end());

    // The output repeats every period, so each harmonic falls on one bin of the DFT.
    std::vector<double> magnitude (period / 2);
    for (int h = 1; h < period / 2; ++h)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < measured.size(); ++n)
            sum += (double) measured[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * h * (double) (n % period) / period);
        magnitude[(size_t) h] = std::abs (sum);
    }

    double harmonics = 0.0;
    for (int h = 2; h < period / 2; ++h)
        harmonics += magnitude[(size_t) h] * magnitude[(size_t) h];

    Reading reading;
    reading.thd = magnitude[1] > 0.0 ? std::sqrt (harmonics) / magnitude[1] : 0.0;
    reading.rmsDb = test::rmsDb (measured);
    return reading;
}

double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

// The drive knob takes each channel through the range its name promises: CLEAN clean
// at 0 and breaking up at 10, CRUNCH in between, HI-GAIN saturated, its harmonics
// close to the fundamental; TURBO adds drive. The levels are printed: a sine is no
// measure of loudness for a distorting channel, the demo clips below are.
TEST (FactoryVoicingSlow, TheDriveKnobSpansCleanToHighGain)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    processor->prepareToPlay (48000.0, hostBlock);

    const auto& rows = channels::sorrelwickChannels().channels;
    ASSERT_EQ (rows.size(), 6u);
    const float drives[] = { 0.0f, 5.0f, 10.0f };
    Reading table[6][3];

    for (int channel = 0; channel < 6; ++channel)
        for (int d = 0; d < 3; ++d)
        {
            SCOPED_TRACE (juce::String (rows[(size_t) channel].name) + " at drive " + juce::String (drives[d]));
            table[channel][d] = measureSine (*processor, channel, drives[d]);
        }

    std::printf ("%-14s %26s %26s %26s\n", "channel", "drive 0", "drive 5", "drive 10");
    for (int channel = 0; channel < 6; ++channel)
    {
        std::printf ("%-14s", rows[(size_t) channel].name);
        for (const auto& r : table[channel])
            std::printf ("   %6.1f %% (%5.1f dB) %6.1f dBFS", 100.0 * r.thd, decibels (r.thd), r.rmsDb);
        std::printf ("\n");
    }

    const auto& clean = table[0];
    const auto& crunch = table[2];
    const auto& hiGain = table[4];
    EXPECT_LE (clean[0].thd, 0.03);
    EXPECT_GE (clean[2].thd, 0.10);
    EXPECT_GE (crunch[1].thd, 0.15);
    EXPECT_LE (crunch[1].thd, 0.40);
    EXPECT_GE (decibels (hiGain[1].thd), -6.0);
    EXPECT_GE (decibels (hiGain[2].thd), -3.0);

    // HI-GAIN saturates a sine at every drive; the demo clips below show its knob and TURBO.
    for (int base = 0; base < 4; base += 2)
    {
        SCOPED_TRACE (rows[(size_t) base].name);
        EXPECT_GT (table[base + 1][0].thd, 1.1 * table[base][0].thd) << "TURBO adds drive";
        for (int d = 0; d < 2; ++d)
            EXPECT_GT (table[base][d + 1].thd, table[base][d].thd) << "the drive knob adds drive";
    }

}

/** A demo clip of the built factory folder. */
std::vector<float> demoClip (const juce::String& fileName)
{
    const auto file = ProductFolders ("SorrelwickAmp", test::buildFactoryRoot()).factoryFolder()
                          .getChildFile (demoLoops (false).folder).getChildFile (fileName);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> clip (1, (int) reader->lengthInSamples);
    reader->read (&clip, 0, clip.getNumSamples(), 0, true, false);
    return { clip.getReadPointer (0), clip.getReadPointer (0) + clip.getNumSamples() };
}

/** How much of the output is no linear response to the input (distortion and
    noise over the rest, as a ratio of RMS), from their averaged cross-spectrum. */
double nonlinearShare (const std::vector<float>& input, const std::vector<float>& output)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> inPower (size / 2 + 1), outPower (size / 2 + 1);
    std::vector<std::complex<double>> cross (size / 2 + 1);
    std::vector<float> a ((size_t) size * 2), b ((size_t) size * 2);

    for (size_t start = 0; start + size <= std::min (input.size(), output.size()); start += size / 2)
    {
        std::fill (a.begin(), a.end(), 0.0f);
        std::fill (b.begin(), b.end(), 0.0f);
        std::copy_n (input.begin() + (std::ptrdiff_t) start, size, a.begin());
        std::copy_n (output.begin() + (std::ptrdiff_t) start, size, b.begin());
        window.multiplyWithWindowingTable (a.data(), (size_t) size);
        window.multiplyWithWindowingTable (b.data(), (size_t) size);
        fft.performRealOnlyForwardTransform (a.data(), true);
        fft.performRealOnlyForwardTransform (b.data(), true);
        for (int k = 0; k <= size / 2; ++k)
        {
            const std::complex<double> x (a[(size_t) 2 * k], a[(size_t) 2 * k + 1]), y (b[(size_t) 2 * k], b[(size_t) 2 * k + 1]);
            inPower[(size_t) k] += std::norm (x);
            outPower[(size_t) k] += std::norm (y);
            cross[(size_t) k] += std::conj (x) * y;
        }
    }

    double coherent = 0.0, total = 0.0;
    for (size_t k = 1; k < inPower.size(); ++k)
    {
        total += outPower[k];
        coherent += inPower[k] > 0.0 ? std::norm (cross[k]) / inPower[k] : 0.0;
    }
    return coherent > 0.0 ? std::sqrt (std::max (0.0, total - coherent) / coherent) : 0.0;
}

/** The fall in dB of the output's 20 ms level between two moments of a note. */
double fallDb (const std::vector<float>& output, int from, int to)
{
    const auto level = [&output] (int at)
    {
        const auto begin = output.begin() + at;
        return test::rmsDb (std::vector<float> (begin, begin + 960));
    };
    return level (from) - level (to);
}

// Every channel plays the crunch rhythm clip at one level across its drive (the
// player levels each capture by its loudness); the drive knob and TURBO distort
// each channel's own clip more; and HI-GAIN holds a plucked note longer than CRUNCH:
// the held A of the blues lead (beat 10 at 90 bpm, two beats long) falls less
// between 0.15 s and 1.25 s after it is plucked.
TEST (FactoryVoicingSlow, DemoClipsPlayAtOneLevelAndHiGainSustainsLongest)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    processor->prepareToPlay (48000.0, hostBlock);
    const auto& rows = channels::sorrelwickChannels().channels;
    const char* const ownClips[] = { "clean-arpeggio.wav", "crunch-rhythm.wav", "metal-riff.wav" };
    const auto common = demoClip ("crunch-rhythm.wav");
    const auto blues = demoClip ("blues-lead.wav");
    ASSERT_FALSE (common.empty() || blues.empty());
    const auto pluck = (int) std::lround (10 * 60.0 / 90.0 * 48000.0);

    double quietest = 0.0, loudest = -300.0;
    double share[3][3] {}, fall[3][3] {}, turboShare[3] {};

    for (int base = 0; base < 3; ++base)
    {
        const auto own = demoClip (ownClips[base]);
        ASSERT_FALSE (own.empty()) << ownClips[base];
        const float drives[] = { 0.0f, 5.0f, 10.0f };

        for (int d = 0; d < 3; ++d)
        {
            const auto* name = rows[(size_t) base * 2].name;
            SCOPED_TRACE (juce::String (name) + " at drive " + juce::String (drives[d]));
            playChannel (*processor, base * 2, drives[d]);
            const auto latency = (size_t) processor->getLatencySamples();
            const auto play = [&] (const std::vector<float>& clip)
            {
                auto output = test::playRiff (*processor, clip, hostBlock);
                output.erase (output.begin(), output.begin() + (std::ptrdiff_t) latency);
                return output;
            };

            const auto level = test::rmsDb (play (common));
            quietest = std::min (quietest, level), loudest = std::max (loudest, level);
            const auto ownOutput = play (own);
            share[base][d] = nonlinearShare (own, ownOutput);
            fall[base][d] = fallDb (play (blues), pluck + 7200, pluck + 60000);
            std::printf ("%-8s drive %4.1f: crunch-rhythm %6.1f dBFS | %-18s %6.1f dBFS, %5.1f %% not linear | "
                         "held note falls %5.1f dB\n",
                         name, drives[d], level, ownClips[base], test::rmsDb (ownOutput), 100.0 * share[base][d], fall[base][d]);
        }

        playChannel (*processor, base * 2 + 1, 0.0f);
        auto turboOutput = test::playRiff (*processor, own, hostBlock);
        turboOutput.erase (turboOutput.begin(), turboOutput.begin() + processor->getLatencySamples());
        turboShare[base] = nonlinearShare (own, turboOutput);
        std::printf ("%-14s drive  0.0: %-18s %6.1f dBFS, %5.1f %% not linear\n", rows[(size_t) base * 2 + 1].name,
                     ownClips[base], test::rmsDb (turboOutput), 100.0 * turboShare[base]);
    }

    EXPECT_LE (loudest - quietest, 3.0) << "the channels' levels across their drive";
    for (int base = 0; base < 3; ++base)
    {
        EXPECT_GT (share[base][2], share[base][0]) << rows[(size_t) base * 2].name << ": the drive knob adds distortion";
        EXPECT_GT (turboShare[base], share[base][0]) << rows[(size_t) base * 2].name << ": TURBO adds distortion";
    }
    for (int d = 1; d < 3; ++d)
        EXPECT_LT (fall[2][d], fall[1][d]) << "HI-GAIN sustains longer than CRUNCH at the same drive";
}
} // namespace
