#pragma once

#include "nam/DSP.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nam
{

/** What a model file says about itself besides its architecture and weights. */
struct ModelMetadata
{
    std::string version;
    double sample_rate = -1.0;  // -1: not known
    std::optional<double> loudness;
    std::optional<double> input_level;
    std::optional<double> output_level;
};

/** The parsed "config" of one architecture. It knows how many weights it needs
    and builds the model from them. */
class ModelConfig
{
public:
    virtual ~ModelConfig() = default;

    /** Builds the model. Throws std::runtime_error when the weight count does not
        fit the configuration; nothing is sized before that check. */
    virtual std::unique_ptr<DSP> create (std::vector<float> weights, double expectedSampleRate) const = 0;
};

/** A configuration that keeps its parsed settings and builds through a function. */
template <typename Settings>
class SettingsConfig final : public ModelConfig
{
public:
    using Factory = std::unique_ptr<DSP> (*) (const Settings&, const std::vector<float>&, double);

    SettingsConfig (Settings s, Factory f) : settings (std::move (s)), factory (f) {}

    std::unique_ptr<DSP> create (std::vector<float> weights, double expectedSampleRate) const override
    {
        return factory (settings, weights, expectedSampleRate);
    }

private:
    const Settings settings;
    const Factory factory;
};

using ConfigParser = std::function<std::unique_ptr<ModelConfig> (const nlohmann::json& config, double sampleRate)>;

/** Architecture name -> parser of its "config" object. The built-in
    architectures are always present. */
class ConfigParserRegistry
{
public:
    static ConfigParserRegistry& instance();

    void registerParser (const std::string& architecture, ConfigParser parser);
    bool has (const std::string& architecture) const;

    /** Throws std::runtime_error "No config parser registered for architecture: X". */
    std::unique_ptr<ModelConfig> parse (const std::string& architecture, const nlohmann::json& config,
                                        double sampleRate) const;

private:
    ConfigParserRegistry();
    struct Entries;
    std::shared_ptr<Entries> entries;
};

/** Throws std::runtime_error "Model config is an unsupported version X." for a
    version that is not of the form d.d.d or lies outside 0.5.0 to 0.7.x. A
    version above 0.7.0 loads with a warning on stderr. */
void verify_config_version (const std::string& version);

std::unique_ptr<ModelConfig> parse_model_config_json (const std::string& architecture, const nlohmann::json& config,
                                                      double sampleRate);

/** Builds the model and applies the metadata. Throws for a weight count that
    does not fit, or a weight that is not finite. */
std::unique_ptr<DSP> create_dsp (std::unique_ptr<ModelConfig> config, std::vector<float> weights,
                                 const ModelMetadata& metadata);

/** Bounds on what a configuration may ask for, checked before anything is sized. */
namespace limits
{
constexpr int maxChannels = 256;
constexpr int maxDilation = 65536;
constexpr int maxKernelSize = 4096;
constexpr int maxLayers = 64;
constexpr int maxLayerArrays = 16;
constexpr int maxReceptiveField = 1 << 20;
constexpr long long maxStateFloats = 1LL << 25;  // convolution history over the whole model
constexpr int maxNestingDepth = 8;               // models inside models
} // namespace limits

} // namespace nam
