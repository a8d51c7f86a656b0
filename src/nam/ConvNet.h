/*
 * Describes a dilated convolution network as Settings, which parse_config fills from JSON and
 * create combines with a flat weight list into a playable DSP.
 */
#pragma once

#include "nam/Activations.h"
#include "nam/ModelConfig.h"

namespace nam::convnet
{

struct Settings
{
    int channels = 1, groups = 1, inChannels = 1, outChannels = 1;
    std::vector<int> dilations;
    bool batchnorm = false;
    activations::ActivationSpec activation;

    // The exact number of weights that create accepts for these settings.
    size_t weightCount() const noexcept;
};

/** Reads and checks a ConvNet "config". */
std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double sampleRate);

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate);

} // namespace nam::convnet
