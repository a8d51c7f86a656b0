/*
 * Finds the parser for an architecture name and turns the parsed config into a model.
 * parse_model_config_json asks one process-wide registry for a ModelConfig; create_dsp then has
 * that object build the DSP from the weights and applies the metadata levels to it. The registry's
 * map is shared state behind a mutex, while the version check touches none of it. Bad input is
 * reported by exceptions throughout.
 */
#include "nam/ModelConfig.h"

#include "nam/ConfigReading.h"
#include "nam/Container.h"
#include "nam/ConvNet.h"
#include "nam/Linear.h"
#include "nam/Lstm.h"
#include "nam/WaveNet.h"

#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>

namespace nam
{

struct ConfigParserRegistry::Entries
{
    mutable std::mutex lock;
    std::map<std::string, ConfigParser> parsers;
};

// Fills the map without the lock, because no other thread can reach the registry until instance()
// has finished constructing it.
ConfigParserRegistry::ConfigParserRegistry() : entries (std::make_shared<Entries>())
{
    entries->parsers["WaveNet"] = wavenet::parse_config;
    entries->parsers["LSTM"] = lstm::parse_config;
    entries->parsers["ConvNet"] = convnet::parse_config;
    entries->parsers["Linear"] = linear::parse_config;
    entries->parsers["SlimmableContainer"] = container::parse_config;
}

ConfigParserRegistry& ConfigParserRegistry::instance()
{
    // Built on the first call; C++ makes concurrent first callers wait until the constructor is
    // done.
    static ConfigParserRegistry registry;
    return registry;
}

void ConfigParserRegistry::registerParser (const std::string& architecture, ConfigParser parser)
{
    const std::lock_guard<std::mutex> guard (entries->lock);
    // Replaces a parser already held under that name, built-in ones included.
    entries->parsers[architecture] = std::move (parser);
}

bool ConfigParserRegistry::has (const std::string& architecture) const
{
    const std::lock_guard<std::mutex> guard (entries->lock);
    return entries->parsers.count (architecture) != 0;
}

std::unique_ptr<ModelConfig> ConfigParserRegistry::parse (const std::string& architecture,
                                                          const nlohmann::json& config, double sampleRate) const
{
    // Copied out so that it runs after the lock is released. The mutex is not recursive, so a
    // parser that came back to the registry, for example for a nested model, would otherwise
    // deadlock.
    ConfigParser parser;

    {
        const std::lock_guard<std::mutex> guard (entries->lock);
        const auto found = entries->parsers.find (architecture);

        if (found == entries->parsers.end())
            throw std::runtime_error ("No config parser registered for architecture: " + architecture);

        parser = found->second;
    }

    if (! config.is_object())
        throw std::runtime_error (architecture + ": \"config\" must be an object");

    return parser (config, sampleRate);
}

void verify_config_version (const std::string& version)
{
    const auto unsupported = [&] { return std::runtime_error ("Model config is an unsupported version " + version + "."); };

    int parts[3] = { 0, 0, 0 };
    size_t position = 0;

    for (int p = 0; p < 3; ++p)
    {
        const size_t start = position;
        long long value = 0;

        while (position < version.size() && version[position] >= '0' && version[position] <= '9')
        {
            value = value * 10 + (version[position] - '0');

            // Checked after each digit, so value never exceeds 10000009 and cannot overflow
            // however long the digit run is.
            if (value > 1000000)
                throw unsupported();

            ++position;
        }

        // No digit was read, as with "" or "0..1".
        if (position == start)
            throw unsupported();

        parts[p] = (int) value;

        if (p < 2)
        {
            if (position >= version.size() || version[position] != '.')
                throw unsupported();

            ++position;
        }
    }

    if (position != version.size())
        throw unsupported();

    const int major = parts[0], minor = parts[1], patch = parts[2];

    if (major > 0 || minor > 7 || minor < 5)
        throw unsupported();

    if (minor == 7 && patch > 0)
        std::cerr << "Model config version " << version << " is newer than 0.7.0; it may not load exactly as intended.\n";
}

std::unique_ptr<ModelConfig> parse_model_config_json (const std::string& architecture, const nlohmann::json& config,
                                                      double sampleRate)
{
    return ConfigParserRegistry::instance().parse (architecture, config, sampleRate);
}

std::unique_ptr<DSP> create_dsp (std::unique_ptr<ModelConfig> config, std::vector<float> weights,
                                 const ModelMetadata& metadata)
{
    if (config == nullptr)
        throw std::invalid_argument ("create_dsp: no configuration");

    // Comes before the weights are moved into the factory, so a bad value stops the build early.
    config::checkFinite (weights);
    auto dsp = config->create (std::move (weights), metadata.sample_rate);

    // An absent value skips its setter, so the DSP keeps whatever it had.
    if (metadata.loudness)
        dsp->SetLoudness (*metadata.loudness);

    if (metadata.input_level)
        dsp->SetInputLevel ((float) *metadata.input_level);

    if (metadata.output_level)
        dsp->SetOutputLevel ((float) *metadata.output_level);

    return dsp;
}

} // namespace nam
