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
// GCC 12 takes the undefined first value inside its AVX-512 intrinsics for a read of
// an uninitialised variable.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define NAM_CELL_TARGET __attribute__ ((target ("avx2,fma")))

// The cell waits on every activation in turn, so it takes the short rational forms.
template <bool fast>
NAM_CELL_TARGET inline __m256 tanhAvx2 (__m256 x) noexcept
{
    return fast ? simd::fastTanh (x) : simd::tanhRational (x);
}

/** The sigmoid of a gate whose sum comes halved: 0.5 tanh (x / 2) + 0.5. */
template <bool fast>
NAM_CELL_TARGET inline __m256 gateAvx2 (__m256 halfX) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    return _mm256_fmadd_ps (half, tanhAvx2<fast> (halfX), half);
}

template <bool fast>
NAM_CELL_TARGET inline simd::Quotient tanhQuotient (__m256 x, __m256 factor) noexcept
{
    return fast ? simd::fastTanhQuotient (x, factor) : simd::tanhRationalQuotient (x, factor);
}

/** factor tanh (x) + shift, as a quotient. */
template <bool fast>
NAM_CELL_TARGET inline simd::Quotient tanhQuotient (__m256 x, __m256 factor, __m256 shift) noexcept
{
    return fast ? simd::fastTanhQuotient (x, factor, shift) : simd::tanhRationalQuotient (x, factor, shift);
}

/** n / d for d >= 1 by the reciprocal estimate and one Newton step, which is
    shorter than a division: within two units in the last place. The step is
    the product of n r and 2 - d r, one cycle shorter than n r + n r (1 - d r). */
NAM_CELL_TARGET inline __m256 divide (simd::Quotient q) noexcept
{
    const __m256 r = _mm256_rcp_ps (q.denominator);
    const __m256 estimate = _mm256_mul_ps (q.numerator, r);
    return _mm256_mul_ps (estimate, _mm256_fnmadd_ps (q.denominator, r, _mm256_set1_ps (2.0f)));
}

#define NAM_WIDE_CELL_TARGET __attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma")))

template <bool fast>
NAM_WIDE_CELL_TARGET inline simd::WideQuotient tanhQuotient (__m512 x, __m512 factor) noexcept
{
    return fast ? simd::fastTanhQuotient (x, factor) : simd::tanhRationalQuotient (x, factor);
}

template <bool fast>
NAM_WIDE_CELL_TARGET inline simd::WideQuotient tanhQuotient (__m512 x, __m512 factor, __m512 shift) noexcept
{
    return fast ? simd::fastTanhQuotient (x, factor, shift) : simd::tanhRationalQuotient (x, factor, shift);
}

NAM_WIDE_CELL_TARGET inline __m512 divide (simd::WideQuotient q) noexcept
{
    const __m512 r = _mm512_rcp14_ps (q.denominator);
    const __m512 estimate = _mm512_mul_ps (q.numerator, r);
    return _mm512_mul_ps (estimate, _mm512_fnmadd_ps (q.denominator, r, _mm512_set1_ps (2.0f)));
}

/** Unit k of a state kept in every block of four lanes, broadcast to every lane. */
NAM_WIDE_CELL_TARGET inline __m512 unitInBlock (__m512 state, int k) noexcept
{
    return _mm512_permutevar_ps (state, _mm512_set1_epi32 (k));
}

NAM_WIDE_CELL_TARGET inline __m512 addUnfused (__m512 x, __m512 y) noexcept
{
    return _mm512_add_round_ps (x, y, _MM_FROUND_CUR_DIRECTION);
}

/** One block of four lanes copied into all four. */
template <int block>
NAM_WIDE_CELL_TARGET inline __m512 everyBlock (__m512 x) noexcept
{
    return _mm512_shuffle_f32x4 (x, x, block * 0x55);
}


/** Unit k of a state broadcast to every lane that counts: with up to four units
    (a copy of them in each half) within each half, which takes one cycle, with
    more (`units` 0) across the halves. */
template <int units>
NAM_CELL_TARGET inline __m256 unitOf (__m256 state, int k) noexcept
{
    if constexpr (units == 0)
        return _mm256_permutevar8x32_ps (state, _mm256_set1_epi32 (k));
    else
        return _mm256_permutevar_ps (state, _mm256_set1_epi32 (k));
}
#endif

/** Which of the four gates (i, f, g, o) are sigmoids and so are stored halved. */
constexpr bool isSigmoidGate (int gate) noexcept { return gate != 2; }

/** One LSTM layer: gates i, f, g, o = W [input; hidden] + b, then the cell and
    hidden state update.

    The weights are laid out at load for a step vectorised over the hidden
    units: each gate gets `lanes` rows (the hidden size rounded up to eight, the
    extra rows zero, which keeps the extra state lanes at zero), and the matrix
    is stored column by column, so that one input value scales a run of gate
    rows. The weights and biases of the sigmoid gates are stored halved (an
    exact scaling), since the vector forms take the sigmoid as a tanh of half
    the sum. */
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
                const float scale = isSigmoidGate (gate) ? 0.5f : 1.0f;
                biases[(size_t) row] = scale * b[source];

                for (int j = 0; j < cols; ++j)
                    weights[(size_t) j * (size_t) gateRows + (size_t) row]
                        = scale * w[(size_t) source * (size_t) cols + (size_t) j];
            }

        // Up to four units: the four gates side by side in sixteen lanes, for the AVX-512 cell.
        if (hidden <= 4)
        {
            quadColumns.resize (16 * (size_t) cols);
            quadBiases.resize (16);

            for (int gate = 0; gate < 4; ++gate)
                for (int k = 0; k < 4; ++k)
                {
                    const bool used = k < hidden;
                    quadBiases[(size_t) (4 * gate + k)] = used ? biases[(size_t) (gate * lanes + k)] : 0.0f;

                    for (int j = 0; j < cols; ++j)
                        quadColumns[(size_t) (16 * j + 4 * gate + k)]
                            = used ? weights[(size_t) j * (size_t) gateRows + (size_t) (gate * lanes + k)] : 0.0f;
                }
        }

        hiddenState.resize ((size_t) lanes);
        cellState.resize ((size_t) lanes);
        gates.resize ((size_t) gateRows);
        std::copy (h0, h0 + hidden, hiddenState.data());
        std::copy (c0, c0 + hidden, cellState.data());
    }

    const float* hidden() const noexcept { return hiddenState.data(); }

    /** The layer as the narrow vector form reads it: every gate one register. */
    struct Narrow
    {
        const float* columns;  // 32 floats a column: i, f, g, o
        const float* biases;
        const float* quadColumns;  // with up to four units: 16 floats a column
        const float* quadBiases;
        float* hidden;
        float* cell;
        int inputs, units;
    };

    bool isNarrow() const noexcept { return lanes == 8; }
    Narrow narrow() noexcept
    {
        return { weights.data(), biases.data(), quadColumns.data(), quadBiases.data(),
                 hiddenState.data(), cellState.data(), numInputs, numHidden };
    }

    template <bool fast>
    void step (const float* input) noexcept
    {
       #if NAM_HAS_X86_DISPATCH
        if (kernels::usesAvx2())
            return stepAvx2<fast> (input);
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

        // The sigmoid gates' sums come halved.
        for (int k = 0; k < numHidden; ++k)
        {
            float& c = cellState[(size_t) k];
            const float i = 2.0f * g[k], f = 2.0f * g[lanes + k], o = 2.0f * g[3 * lanes + k];

            if constexpr (fast)
            {
                using activations::fast_sigmoid, activations::fast_tanh;
                c = fast_sigmoid (f) * c + fast_sigmoid (i) * fast_tanh (g[2 * lanes + k]);
                hiddenState[(size_t) k] = fast_sigmoid (o) * fast_tanh (c);
            }
            else
            {
                const auto sigmoid = [] (float x) { return 1.0f / (1.0f + std::exp (-x)); };
                c = sigmoid (f) * c + sigmoid (i) * std::tanh (g[2 * lanes + k]);
                hiddenState[(size_t) k] = sigmoid (o) * std::tanh (c);
            }
        }
    }

   #if NAM_HAS_X86_DISPATCH
    template <bool fast>
    NAM_CELL_TARGET void stepAvx2 (const float* input) noexcept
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
    tamsvik::AlignedBuffer weights, biases, quadColumns, quadBiases, hiddenState, cellState, gates;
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
        narrowLayers = std::all_of (layers.begin(), layers.end(), [] (const Layer& l) { return l.isNarrow(); });
        quadLayers = s.hiddenSize <= 4;

        // The head's rows padded to eight lanes, for the narrow forms.
        paddedHead.resize (8 * (size_t) s.outChannels);

        for (int o = 0; o < s.outChannels; ++o)
            for (int k = 0; k < 8; ++k)
                paddedHead[8 * (size_t) o + (size_t) k] = k < s.hiddenSize ? headWeights[(size_t) (o * s.hiddenSize + k)] : 0.0f;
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
        // The wavefronts read the block's last input while the upper layers finish.
        if (n <= 0)
            return;

       #if NAM_HAS_X86_DISPATCH
        if (quadLayers && kernels::activeLevel() == kernels::Level::avx512)
        {
            switch (layers.size())
            {
                case 1: return runQuad<1, fast> (in, out, n);
                case 2: return runQuad<2, fast> (in, out, n);
                case 3: return runQuad<3, fast> (in, out, n);
                default: break;
            }
        }

        if (quadLayers && kernels::usesAvx2() && layers.size() <= 3)
        {
            switch (settings.hiddenSize * 4 + (int) layers.size())
            {
                case 1 * 4 + 1: return runPaired<1, 1, fast> (in, out, n);
                case 1 * 4 + 2: return runPaired<1, 2, fast> (in, out, n);
                case 1 * 4 + 3: return runPaired<1, 3, fast> (in, out, n);
                case 2 * 4 + 1: return runPaired<2, 1, fast> (in, out, n);
                case 2 * 4 + 2: return runPaired<2, 2, fast> (in, out, n);
                case 2 * 4 + 3: return runPaired<2, 3, fast> (in, out, n);
                case 3 * 4 + 1: return runPaired<3, 1, fast> (in, out, n);
                case 3 * 4 + 2: return runPaired<3, 2, fast> (in, out, n);
                case 3 * 4 + 3: return runPaired<3, 3, fast> (in, out, n);
                case 4 * 4 + 1: return runPaired<4, 1, fast> (in, out, n);
                case 4 * 4 + 2: return runPaired<4, 2, fast> (in, out, n);
                default: return runPaired<4, 3, fast> (in, out, n);
            }
        }

        if (narrowLayers && kernels::activeLevel() == kernels::Level::avx512)
        {
            switch (layers.size())
            {
                case 1: return runWide<1, fast> (in, out, n);
                case 2: return runWide<2, fast> (in, out, n);
                case 3: return runWide<3, fast> (in, out, n);
                default: break;
            }
        }

        if (narrowLayers && kernels::usesAvx2())
        {
            switch (layers.size())
            {
                case 1: return runNarrow<1, fast> (in, out, n);
                case 2: return runNarrow<2, fast> (in, out, n);
                case 3: return runNarrow<3, fast> (in, out, n);
                default: break;
            }
        }
       #endif

        runSteps<fast> (in, out, n);
    }

   #if NAM_HAS_X86_DISPATCH
   #endif

    void writeHead (const float* hidden, float* const* out, int t) noexcept
    {
        for (int o = 0; o < settings.outChannels; ++o)
        {
            const float* w = headWeights.data() + (size_t) o * (size_t) settings.hiddenSize;
            float sum = headBiases[(size_t) o];

            for (int k = 0; k < settings.hiddenSize; ++k)
                sum += w[k] * hidden[k];

            out[o][t] = sum;
        }
    }

   #if NAM_HAS_X86_DISPATCH
    /** The four gate sums of a narrow cell, one register each. */
    struct GateSums
    {
        __m256 i, f, g, o;

        NAM_CELL_TARGET void add (const float* column, __m256 v) noexcept
        {
            i = _mm256_fmadd_ps (_mm256_load_ps (column), v, i);
            f = _mm256_fmadd_ps (_mm256_load_ps (column + 8), v, f);
            g = _mm256_fmadd_ps (_mm256_load_ps (column + 16), v, g);
            o = _mm256_fmadd_ps (_mm256_load_ps (column + 24), v, o);
        }

        NAM_CELL_TARGET void add (const GateSums& other) noexcept
        {
            i = _mm256_add_ps (i, other.i);
            f = _mm256_add_ps (f, other.f);
            g = _mm256_add_ps (g, other.g);
            o = _mm256_add_ps (o, other.o);
        }
    };

    /** Up to eight hidden units in up to three layers (on AVX2 with more than
        four: runPaired takes fewer): every gate is one register, and the states
        stay in registers from sample to sample, so the recurrence waits on nothing
        but its own arithmetic. With this many units the operations' count matters
        as much as the depth, so the sums are FMAs and each sigmoid is a tanh.

        The layers run as a wavefront: at step w layer l takes sample w - l, from
        the state the layer below had after step w - 1. The layers of one step are
        then independent, and each phase runs for all of them side by side, so
        that their chains overlap instead of following one another. */
    template <int numLayers, bool fast>
    NAM_CELL_TARGET void runNarrow (const float* const* in, float* const* out, int n) noexcept
    {
        Layer::Narrow cells[numLayers];
        __m256 h[numLayers], c[numLayers];

        for (int l = 0; l < numLayers; ++l)
        {
            cells[l] = layers[(size_t) l].narrow();
            h[l] = _mm256_load_ps (cells[l].hidden);
            c[l] = _mm256_load_ps (cells[l].cell);
        }

        const __m256 half = _mm256_set1_ps (0.5f), one = _mm256_set1_ps (1.0f);

        for (int w = 0; w < n + numLayers - 1; ++w)
        {
            GateSums sums[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const auto& cell = cells[l];
                const float* column = cell.columns;
                GateSums& a = sums[l];
                a = { _mm256_load_ps (cell.biases), _mm256_load_ps (cell.biases + 8),
                      _mm256_load_ps (cell.biases + 16), _mm256_load_ps (cell.biases + 24) };
                const int t = std::min (w, n - 1);

                // Term j: input j, then the layer's own units, in two interleaved sums,
                // which halves the chain of adds.
                const auto value = [&] (int j) NAM_CELL_TARGET {
                    if (j >= cell.inputs)
                        return unitOf<0> (h[l], j - cell.inputs);

                    return l == 0 ? _mm256_set1_ps (in[j][t]) : unitOf<0> (h[l > 0 ? l - 1 : 0], j);
                };

                const __m256 zero = _mm256_setzero_ps();
                GateSums b { zero, zero, zero, zero };
                const int terms = cell.inputs + cell.units;
                int j = 0;

                for (; j + 2 <= terms; j += 2, column += 64)
                {
                    a.add (column, value (j));
                    b.add (column + 32, value (j + 1));
                }

                if (j < terms)
                    a.add (column, value (j));

                a.add (b);
            }

            __m256 nextC[numLayers], nextH[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                // With T the tanh of each sum: i g = (T_i + 1) / 2 T_g = T_i (T_g / 2) + T_g / 2,
                // and the factors 1/2 and o go into the numerators of T_g and tanh (c).
                const __m256 halfG = divide (tanhQuotient<fast> (sums[l].g, half));
                const __m256 inputGate = divide (tanhQuotient<fast> (sums[l].i, one));
                const __m256 forget = _mm256_fmadd_ps (half, divide (tanhQuotient<fast> (sums[l].f, one)), half);
                const __m256 output = _mm256_fmadd_ps (half, divide (tanhQuotient<fast> (sums[l].o, one)), half);
                nextC[l] = _mm256_fmadd_ps (forget, c[l], _mm256_fmadd_ps (inputGate, halfG, halfG));
                nextH[l] = divide (tanhQuotient<fast> (nextC[l], output));
            }

            for (int l = 0; l < numLayers; ++l)
            {
                if (w - l >= 0 && w - l < n)
                {
                    h[l] = nextH[l];
                    c[l] = nextC[l];
                }
            }

            if (const int t = w - (numLayers - 1); t >= 0)
                writeHead (h[numLayers - 1], out, t);
        }

        for (int l = 0; l < numLayers; ++l)
        {
            _mm256_store_ps (cells[l].hidden, h[l]);
            _mm256_store_ps (cells[l].cell, c[l]);
        }
    }

    /** Up to four hidden units: the gates in two registers, i with f and g with o,
        a gate's units in the four lanes of a half, and the states in both halves,
        so that an in-lane permute broadcasts a unit. The halves come out of their
        divisions as i, f c and g, o: a sigmoid gate's sum comes halved, so its
        value is (T + 1) / 2 with T the tanh of the sum, a shift and factor the
        quotient carries, and the forget half takes c / 2 for both. One exchange
        of halves then lines them up for the new cell state, one FMA. The wavefront
        of the layers is as in runNarrow. */
    template <int units, int numLayers, bool fast>
    NAM_CELL_TARGET void runPaired (const float* const* in, float* const* out, int n) noexcept
    {
        Layer::Narrow cells[numLayers];
        __m256 h[numLayers], c[numLayers];

        for (int l = 0; l < numLayers; ++l)
        {
            cells[l] = layers[(size_t) l].narrow();
            h[l] = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (cells[l].hidden));
            c[l] = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (cells[l].cell));
        }

        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256 candidateFactors = _mm256_setr_ps (1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);  // g = T_g, o = (T_o + 1) / 2
        const __m256 candidateShifts = _mm256_setr_ps (0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
        constexpr int upperHalf = 0xf0, lowerBoth = 0x00, upperBoth = 0x11;

        for (int w = 0; w < n + numLayers - 1; ++w)
        {
            __m256 inputForget[numLayers], candidateOutput[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const auto& cell = cells[l];
                const float* column = cell.quadColumns;
                const int t = std::min (w, n - 1);
                __m256 a = _mm256_load_ps (cell.quadBiases), b = _mm256_load_ps (cell.quadBiases + 8);

                // The inputs first: below the top layer they are known ahead of the recurrence.
                for (int j = 0; j < cell.inputs; ++j, column += 16)
                {
                    const __m256 v = l == 0 ? _mm256_set1_ps (in[j][t]) : unitOf<units> (h[l > 0 ? l - 1 : 0], j);
                    a = _mm256_fmadd_ps (_mm256_load_ps (column), v, a);
                    b = _mm256_fmadd_ps (_mm256_load_ps (column + 8), v, b);
                }

                // The layer's own units: the products side by side, then a tree of adds.
                const auto product = [&] (int k, int pair) NAM_CELL_TARGET {
                    __m256 p = _mm256_mul_ps (_mm256_load_ps (column + 16 * k + 8 * pair), unitOf<units> (h[l], k));
                    asm ("" : "+x" (p));  // not fused into the add that takes it
                    return p;
                };
                const auto tree = [&] (__m256 start, int pair) NAM_CELL_TARGET {
                    if constexpr (units == 1)
                        return _mm256_add_ps (start, product (0, pair));
                    else if constexpr (units == 2)
                        return _mm256_add_ps (_mm256_add_ps (start, product (0, pair)), product (1, pair));
                    else if constexpr (units == 3)
                        return _mm256_add_ps (_mm256_add_ps (start, product (0, pair)), _mm256_add_ps (product (1, pair), product (2, pair)));
                    else
                        return _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (start, product (0, pair)), product (3, pair)),
                                              _mm256_add_ps (product (1, pair), product (2, pair)));
                };

                inputForget[l] = tree (a, 0);
                candidateOutput[l] = tree (b, 1);
            }

            __m256 nextC[numLayers], nextH[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const __m256 halfC = _mm256_mul_ps (half, c[l]);
                const __m256 inputFactors = _mm256_blend_ps (half, halfC, upperHalf);
                const __m256 inputForgetC = divide (tanhQuotient<fast> (inputForget[l], inputFactors, inputFactors));
                const __m256 gOut = divide (tanhQuotient<fast> (candidateOutput[l], candidateFactors, candidateShifts));
                nextC[l] = _mm256_fmadd_ps (_mm256_permute2f128_ps (inputForgetC, inputForgetC, lowerBoth),
                                            _mm256_permute2f128_ps (gOut, gOut, lowerBoth),
                                            _mm256_permute2f128_ps (inputForgetC, inputForgetC, upperBoth));
                nextH[l] = divide (tanhQuotient<fast> (nextC[l], _mm256_permute2f128_ps (gOut, gOut, upperBoth)));
            }

            for (int l = 0; l < numLayers; ++l)
            {
                if (w - l >= 0 && w - l < n)
                {
                    h[l] = nextH[l];
                    c[l] = nextC[l];
                }
            }

            if (const int t = w - (numLayers - 1); t >= 0)
                writeHead (h[numLayers - 1], out, t, 4);
        }

        for (int l = 0; l < numLayers; ++l)
        {
            _mm_store_ps (cells[l].hidden, _mm256_castps256_ps128 (h[l]));
            _mm_store_ps (cells[l].cell, _mm256_castps256_ps128 (c[l]));
        }
    }

    /** Up to four hidden units with AVX-512: the four gates of a cell share one
        register, i, f, g, o in blocks of four lanes, so a step takes two tanh
        evaluations, not five. The states are kept in all four blocks, so an
        in-lane permute broadcasts a unit. Otherwise as runPaired. */
    template <int numLayers, bool fast>
    NAM_WIDE_CELL_TARGET void runQuad (const float* const* in, float* const* out, int n) noexcept
    {
        Layer::Narrow cells[numLayers];
        __m512 h[numLayers], c[numLayers];

        for (int l = 0; l < numLayers; ++l)
        {
            cells[l] = layers[(size_t) l].narrow();
            h[l] = _mm512_broadcast_f32x4 (_mm_load_ps (cells[l].hidden));
            c[l] = _mm512_broadcast_f32x4 (_mm_load_ps (cells[l].cell));
        }

        // The blocks come out of one division as i, f c, g and o: a sigmoid gate's
        // sum comes halved, so its value is (T + 1) / 2 with T the tanh of the sum,
        // and the forget block takes c / 2 for both its factor and its shift.
        const __m512 half = _mm512_set1_ps (0.5f);
        const __m512 factors = _mm512_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
        const __m512 shifts = _mm512_setr_ps (0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
        constexpr __mmask16 forgetBlock = 0x00f0;

        for (int w = 0; w < n + numLayers - 1; ++w)
        {
            __m512 sums[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const auto& cell = cells[l];
                const float* column = cell.quadColumns;
                const int t = std::min (w, n - 1);
                __m512 a = _mm512_load_ps (cell.quadBiases);

                if (l == 0)
                {
                    // The inputs are known ahead of the recurrence: they go first.
                    for (int j = 0; j < cell.inputs; ++j, column += 16)
                        a = _mm512_fmadd_ps (_mm512_load_ps (column), _mm512_set1_ps (in[j][t]), a);
                }
                else
                {
                    __m512 b = _mm512_setzero_ps();
                    int j = 0;

                    for (; j + 2 <= cell.inputs; j += 2, column += 32)
                    {
                        a = _mm512_fmadd_ps (_mm512_load_ps (column), unitInBlock (h[l - 1], j), a);
                        b = _mm512_fmadd_ps (_mm512_load_ps (column + 16), unitInBlock (h[l - 1], j + 1), b);
                    }

                    if (j < cell.inputs)
                    {
                        a = _mm512_fmadd_ps (_mm512_load_ps (column), unitInBlock (h[l - 1], j), a);
                        column += 16;
                    }

                    a = _mm512_add_ps (a, b);
                }

                // The layer's own units: the products side by side, then a tree of adds. The
                // rounding-mode forms keep the compiler from fusing them back into a chain of FMAs.
                const auto product = [&] (int k) NAM_WIDE_CELL_TARGET {
                    return _mm512_mul_round_ps (_mm512_load_ps (column + 16 * k), unitInBlock (h[l], k), _MM_FROUND_CUR_DIRECTION);
                };

                switch (cell.units)
                {
                    case 1: a = addUnfused (a, product (0)); break;
                    case 2: a = addUnfused (addUnfused (a, product (0)), product (1)); break;
                    case 3: a = addUnfused (addUnfused (a, product (0)), addUnfused (product (1), product (2))); break;
                    default:
                        a = addUnfused (addUnfused (addUnfused (a, product (0)), product (3)), addUnfused (product (1), product (2)));
                        break;
                }

                sums[l] = a;
            }

            __m512 nextC[numLayers], nextH[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const __m512 halfC = _mm512_mul_ps (half, c[l]);
                const __m512 gates = divide (tanhQuotient<fast> (sums[l], _mm512_mask_mov_ps (factors, forgetBlock, halfC),
                                                                 _mm512_mask_mov_ps (shifts, forgetBlock, halfC)));
                nextC[l] = _mm512_fmadd_ps (everyBlock<0> (gates), everyBlock<2> (gates), everyBlock<1> (gates));
                nextH[l] = divide (tanhQuotient<fast> (nextC[l], everyBlock<3> (gates)));
            }

            for (int l = 0; l < numLayers; ++l)
            {
                if (w - l >= 0 && w - l < n)
                {
                    h[l] = nextH[l];
                    c[l] = nextC[l];
                }
            }

            if (const int t = w - (numLayers - 1); t >= 0)
                writeHead (_mm256_castps128_ps256 (_mm512_castps512_ps128 (h[numLayers - 1])), out, t, 4);
        }

        for (int l = 0; l < numLayers; ++l)
        {
            _mm_store_ps (cells[l].hidden, _mm512_castps512_ps128 (h[l]));
            _mm_store_ps (cells[l].cell, _mm512_castps512_ps128 (c[l]));
        }
    }

    /** Five to eight hidden units with AVX-512: two gates a register, i with f and
        g with o, and the states in both halves of theirs. Otherwise as runQuad. */
    template <int numLayers, bool fast>
    NAM_WIDE_CELL_TARGET void runWide (const float* const* in, float* const* out, int n) noexcept
    {
        Layer::Narrow cells[numLayers];
        __m512 h[numLayers], c[numLayers];

        for (int l = 0; l < numLayers; ++l)
        {
            cells[l] = layers[(size_t) l].narrow();
            h[l] = _mm512_broadcast_f32x8 (_mm256_load_ps (cells[l].hidden));
            c[l] = _mm512_broadcast_f32x8 (_mm256_load_ps (cells[l].cell));
        }

        const __m512 half = _mm512_set1_ps (0.5f);
        const __m512 candidateFactors = _mm512_insertf32x8 (half, _mm256_set1_ps (1.0f), 0);  // g = T_g, o = (T_o + 1) / 2
        const __m512 candidateShifts = _mm512_insertf32x8 (half, _mm256_setzero_ps(), 0);
        constexpr __mmask16 upperHalf = 0xff00;
        constexpr int lowerHalves = 0x44, upperHalves = 0xee;

        for (int w = 0; w < n + numLayers - 1; ++w)
        {
            __m512 inputForget[numLayers], candidateOutput[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                const auto& cell = cells[l];
                const float* column = cell.columns;
                const __m512 below = h[l > 0 ? l - 1 : 0];
                const float* const* input = l == 0 ? in : nullptr;
                const int t = std::min (w, n - 1);
                const auto value = [&] (int j) NAM_WIDE_CELL_TARGET {
                    if (j >= cell.inputs)
                        return _mm512_permutexvar_ps (_mm512_set1_epi32 (j - cell.inputs), h[l]);

                    return input != nullptr ? _mm512_set1_ps (input[j][t]) : _mm512_permutexvar_ps (_mm512_set1_epi32 (j), below);
                };

                __m512 a = _mm512_load_ps (cell.biases), b = _mm512_load_ps (cell.biases + 16);
                __m512 a2 = _mm512_setzero_ps(), b2 = a2;
                const int terms = cell.inputs + cell.units;
                int j = 0;

                for (; j + 2 <= terms; j += 2, column += 64)
                {
                    const __m512 v = value (j), v2 = value (j + 1);
                    a = _mm512_fmadd_ps (_mm512_load_ps (column), v, a);
                    b = _mm512_fmadd_ps (_mm512_load_ps (column + 16), v, b);
                    a2 = _mm512_fmadd_ps (_mm512_load_ps (column + 32), v2, a2);
                    b2 = _mm512_fmadd_ps (_mm512_load_ps (column + 48), v2, b2);
                }

                if (j < terms)
                {
                    const __m512 v = value (j);
                    a = _mm512_fmadd_ps (_mm512_load_ps (column), v, a);
                    b = _mm512_fmadd_ps (_mm512_load_ps (column + 16), v, b);
                }

                inputForget[l] = _mm512_add_ps (a, a2);
                candidateOutput[l] = _mm512_add_ps (b, b2);
            }

            __m512 nextC[numLayers], nextH[numLayers];

            for (int l = 0; l < numLayers; ++l)
            {
                // As in runQuad: the halves come out of the divisions as i, f c and g, o.
                const __m512 halfC = _mm512_mul_ps (half, c[l]);
                const __m512 inputForgetC = divide (tanhQuotient<fast> (inputForget[l], _mm512_mask_mov_ps (half, upperHalf, halfC),
                                                                        _mm512_mask_mov_ps (half, upperHalf, halfC)));
                const __m512 gOut = divide (tanhQuotient<fast> (candidateOutput[l], candidateFactors, candidateShifts));
                const __m512 inputGate = _mm512_shuffle_f32x4 (inputForgetC, inputForgetC, lowerHalves);
                const __m512 forgetC = _mm512_shuffle_f32x4 (inputForgetC, inputForgetC, upperHalves);
                const __m512 candidate = _mm512_shuffle_f32x4 (gOut, gOut, lowerHalves);
                nextC[l] = _mm512_fmadd_ps (inputGate, candidate, forgetC);
                nextH[l] = divide (tanhQuotient<fast> (nextC[l], _mm512_shuffle_f32x4 (gOut, gOut, upperHalves)));
            }

            for (int l = 0; l < numLayers; ++l)
            {
                if (w - l >= 0 && w - l < n)
                {
                    h[l] = nextH[l];
                    c[l] = nextC[l];
                }
            }

            if (const int t = w - (numLayers - 1); t >= 0)
                writeHead (_mm512_castps512_ps256 (h[numLayers - 1]), out, t);
        }

        for (int l = 0; l < numLayers; ++l)
        {
            _mm256_store_ps (cells[l].hidden, _mm512_castps512_ps256 (h[l]));
            _mm256_store_ps (cells[l].cell, _mm512_castps512_ps256 (c[l]));
        }
    }

    /** The head from the register, since a store and narrow reloads of it would
        hold up every sample until the store retires. */
    NAM_CELL_TARGET void writeHead (__m256 top, float* const* out, int t, int units = 8) noexcept
    {
        for (int k = 0; k < settings.outChannels; ++k)
        {
            const __m256 products = _mm256_mul_ps (top, _mm256_load_ps (paddedHead.data() + 8 * k));
            // With four units the upper lanes are not set: only the lower ones count.
            const __m128 low = _mm256_castps256_ps128 (products);
            const __m128 four = units == 4 ? low : _mm_add_ps (low, _mm256_extractf128_ps (products, 1));
            const __m128 pair = _mm_add_ps (four, _mm_movehl_ps (four, four));
            out[k][t] = _mm_cvtss_f32 (_mm_add_ss (pair, _mm_movehdup_ps (pair))) + headBiases[(size_t) k];
        }
    }
   #endif

    template <bool fast>
    void runSteps (const float* const* in, float* const* out, int n) noexcept
    {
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

            writeHead (input, out, t);
        }
    }

    const Settings settings;
    std::vector<Layer> layers;
    std::vector<float> headWeights, headBiases, frame;
    tamsvik::AlignedBuffer paddedHead;
    bool narrowLayers = false, quadLayers = false;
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
