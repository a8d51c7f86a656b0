#include "BuiltFactory.h"
#include "ProcessorDriving.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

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
std::array<double, 3> bandLevels (const std::vector<float>& signal)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::array<double, 3> power {};
    std::vector<float> frame (2 * size);

    for (size_t start = 0; start + size <= signal.size(); start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (size_t b = 0; b < toneBands.size(); ++b)
            for (int bin = 1; bin < size / 2; ++bin)
                if (const auto hz = bin * 48000.0 / size; hz >= toneBands[b].low && hz < toneBands[b].high)
                    power[b] += (double) frame[(size_t) bin] * frame[(size_t) bin];
    }

    for (auto& p : power)
        p = 10.0 * std::log10 (p + 1.0e-30);

    return power;
}

struct FactoryRig
{
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor (test::productOnBuiltFactory());
    channels::Channels& store = processor->getChannelEngine()->channels;

    explicit FactoryRig (int channel)
    {
        processor->prepareToPlay (48000.0, 256);
        set (ids::zurerChannel, (float) channel);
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
