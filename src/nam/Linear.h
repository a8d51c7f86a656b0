#pragma once

#include "nam/ModelConfig.h"

namespace nam::linear
{

struct Settings
{
    int receptiveField = 1, inChannels = 1, outChannels = 1;
    bool bias = false;
};

/** Reads and checks a Linear "config" (an impulse response). */
std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double sampleRate);

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate);

} // namespace nam::linear
