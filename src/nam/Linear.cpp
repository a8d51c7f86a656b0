#include "nam/Linear.h"

#include "nam/ConfigReading.h"
#include "nam/Convolution.h"
#include "nam/Kernels.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace nam::linear
{
namespace
{
/** y[n] = bias + sum over k of h[k] x[n - k], by direct convolution, for each of
    the first min(in, out) channels; further outputs are silent. */
class Linear final : public DSP
{
public:
    Linear (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.outChannels, expectedSampleRate), settings (s),
          reversed (weights.rbegin() + (s.bias ? 1 : 0), weights.rend()), bias (s.bias ? weights.back() : 0.0f)
    {
        // Column j of the product reads x[t - (R - 1) + j], so the oldest tap comes first.
        offsets.resize ((size_t) s.receptiveField);

        for (int j = 0; j < s.receptiveField; ++j)
            offsets[(size_t) j] = j - (s.receptiveField - 1);
    }

protected:
    void prepare (int maxFrames) override
    {
        const int channels = std::min (settings.inChannels, settings.outChannels);
        histories.resize ((size_t) channels);

        for (auto& h : histories)
            h.prepare (1, settings.receptiveField - 1, maxFrames);
    }

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        for (size_t c = 0; c < histories.size(); ++c)
        {
            auto& h = histories[c];
            std::memcpy (h.beginWrite (n), in[c], (size_t) n * sizeof (float));
            h.endWrite (n);

            std::fill (out[c], out[c] + n, bias);
            kernels::accumulateProduct (reversed.data(), 1, settings.receptiveField, h.current (n), offsets.data(),
                                        out[c], 0, n);
        }

        for (int c = (int) histories.size(); c < settings.outChannels; ++c)
            std::fill (out[c], out[c] + n, 0.0f);
    }

private:
    const Settings settings;
    const std::vector<float> reversed;
    const float bias;
    std::vector<std::ptrdiff_t> offsets;
    std::vector<History> histories;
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

        // Every implementation gives the same response; this player always convolves directly.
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
