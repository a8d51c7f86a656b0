#include "nam/Linear.h"

#include "nam/ConfigReading.h"
#include "nam/FirConvolution.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace nam::linear
{
namespace
{
/** Measured with bench_nam_convolution: up to 256 taps direct convolution is
    the faster (at 256 the two are level, from 320 the FFT leads). */
constexpr int directLimit = 256;

/** The FFT partition for a longer response: the power of two at or above
    sqrt (10 R), 64 to 2048. From 320 to 65536 taps that is the measured best or
    its neighbour, within a third of the best time (128 for 1500 taps, 256 for
    4096, 1024 for 65536). A longer partition means a longer direct head, a
    shorter one more spectra to multiply. */
int partitionFor (int length)
{
    int partition = 64;

    while (partition < 2048 && (double) partition * partition < 10.0 * length)
        partition *= 2;

    return partition;
}

/** y[n] = bias + sum over k of h[k] x[n - k] for each of the first min(in, out)
    channels; further outputs are silent. A long response runs in FFT partitions. */
class Linear final : public DSP
{
public:
    Linear (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.outChannels, expectedSampleRate), settings (s), bias (s.bias ? weights.back() : 0.0f)
    {
        const int partition = s.receptiveField <= directLimit ? s.receptiveField : partitionFor (s.receptiveField);

        for (int c = 0; c < std::min (s.inChannels, s.outChannels); ++c)
            filters.push_back (std::make_unique<FirConvolution> (weights.data(), s.receptiveField, partition));
    }

protected:
    void prepare (int maxFrames) override
    {
        for (auto& filter : filters)
            filter->prepare (maxFrames);
    }

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        for (size_t c = 0; c < filters.size(); ++c)
        {
            filters[c]->process (in[c], out[c], n);

            if (bias != 0.0f)
                for (int t = 0; t < n; ++t)
                    out[c][t] += bias;
        }

        for (int c = (int) filters.size(); c < settings.outChannels; ++c)
            std::fill (out[c], out[c] + n, 0.0f);
    }

private:
    const Settings settings;
    const float bias;
    std::vector<std::unique_ptr<FirConvolution>> filters;
};
} // namespace

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double)
{
    Settings s;
    s.receptiveField = config::readInt (config, "receptive_field", "Linear", 1, limits::maxReceptiveField);
    s.bias = config::readBool (config, "bias", "Linear");
    s.inChannels = config::readIntOr (config, "in_channels", 1, "Linear", 1, limits::maxChannels);
    s.outChannels = config::readIntOr (config, "out_channels", 1, "Linear", 1, limits::maxChannels);

    if (config::has (config, "implementation"))
    {
        auto name = config["implementation"].get<std::string>();
        std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char ch) { return (char) std::tolower (ch); });
        static const char* const known[] = { "auto", "direct", "legacy", "old", "fft", "partitioned_fft", "partitioned-fft" };

        // Every implementation gives the same response; this player picks its own by the length.
        if (std::find (std::begin (known), std::end (known), name) == std::end (known))
            throw std::runtime_error ("Unsupported Linear implementation: " + config["implementation"].get<std::string>());
    }

    return std::make_unique<SettingsConfig<Settings>> (s, create);
}

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate)
{
    const size_t expected = (size_t) settings.receptiveField + (settings.bias ? 1 : 0);

    if (weights.size() != expected)
        throw std::runtime_error ("Params vector does not match expected size based on architecture parameters: the Linear "
                                  "model expects " + std::to_string (expected) + " weights, but "
                                  + std::to_string (weights.size()) + " were provided.");

    return std::make_unique<Linear> (settings, weights, expectedSampleRate);
}

} // namespace nam::linear
