#include "nam/Lstm.h"

#include "nam/Activations.h"
#include "nam/ConfigReading.h"
#include "nam/Convolution.h"
#include "nam/Kernels.h"
#include "nam/Simd.h"

#include "dsp/fft/AlignedBuffer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nam::lstm
{
namespace
{
#if NAM_HAS_X86_DISPATCH
// The cell waits on every activation in turn, so it takes the short rational forms.
template <bool fast>
__attribute__ ((target ("avx2,fma"))) inline __m256 gateAvx2 (__m256 x) noexcept
{
    return fast ? simd::fastSigmoid (x) : simd::sigmoidRational (x);
}

template <bool fast>
__attribute__ ((target ("avx2,fma"))) inline __m256 tanhAvx2 (__m256 x) noexcept
{
    return fast ? simd::fastTanh (x) : simd::tanhRational (x);
}
#endif

/** One LSTM layer: gates i, f, g, o = W [input; hidden] + b, then the cell and
    hidden state update.

    The weights are laid out at load for a step vectorised over the hidden
    units: each gate gets `lanes` rows (the hidden size rounded up to eight, the
    extra rows zero, which keeps the extra state lanes at zero), and the matrix
    is stored column by column, so that one input value scales a run of gate
    rows. */
class Layer
{
public:
    Layer (int inputs, int hidden, WeightReader& reader)
        : numInputs (inputs), numHidden (hidden), lanes ((hidden + 7) / 8 * 8), gateRows (4 * lanes)
    {
        const int cols = inputs + hidden;
        const float* w = reader.take (4 * (size_t) hidden * (size_t) cols);
        const float* b = reader.take (4 * (size_t) hidden);
        const float* h0 = reader.take ((size_t) hidden);
        const float* c0 = reader.take ((size_t) hidden);

        weights.resize ((size_t) cols * (size_t) gateRows);
        biases.resize ((size_t) gateRows);

        for (int gate = 0; gate < 4; ++gate)
            for (int k = 0; k < hidden; ++k)
            {
                const int source = gate * hidden + k, row = gate * lanes + k;
                biases[(size_t) row] = b[source];

                for (int j = 0; j < cols; ++j)
                    weights[(size_t) j * (size_t) gateRows + (size_t) row] = w[(size_t) source * (size_t) cols + (size_t) j];
            }

        hiddenState.resize ((size_t) lanes);
        cellState.resize ((size_t) lanes);
        gates.resize ((size_t) gateRows);
        std::copy (h0, h0 + hidden, hiddenState.data());
        std::copy (c0, c0 + hidden, cellState.data());
    }

    const float* hidden() const noexcept { return hiddenState.data(); }

    template <bool fast>
    void step (const float* input) noexcept
    {
       #if NAM_HAS_X86_DISPATCH
        if (kernels::usesAvx2())
            return lanes == 8 ? stepNarrowAvx2<fast> (input) : stepAvx2<fast> (input);
       #endif

        stepPortable<fast> (input);
    }

private:
    template <bool fast>
    void stepPortable (const float* input) noexcept
    {
        float* g = gates.data();
        std::copy (biases.data(), biases.data() + gateRows, g);

        for (int j = 0; j < numInputs + numHidden; ++j)
        {
            const float v = j < numInputs ? input[j] : hiddenState[(size_t) (j - numInputs)];
            const float* column = weights.data() + (size_t) j * (size_t) gateRows;

            for (int r = 0; r < gateRows; ++r)
                g[r] += column[r] * v;
        }

        for (int k = 0; k < numHidden; ++k)
        {
            float& c = cellState[(size_t) k];

            if constexpr (fast)
            {
                using activations::fast_sigmoid, activations::fast_tanh;
                c = fast_sigmoid (g[lanes + k]) * c + fast_sigmoid (g[k]) * fast_tanh (g[2 * lanes + k]);
                hiddenState[(size_t) k] = fast_sigmoid (g[3 * lanes + k]) * fast_tanh (c);
            }
            else
            {
                const auto sigmoid = [] (float x) { return 1.0f / (1.0f + std::exp (-x)); };
                c = sigmoid (g[lanes + k]) * c + sigmoid (g[k]) * std::tanh (g[2 * lanes + k]);
                hiddenState[(size_t) k] = sigmoid (g[3 * lanes + k]) * std::tanh (c);
            }
        }
    }

   #if NAM_HAS_X86_DISPATCH
    // Up to eight hidden units: every gate is one register, and the hidden values
    // are taken from a register too, so that nothing waits on memory.
    template <bool fast>
    __attribute__ ((target ("avx2,fma"))) void stepNarrowAvx2 (const float* input) noexcept
    {
        const float* column = weights.data();
        __m256 i = _mm256_load_ps (biases.data()), f = _mm256_load_ps (biases.data() + 8);
        __m256 g = _mm256_load_ps (biases.data() + 16), o = _mm256_load_ps (biases.data() + 24);

        for (int j = 0; j < numInputs; ++j, column += 32)
        {
            const __m256 v = _mm256_set1_ps (input[j]);
            i = _mm256_fmadd_ps (_mm256_load_ps (column), v, i);
            f = _mm256_fmadd_ps (_mm256_load_ps (column + 8), v, f);
            g = _mm256_fmadd_ps (_mm256_load_ps (column + 16), v, g);
            o = _mm256_fmadd_ps (_mm256_load_ps (column + 24), v, o);
        }

        const __m256 h = _mm256_load_ps (hiddenState.data());

        for (int j = 0; j < numHidden; ++j, column += 32)
        {
            const __m256 v = _mm256_permutevar8x32_ps (h, _mm256_set1_epi32 (j));
            i = _mm256_fmadd_ps (_mm256_load_ps (column), v, i);
            f = _mm256_fmadd_ps (_mm256_load_ps (column + 8), v, f);
            g = _mm256_fmadd_ps (_mm256_load_ps (column + 16), v, g);
            o = _mm256_fmadd_ps (_mm256_load_ps (column + 24), v, o);
        }

        const __m256 c = _mm256_fmadd_ps (gateAvx2<fast> (f), _mm256_load_ps (cellState.data()),
                                          _mm256_mul_ps (gateAvx2<fast> (i), tanhAvx2<fast> (g)));
        _mm256_store_ps (cellState.data(), c);
        _mm256_store_ps (hiddenState.data(), _mm256_mul_ps (gateAvx2<fast> (o), tanhAvx2<fast> (c)));
    }

    template <bool fast>
    __attribute__ ((target ("avx2,fma"))) void stepAvx2 (const float* input) noexcept
    {
        // Four vectors of gate rows at a time, each column adding into all four.
        for (int chunk = 0; chunk < gateRows; chunk += 32)
        {
            const float* b = biases.data() + chunk;
            __m256 a0 = _mm256_load_ps (b), a1 = _mm256_load_ps (b + 8);
            __m256 a2 = _mm256_load_ps (b + 16), a3 = _mm256_load_ps (b + 24);
            const float* column = weights.data() + chunk;

            for (int j = 0; j < numInputs + numHidden; ++j, column += gateRows)
            {
                const __m256 v = _mm256_set1_ps (j < numInputs ? input[j] : hiddenState[(size_t) (j - numInputs)]);
                a0 = _mm256_fmadd_ps (_mm256_load_ps (column), v, a0);
                a1 = _mm256_fmadd_ps (_mm256_load_ps (column + 8), v, a1);
                a2 = _mm256_fmadd_ps (_mm256_load_ps (column + 16), v, a2);
                a3 = _mm256_fmadd_ps (_mm256_load_ps (column + 24), v, a3);
            }

            float* g = gates.data() + chunk;
            _mm256_store_ps (g, a0); _mm256_store_ps (g + 8, a1);
            _mm256_store_ps (g + 16, a2); _mm256_store_ps (g + 24, a3);
        }

        for (int k = 0; k < lanes; k += 8)
        {
            const float* g = gates.data() + k;
            const __m256 i = gateAvx2<fast> (_mm256_load_ps (g));
            const __m256 f = gateAvx2<fast> (_mm256_load_ps (g + lanes));
            const __m256 candidate = tanhAvx2<fast> (_mm256_load_ps (g + 2 * lanes));
            const __m256 o = gateAvx2<fast> (_mm256_load_ps (g + 3 * lanes));

            const __m256 c = _mm256_fmadd_ps (f, _mm256_load_ps (cellState.data() + k), _mm256_mul_ps (i, candidate));
            _mm256_store_ps (cellState.data() + k, c);
            _mm256_store_ps (hiddenState.data() + k, _mm256_mul_ps (o, tanhAvx2<fast> (c)));
        }
    }
   #endif

    const int numInputs, numHidden, lanes, gateRows;
    tamsvik::AlignedBuffer weights, biases, hiddenState, cellState, gates;
};

class Lstm final : public DSP
{
public:
    Lstm (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.outChannels, expectedSampleRate), settings (s)
    {
        WeightReader reader (weights);

        for (int l = 0; l < s.numLayers; ++l)
            layers.emplace_back (l == 0 ? s.inputSize : s.hiddenSize, s.hiddenSize, reader);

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

            for (auto& layer : layers)
            {
                layer.template step<fast> (input);
                input = layer.hidden();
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
    std::vector<Layer> layers;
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
