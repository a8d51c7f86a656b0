#include "BuiltFactory.h"
#include "ProcessorDriving.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using namespace tamsvik;

/** The bands that a bass, a middle and a treble control are voiced in, in Hz. */
struct Band
{
    double low, high;
};

constexpr std::array<Band, 3> toneBands { Band { 40.0, 200.0 }, Band { 600.0, 900.0 }, Band { 4000.0, 8000.0 } };

/** The mean power of the signal in each band, in dB, from 4096-point spectra. */
template <size_t count>
std::array<double, count> bandLevels (const std::vector<float>& signal, const std::array<Band, count>& bands)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::array<double, count> power {};
    std::vector<float> frame (2 * size);

    for (size_t start = 0; start + size <= signal.size(); start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (size_t b = 0; b < count; ++b)
            for (int bin = 1; bin < size / 2; ++bin)
                if (const auto hz = bin * 48000.0 / size; hz >= bands[b].low && hz < bands[b].high)
                    power[b] += (double) frame[(size_t) bin] * frame[(size_t) bin];
    }

    for (auto& p : power)
        p = 10.0 * std::log10 (p + 1.0e-30);

    return power;
}

std::array<double, 3> bandLevels (const std::vector<float>& signal)
{
    return bandLevels (signal, toneBands);
}

struct FactoryRig
{
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor (test::productOnBuiltFactory());
    channels::Channels& store = processor->getChannelEngine()->channels;

    explicit FactoryRig (int channel)
    {
        processor->prepareToPlay (48000.0, 256);
        selectChannel (channel);
    }

    /** Selects a channel and plays until its device is loaded and playing. */
    void selectChannel (int channel)
    {
        const auto before = playingCapture();
        const auto changes = channel != store.activeChannel();
        set (ids::zurerChannel, (float) channel);

        if (changes)
            awaitCapture (before);

        auto& block = processor->getCapturedBlock();
        const auto key = block.devices.at ((size_t) store.deviceOfChannel (channel)).key;

        EXPECT_TRUE (test::runUntil ([&]
        {
            processor->tick();
            test::playNoise (*processor, 256);
            return block.currentKey == key && block.getLoader().isRigLoaded() && ! block.slotKey (0).empty();
        })) << key;

        settle();
    }

    /** The capture the rig plays: the slot its crossfade stands at. */
    std::string playingCapture() const
    {
        const auto& block = processor->getCapturedBlock();
        return block.slotKey (block.slotPosition() >= 0.5f ? 1 : 0);
    }

    /** Plays on until another capture than before plays alone: the drive knob
        and a channel's boost switch move the rig between its captured
        operating points, each a capture of its own. */
    void awaitCapture (const std::string& before)
    {
        const auto& block = processor->getCapturedBlock();
        EXPECT_TRUE (test::runUntil ([&]
        {
            processor->tick();
            test::playNoise (*processor, 256);
            const auto position = block.slotPosition();
            return playingCapture() != before && (position <= 0.0f || position >= 1.0f);
        })) << "the rig stays on " << before;
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void settle()
    {
        for (int i = 0; i < 40; ++i)
        {
            processor->tick();
            test::playNoise (*processor, 1024);
        }
    }

    std::array<double, 3> bandsWithKnobAt (const juce::String& id, float value)
    {
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (value);
        settle();
        return bandLevels (test::playNoise (*processor, 48000));
    }
};

// Each captioned tone knob of every factory channel moves the band its caption names
// more than any other band, and no tone knob is a second gain control.
TEST (FactoryToneKnobs, EachKnobMovesTheBandItsCaptionNames)
{
    const std::array<const char*, 3> captions { "BASS", "MID", "TREBLE" };

    for (const int channel : { 0, 2, 4 })
    {
        SCOPED_TRACE (channel);
        FactoryRig rig (channel);
        const auto names = rig.store.toneStackNames (channel);
        ASSERT_EQ (names.size(), 3) << names.joinIntoString (", ");

        for (int k = 0; k < 3; ++k)
        {
            SCOPED_TRACE (names[k]);
            EXPECT_EQ (names[k].toUpperCase(), captions[(size_t) k]);
            const auto id = rig.store.eqParamId (channel, k);
            EXPECT_EQ (id, measureParamId (k));

            const auto down = rig.bandsWithKnobAt (id, 0.0f);
            const auto up = rig.bandsWithKnobAt (id, 1.0f);
            rig.bandsWithKnobAt (id, 0.5f);

            std::array<double, 3> swing {};
            for (size_t b = 0; b < 3; ++b)
                swing[b] = up[b] - down[b];

            ::testing::Test::RecordProperty (("channel" + juce::String (channel) + "_" + names[k]).toStdString(),
                                             juce::String (swing[0], 1).toStdString() + "/" + juce::String (swing[1], 1).toStdString()
                                                 + "/" + juce::String (swing[2], 1).toStdString());
            EXPECT_GT (swing[(size_t) k], 3.0) << "the knob's own band hardly moves";

            for (size_t b = 0; b < 3; ++b)
                if ((int) b != k)
                    EXPECT_GT (swing[(size_t) k], std::abs (swing[b]) + 1.0) << "band " << b << " moves as much";
        }
    }
}
} // namespace

namespace
{
/** The sample index of the loudest absolute value in [from, to). */
size_t loudestIn (const std::vector<float>& signal, size_t from, size_t to)
{
    size_t best = from;

    for (auto i = from; i < std::min (to, signal.size()); ++i)
        if (std::abs (signal[i]) > std::abs (signal[best]))
            best = i;

    return best;
}

// At 1/4 and 120 BPM the echoes of a click follow it half a second apart.
TEST (FactoryDelay, AQuarterAt120BeatsPerMinuteRepeatsEveryHalfSecond)
{
    FactoryRig rig (0);
    rig.set (ids::reverbOn, 0.0f);
    rig.set (ids::gateOn, 0.0f);
    rig.set (ids::delayOn, 1.0f);
    rig.set (ids::delayMix, 60.0f);
    rig.set (ids::delayBpm, 120.0f);
    auto* division = rig.processor->getParameterState().getParameter (ids::delayDiv);
    division->setValueNotifyingHost (division->convertTo0to1 (5.0f));   // "1/4"
    rig.settle();

    std::vector<float> input (3 * 48000, 0.0f);
    for (int i = 0; i < 48; ++i)
        input[(size_t) i] = 0.6f * std::sin ((float) i * 0.4f);

    rig.processor->tick();
    const auto output = test::playRiff (*rig.processor, input, 256);
    const auto direct = loudestIn (output, 0, 12000);
    const auto echo = loudestIn (output, direct + 12000, direct + 36000);
    const auto spacing = (double) (echo - direct) / 48000.0;
    ::testing::Test::RecordProperty ("echo_spacing_ms", juce::String (spacing * 1000.0, 1).toStdString());
    EXPECT_NEAR (spacing, 0.5, 0.005);
}
} // namespace

namespace
{
constexpr float lowest = -1.0e6f, highest = 1.0e6f; // the ends of a parameter's range

/** What a guitarist plays into the face while a control is measured. */
enum class Playing
{
    faintNoise,   ///< a signal 70 dB below full scale, under any amp's saturation
    quietNoise,   ///< a hum-level signal, 52 dB below full scale
    noise,        ///< noise at a playing level
    loudNoise,    ///< noise that drives the output past full scale
    sine,         ///< a softly held 220 Hz note
    noteThenRest  ///< a quarter second of noise, then silence
};

constexpr int rate = 48000;
constexpr size_t noteLength = rate / 4;

std::vector<float> played (Playing playing)
{
    std::vector<float> input (playing == Playing::noteThenRest ? (size_t) rate * 3 / 2 : (size_t) rate, 0.0f);
    juce::Random random (11);
    const auto noise = [&] (float peak) { return peak * (2.0f * random.nextFloat() - 1.0f); };

    for (size_t i = 0; i < input.size(); ++i)
        switch (playing)
        {
            case Playing::faintNoise: input[i] = noise (0.0003f); break;
            case Playing::quietNoise: input[i] = noise (0.0025f); break;
            case Playing::noise: input[i] = noise (0.1f); break;
            case Playing::loudNoise: input[i] = noise (0.5f); break;
            case Playing::sine: input[i] = 0.03f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate); break;
            case Playing::noteThenRest: input[i] = i < noteLength ? noise (0.1f) : 0.0f; break;
        }

    return input;
}

double rmsDb (const std::vector<float>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, signal.size());

    for (auto i = from; i < to; ++i)
        sum += (double) signal[i] * signal[i];

    return 10.0 * std::log10 (sum / (double) juce::jmax ((size_t) 1, to - from) + 1.0e-14);
}

/** A figure in dB read from the output of one way of playing. */
struct Reading
{
    const char* what;
    Playing playing;
    double (*read) (const std::vector<float>&);
};

double level (const std::vector<float>& out) { return rmsDb (out, (size_t) rate / 4, out.size()); }
double noteLevel (const std::vector<float>& out) { return rmsDb (out, (size_t) rate / 20, noteLength); }
double tailEnergy (const std::vector<float>& out) { return rmsDb (out, noteLength + rate / 10, noteLength + rate * 9 / 10); }

double peak (const std::vector<float>& out)
{
    float highest = 0.0f;

    for (size_t i = (size_t) rate / 4; i < out.size(); ++i)
        highest = std::max (highest, std::abs (out[i]));

    return juce::Decibels::gainToDecibels (highest, -140.0f);
}

template <int low, int high>
double band (const std::vector<float>& out)
{
    return bandLevels (out, std::array<Band, 1> { Band { (double) low, (double) high } })[0];
}

/** The power of the 2nd to 20th harmonics of the 220 Hz note against its fundamental. */
double harmonics (const std::vector<float>& out)
{
    const auto levels = bandLevels (out, std::array<Band, 2> { Band { 200.0, 240.0 }, Band { 400.0, 4500.0 } });
    return levels[1] - levels[0];
}

const Reading faintLevel { "level of a faint signal", Playing::faintNoise, level };
const Reading quietLevel { "level of a quiet signal", Playing::quietNoise, level };
const Reading playingLevel { "level", Playing::noise, level };
const Reading outputPeak { "peak", Playing::loudNoise, peak };
const Reading wetTail { "energy after the note", Playing::noteThenRest, tailEnergy };
const Reading dryNote { "level during the note", Playing::noteThenRest, noteLevel };
const Reading lowBand { "band 25-60 Hz", Playing::noise, band<25, 60> };
const Reading midBand { "band 600-900 Hz", Playing::noise, band<600, 900> };
const Reading highBand { "band 5-10 kHz", Playing::noise, band<5000, 10000> };
const Reading airBand { "band 10-16 kHz", Playing::noise, band<10000, 16000> };
const Reading harmonicShare { "harmonics against the note", Playing::sine, harmonics };

/** One control of the face: its caption, the parameter it moves, how it is moved
    from its first to its second setting, what its caption names (which must move
    by at least `least` dB in the sign given) and, where there is one, a reading
    that it must move less, by a decibel at least. */
struct FaceControl
{
    const char* caption;
    const char* parameter;
    std::function<void (FactoryRig&, int channel, bool second)> move;
    Reading named;
    double least;
    std::optional<Reading> other = std::nullopt;
    std::vector<std::pair<const char*, float>> setup {};
};

std::function<void (FactoryRig&, int, bool)> between (const char* id, float first, float second)
{
    return [id, first, second] (FactoryRig& rig, int, bool atSecond) { rig.set (id, atSecond ? second : first); };
}

// Each sound control of the face, on every factory device, moves what its caption
// names, measured through the whole processor with the effects it does not own off.
TEST (FactoryFaceControls, EachControlMovesWhatItsCaptionNames)
{

    const std::vector<FaceControl> controls {
        { "TURBO", "zurer_channel (the channel's twin)",
          [] (FactoryRig& rig, int channel, bool second) { rig.selectChannel (channel + (second ? 1 : 0)); },
          faintLevel, 1.0 },
        { "IN", ids::inTrim, between (ids::inTrim, -12.0f, 12.0f), faintLevel, 3.0 },
        { "OUT", ids::outTrim, between (ids::outTrim, -12.0f, 12.0f), playingLevel, 23.0, harmonicShare },
        { "GATE", ids::gateThreshold, between (ids::gateThreshold, -70.0f, -40.0f), quietLevel, -20.0, playingLevel,
          { { ids::gateOn, 1.0f } } },
        { "LIMITER", ids::limiterCeiling, between (ids::limiterCeiling, -3.0f, -0.1f), outputPeak, 2.5, std::nullopt,
          { { ids::limiterOn, 1.0f }, { ids::outTrim, 18.0f } } },
        { "REVERB", ids::reverbMix, between (ids::reverbMix, 0.0f, 60.0f), wetTail, 20.0, dryNote, { { ids::reverbOn, 1.0f } } },
        { "DELAY", ids::delayMix, between (ids::delayMix, 0.0f, 60.0f), wetTail, 20.0, dryNote, { { ids::delayOn, 1.0f } } },
        { "CAB (on/off in the CAB panel)", ids::cabOn, between (ids::cabOn, 0.0f, 1.0f), airBand, -10.0, midBand },
        { "HPF", ids::cabHpfOn, between (ids::cabHpfOn, 0.0f, 1.0f), lowBand, -3.0, midBand },
        { "LPF", ids::cabLpfOn, between (ids::cabLpfOn, 0.0f, 1.0f), airBand, -6.0, midBand },
        { "tuner dial (ON, muting)", ids::tunerOn, between (ids::tunerOn, 0.0f, 1.0f), playingLevel, -40.0, std::nullopt,
          { { ids::tunerMute, 1.0f } } },
        // Last, since the drive and the cabinet they set stay for the rows after them.
        { "GAIN", ids::preampGain,
          [] (FactoryRig& rig, int, bool second)
          {
              const auto before = rig.playingCapture();
              rig.set (ids::preampGain, second ? highest : lowest);
              rig.awaitCapture (before);
          },
          harmonicShare, 3.0 },
        { "CAB (slider: a 4x12, then the 1x10)", "cabinet_slot",
          [] (FactoryRig& rig, int, bool second)
          {
              rig.store.drawCabinet (rig.store.cabinetDescription (second ? 7 : 0));
              test::settleCabinetJobs (*rig.processor);
          },
          highBand, 1.0 },
    };

    // The effects and switches a row does not own stay off, so that they colour no reading.
    const std::vector<std::pair<const char*, float>> quiet {
        { ids::gateOn, 0.0f }, { ids::reverbOn, 0.0f }, { ids::delayOn, 0.0f }, { ids::limiterOn, 0.0f },
        { ids::tunerOn, 0.0f }, { ids::tunerMute, 0.0f }, { ids::inTrim, 0.0f }, { ids::outTrim, 0.0f },
        { ids::cabOn, 1.0f }, { ids::cabHpfOn, 0.0f }, { ids::cabLpfOn, 0.0f },
    };

    for (const int channel : { 0, 2, 4 })
    {
        FactoryRig rig (channel);
        const auto device = juce::String (rig.store.getChannelSet().channels[(size_t) channel].name).toUpperCase();

        for (const auto& control : controls)
        {
            SCOPED_TRACE (juce::String (device) + ": " + control.caption);

            const auto measure = [&] (bool second)
            {
                rig.selectChannel (channel); // back from the boost twin
                control.move (rig, channel, second);

                for (const auto& [id, value] : quiet)
                    if (juce::String (id) != control.parameter)
                        rig.set (id, value);

                for (const auto& [id, value] : control.setup)
                    rig.set (id, value);

                rig.settle();

                std::pair<double, double> figures;
                rig.processor->tick();
                figures.first = control.named.read (test::playRiff (*rig.processor, played (control.named.playing), 256));

                if (control.other)
                {
                    rig.settle();
                    figures.second = control.other->read (test::playRiff (*rig.processor, played (control.other->playing), 256));
                }

                return figures;
            };

            const auto first = measure (false);
            const auto second = measure (true);
            const auto named = second.first - first.first;
            const auto other = second.second - first.second;

            auto figure = juce::String (control.named.what) + " " + juce::String (first.first, 1) + " -> " + juce::String (second.first, 1)
                          + " dB (" + (named >= 0.0 ? "+" : "") + juce::String (named, 1) + ")";

            if (control.other)
                figure << "; " << control.other->what << " " << (other >= 0.0 ? "+" : "") << juce::String (other, 1) << " dB";

            ::testing::Test::RecordProperty ((juce::String (device) + " " + control.caption + " [" + control.parameter + "]").toStdString(),
                                             figure.toStdString());

            EXPECT_GT (control.least > 0.0 ? named : -named, std::abs (control.least)) << figure;

            if (control.other)
            {
                EXPECT_GT (std::abs (named), std::abs (other) + 1.0) << figure;
            }
        }
    }
}
} // namespace
