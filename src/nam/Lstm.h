/*
 * Declares the settings of an LSTM model, the parser that ModelConfig.cpp registers under "LSTM",
 * and a factory whose signature fits SettingsConfig::Factory.
 */
#pragma once

#include "nam/ModelConfig.h"

namespace nam::lstm
{

struct Settings
{
    int numLayers = 1, inputSize = 1, hiddenSize = 1, inChannels = 1, outChannels = 1;

    size_t weightCount() const noexcept;
};

/** Reads and checks an LSTM "config". */
std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double sampleRate);

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate);

} // namespace nam::lstm
