#include "nam/Lstm.h"

#include "nam/Activations.h"
#include "nam/ConfigReading.h"
#include "nam/Convolution.h"
#include "nam/Kernels.h"

#include <algorithm>

#include <cmath>
#include <stdexcept>

namespace nam::lstm
{
namespace
{
/** One LSTM cell layer: gates i, f, g, o from [input; hidden]. */
struct Cell
{
    Cell (int inputs, int hidden, WeightReader& reader) : numInputs (inputs), numHidden (hidden)
    {
        const size_t rows = 4 * (size_t) hidden, cols = (size_t) (inputs + hidden);
        const float* w = reader.take (rows * cols);
        weights.assign (w, w + rows * cols);
        const float* b = reader.take (rows);
        biases.assign (b, b + rows);
        const float* h0 = reader.take ((size_t) hidden);
        const float* c0 = reader.take ((size_t) hidden);
        inputAndHidden.assign ((size_t) (inputs + hidden), 0.0f);
        std::copy (h0, h0 + hidden, inputAndHidden.begin() + inputs);
        cell.assign (c0, c0 + hidden);
        cellTanh.assign ((size_t) hidden, 0.0f);
        gates.assign (rows, 0.0f);
    }

    const float* hidden() const noexcept { return inputAndHidden.data() + numInputs; }

    template <bool fast>
    void step (const float* input) noexcept
    {
        const int cols = numInputs + numHidden;
        std::copy (input, input + numInputs, inputAndHidden.begin());

        for (int r = 0; r < 4 * numHidden; ++r)
        {
            const float* w = weights.data() + (size_t) r * (size_t) cols;
            float sum = biases[(size_t) r];

            for (int j = 0; j < cols; ++j)
                sum += w[j] * inputAndHidden[(size_t) j];

            gates[(size_t) r] = sum;
        }

        const int H = numHidden;
        float* gi = gates.data();
        float* gf = gi + H;
        float* gg = gf + H;
        float* go = gg + H;
        float* h = inputAndHidden.data() + numInputs;

        if constexpr (fast)
        {
            for (int k = 0; k < H; ++k)
            {
                cell[(size_t) k] = activations::fast_sigmoid (gf[k]) * cell[(size_t) k]
                                 + activations::fast_sigmoid (gi[k]) * activations::fast_tanh (gg[k]);
                h[k] = activations::fast_sigmoid (go[k]) * activations::fast_tanh (cell[(size_t) k]);
            }
        }
        else
        {
            kernels::sigmoidInPlace (gi, 2 * H);  // i and f
            kernels::tanhInPlace (gg, H);
            kernels::sigmoidInPlace (go, H);

            for (int k = 0; k < H; ++k)
                cell[(size_t) k] = gf[k] * cell[(size_t) k] + gi[k] * gg[k];

            std::copy (cell.begin(), cell.end(), cellTanh.begin());
            kernels::tanhInPlace (cellTanh.data(), H);

            for (int k = 0; k < H; ++k)
                h[k] = go[k] * cellTanh[(size_t) k];
        }
    }

    int numInputs, numHidden;
    std::vector<float> weights, biases, inputAndHidden, cell, cellTanh, gates;
};

class Lstm final : public DSP
{
public:
    Lstm (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.outChannels, expectedSampleRate), settings (s)
    {
        WeightReader reader (weights);

        for (int l = 0; l < s.numLayers; ++l)
            cells.emplace_back (l == 0 ? s.inputSize : s.hiddenSize, s.hiddenSize, reader);

        const float* w = reader.take ((size_t) s.outChannels * (size_t) s.hiddenSize);
        headWeights.assign (w, w + (size_t) s.outChannels * (size_t) s.hiddenSize);
        const float* b = reader.take ((size_t) s.outChannels);
        headBiases.assign (b, b + s.outChannels);
        frame.assign ((size_t) s.inChannels, 0.0f);
    }

    int GetPrewarmSamples() const override
    {
        const int samples = (int) (0.5 * GetExpectedSampleRate());
        return samples <= 0 ? 1 : samples;
    }

protected:
    // The recurrent state lives on across Reset, as the model files expect: it
    // starts from the state stored in the file and is settled by the prewarm.
    void prepare (int) override {}

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        if (activations::fast_tanh_enabled())
            run<true> (in, out, n);
        else
            run<false> (in, out, n);
    }

private:
    template <bool fast>
    void run (const float* const* in, float* const* out, int n) noexcept
    {
        const int hidden = settings.hiddenSize;

        for (int t = 0; t < n; ++t)
        {
            for (int c = 0; c < settings.inChannels; ++c)
                frame[(size_t) c] = in[c][t];

            const float* input = frame.data();

            for (auto& cell : cells)
            {
                cell.template step<fast> (input);
                input = cell.hidden();
            }

            for (int o = 0; o < settings.outChannels; ++o)
            {
                const float* w = headWeights.data() + (size_t) o * (size_t) hidden;
                float sum = headBiases[(size_t) o];

                for (int k = 0; k < hidden; ++k)
                    sum += w[k] * input[k];

                out[o][t] = sum;
            }
        }
    }

    const Settings settings;
    std::vector<Cell> cells;
    std::vector<float> headWeights, headBiases, frame;
};
} // namespace

size_t Settings::weightCount() const noexcept
{
    size_t count = 0;

    for (int l = 0; l < numLayers; ++l)
    {
        const size_t inputs = (size_t) (l == 0 ? inputSize : hiddenSize), hidden = (size_t) hiddenSize;
        count += 4 * hidden * (inputs + hidden) + 4 * hidden + 2 * hidden;
    }

    return count + (size_t) outChannels * (size_t) hiddenSize + (size_t) outChannels;
}

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double)
{
    Settings s;
    s.numLayers = config::readInt (config, "num_layers", "LSTM", 1, limits::maxLayers);
    s.inputSize = config::readInt (config, "input_size", "LSTM", 1, limits::maxChannels);
    s.hiddenSize = config::readInt (config, "hidden_size", "LSTM", 1, limits::maxChannels);
    s.inChannels = config::readIntOr (config, "in_channels", 1, "LSTM", 1, limits::maxChannels);
    s.outChannels = config::readIntOr (config, "out_channels", 1, "LSTM", 1, limits::maxChannels);

    if (s.inputSize != s.inChannels)
        throw std::runtime_error ("LSTM: input_size (" + std::to_string (s.inputSize) + ") must equal in_channels ("
                                  + std::to_string (s.inChannels) + ")");

    return std::make_unique<SettingsConfig<Settings>> (s, create);
}

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate)
{
    config::checkWeightCount ("LSTM", settings.weightCount(), weights.size());

    return std::make_unique<Lstm> (settings, weights, expectedSampleRate);
}

} // namespace nam::lstm
