// The monitor's and the load panel's records on a real processor: what the
// audio engine writes reaches them, and what they clear is cleared.
#include "TestProduct.h"

#include "core/EditorSurface.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tamsvik;

/** Plays a 220 Hz tone through the processor for the given time. */
void play (juce::AudioProcessor& processor, double seconds, float level = 0.3f)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Counted in cycles and kept between calls, so the tone goes on without a jump when a test
    // plays twice.
    static double phase = 0.0;

    // A part of a block is dropped: 0.2 s is 37.5 blocks, so 37 are played. 0.05 s gives 9 blocks,
    // or 2304 samples, which still covers one analysis block of 2048.
    for (int block = 0; block < (int) (seconds * 48000.0 / 256.0); ++block)
    {
        for (int i = 0; i < 256; ++i, phase += 220.0 / 48000.0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * phase));

        // The processor works in place, so the buffer is filled anew for the next block.
        processor.processBlock (buffer, midi);
    }
}

struct PreparedProcessor
{
    // Must stay above surface, which is bound to the object it owns.
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor (test::productWithoutChannels());
    EditorSurface& surface = editorSurfaceOf (*processor);

    PreparedProcessor()
    {
        // prepareToPlay does not store the rate and block size in the base class, so they are set
        // here first, as a host's wrapper would.
        processor->setRateAndBufferSizeDetails (48000.0, 256);
        processor->prepareToPlay (48000.0, 256);
    }
};
} // namespace

TEST (InstrumentFeeds, TheMonitorReadsBothTapsAsBlocksOfOrderElevenInStep)
{
    PreparedProcessor fixture;
    auto& monitor = fixture.surface.monitorRecords();
    EXPECT_DOUBLE_EQ (monitor.monitorRate(), 48000.0);
    EXPECT_FALSE (monitor.analysisBlock (0).fresh) << "nothing played yet";
    EXPECT_FALSE (monitor.analysisBlock (5).fresh) << "no such tap";

    play (*fixture.processor, 0.2);

    for (int tap = 0; tap < MonitorRecords::tapCount; ++tap)
    {
        // Looking at a block does not use it up: tap 0 is read again below. It stays fresh until
        // copyTap or takeAnalysisBlock takes it.
        const auto block = monitor.analysisBlock (tap);
        ASSERT_TRUE (block.fresh) << tap;
        EXPECT_EQ (block.order, 11);
        // Order 11 means 2 to the power of 11, which is 2048 samples.
        EXPECT_EQ (block.count, 2048);
        ASSERT_NE (block.samples, nullptr);
    }

    // The input tap is the tone as the amp stage receives it.
    const auto dryBlock = monitor.analysisBlock (0);
    float peak = 0.0f;
    for (int i = 0; i < dryBlock.count; ++i)
        peak = std::max (peak, std::abs (dryBlock.samples[i]));
    EXPECT_GT (peak, 0.01f);

    std::vector<float> dry (MonitorRecords::tapSize), wet (MonitorRecords::tapSize);
    EXPECT_TRUE (monitor.copyTap (dry.data(), wet.data()));
    EXPECT_FALSE (monitor.analysisBlock (0).fresh) << "copying takes both snapshots";
    EXPECT_FALSE (monitor.copyTap (dry.data(), wet.data())) << "nothing new since";

    play (*fixture.processor, 0.05);
    EXPECT_TRUE (monitor.analysisBlock (1).fresh);
    // Takes this one tap, whereas copyTap above took both.
    monitor.takeAnalysisBlock (1);
    EXPECT_FALSE (monitor.analysisBlock (1).fresh);

    const auto scope = monitor.scope();
    EXPECT_GT (scope.columns, 0);
    EXPECT_GT (scope.completed, 0);
    ASSERT_NE (scope.dryMax, nullptr);
}

TEST (InstrumentFeeds, TheLoadPanelReadsNamesAndClearsTheFigures)
{
    PreparedProcessor fixture;
    auto& load = fixture.surface.loadRecords();
    play (*fixture.processor, 0.5);

    EXPECT_GT (load.meanLoad (0), 0.0f);
    EXPECT_GT (load.worstLoad (0), 0.0f);
    // An index outside the slots gives 0 instead of a read past the end; slotCount is the first
    // one too many.
    EXPECT_EQ (load.meanLoad (-1), 0.0f);
    EXPECT_EQ (load.worstLoad (LoadRecords::slotCount), 0.0f);
    EXPECT_GT (load.historyAt (load.historyIndex()), 0.0f);
    EXPECT_EQ (load.historyAt (LoadRecords::historySize), 0.0f);

    EXPECT_DOUBLE_EQ (load.loadRate(), 48000.0);
    EXPECT_EQ (load.loadBlockSize(), 256);
    EXPECT_EQ (load.productName(), fixture.processor->getName());
    EXPECT_FALSE (load.productStages().isBass());

    auto& stereoMode = *fixture.surface.getParameterState().getParameter (ids::stereoMode);
    // 0 and 1 are the two ends of the normalised range, so they pick the first and the last mode
    // and the names must differ.
    stereoMode.setValueNotifyingHost (0.0f);
    const auto first = load.stereoModeName();
    stereoMode.setValueNotifyingHost (1.0f);
    EXPECT_FALSE (first.isEmpty());
    EXPECT_NE (load.stereoModeName(), first);

    // -1 stands for an unknown or null id, so it cannot be mixed up with 0, a switch that is off.
    EXPECT_EQ (load.switchValue ("no_such_switch"), -1.0f);
    EXPECT_EQ (load.switchValue (nullptr), -1.0f);
    fixture.surface.getParameterState().getParameter (ids::reverbOn)->setValueNotifyingHost (0.0f);
    EXPECT_EQ (load.switchValue (ids::reverbOn), 0.0f);

    // No audio is played after this, so the figures have to stay at zero.
    load.resetLoad();
    EXPECT_EQ (load.worstLoad (0), 0.0f);
    EXPECT_EQ (load.overrunCount(), 0);
    for (int i = 0; i < LoadRecords::historySize; ++i)
        ASSERT_EQ (load.historyAt (i), 0.0f) << i;

    // Compares addresses: the gate must read the very meter the input writes, not a copy with an
    // equal value.
    EXPECT_EQ (&fixture.surface.gateInputLevel(), &fixture.surface.meters().inputDb);
}
