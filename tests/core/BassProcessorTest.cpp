#include "TestProduct.h"

#include <gtest/gtest.h>

using namespace tamsvik;

// The bass chain reads its settings through the processor from the processor's own parameters.
TEST (BassProcessor, ReadsTheChainSettingsFromItsParameters)
{
    const auto processor = test::makeProcessor (test::bassTestProduct());
    auto& state = processor->getParameterState();

    auto setPlain = [&] (const char* id, float value)
    {
        auto* parameter = state.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    setPlain ("gate_threshold", -42.0f);
    setPlain ("delay_time_ms", 500.0f);

    const auto settings = processor->readStageSettings (96.0);
    EXPECT_NEAR (settings.gateThresholdDb, -42.0f, 0.1f);
    EXPECT_NEAR (settings.delayTimeMs, 500.0f, 1.0f);
    EXPECT_DOUBLE_EQ (settings.hostBpm, 96.0);

    // Without a play head the host tempo is unknown.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->readHostBpm(), 0.0);
}
