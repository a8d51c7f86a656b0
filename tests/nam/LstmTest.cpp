// LSTM models of several shapes against the cell formulas evaluated in double
// precision. The recorded outputs have only a one-layer LSTM of three units;
// these cover stacked layers, more than eight units (several vectors per gate),
// several channels and the fast tanh, at every block size.

#include "NamTestSupport.h"

#include "support/AllocationGuard.h"
#include "nam/Activations.h"
#include "nam/GetDsp.h"
#include "nam/Kernels.h"

#include <cmath>
#include <random>

namespace nam::test
{
namespace
{
using nlohmann::json;

// The first layer reads inChannels values per sample, each later layer the hidden values of the
// one below, and the head turns the last layer's hidden values into outChannels.
struct Shape
{
    int layers, hidden, inChannels, outChannels;
};

// Builds a model document whose flat weight list has the order that referenceOutput takes it apart
// in: for each layer the gate matrix, the gate biases and the initial h and c, then the head's
// matrix and biases. The same shape and seed give the same model.
json randomLstm (const Shape& s, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> weight (-0.8, 0.8);
    std::vector<double> weights;

    for (int l = 0; l < s.layers; ++l)
    {
        const int inputs = l == 0 ? s.inChannels : s.hidden;
        // Four gates of hidden rows by inputs + hidden columns, their biases, then the two initial
        // states. For 2 layers of 9 units and one input that is 360 + 36 + 18 = 414 in the first
        // layer and 648 + 36 + 18 = 702 in the second.
        const int count = 4 * s.hidden * (inputs + s.hidden) + 4 * s.hidden + 2 * s.hidden;

        for (int i = 0; i < count; ++i)
            weights.push_back (weight (random));
    }

    // Each output needs one weight per hidden unit and one bias: 3 outputs on 6 units take 21
    // values.
    for (int i = 0; i < s.outChannels * (s.hidden + 1); ++i)
        weights.push_back (weight (random));

    json config = { { "num_layers", s.layers }, { "input_size", s.inChannels }, { "hidden_size", s.hidden },
                    { "in_channels", s.inChannels }, { "out_channels", s.outChannels } };
    return { { "version", "0.5.4" }, { "architecture", "LSTM" }, { "config", config }, { "weights", weights },
             { "sample_rate", 48000 } };
}

// Rational approximation that replaces std::tanh in the reference when the fast tanh is on. It is
// odd, as tanh is: the numerator changes sign with x and the denominator does not.
double fastTanh (double x)
{
    const double ax = std::abs (x), x2 = x * x;
    return (x * (2.45550750702956 + 2.45550750702956 * ax + (0.893229853513558 + 0.821226666969744 * ax) * x2))
         / (2.44506634652299 + (2.44506634652299 + x2) * std::abs (x + 0.814642734961073 * x * ax));
}

/** The whole signal through the stacked cells, from the states in the file. */
std::vector<std::vector<double>> referenceOutput (const json& model, const std::vector<std::vector<float>>& input,
                                                  bool fast)
{
    const auto& config = model.at ("config");
    const int layers = config.at ("num_layers"), hidden = config.at ("hidden_size");
    const int inChannels = config.value ("in_channels", 1), outChannels = config.value ("out_channels", 1);

    // Weights as the loader keeps them: rounded to float.
    std::vector<double> w;

    for (const auto& v : model.at ("weights"))
        w.push_back ((double) v.get<float>());

    // take cuts the next n values off the flat list, so the order of the calls to it is the file
    // layout; swapping two calls would misread everything after them.
    size_t at = 0;
    const auto take = [&] (size_t n) {
        std::vector<double> part (w.begin() + (std::ptrdiff_t) at, w.begin() + (std::ptrdiff_t) (at + n));
        at += n;
        return part;
    };

    struct Layer { int inputs; std::vector<double> W, b, h, c; };
    std::vector<Layer> cells;

    for (int l = 0; l < layers; ++l)
    {
        const int inputs = l == 0 ? inChannels : hidden;
        // Braced initializers are evaluated from left to right, which guarantees that the matrix
        // is taken before the biases. Parentheses would not promise that.
        Layer cell { inputs, take ((size_t) (4 * hidden * (inputs + hidden))), take ((size_t) (4 * hidden)), {}, {} };
        cell.h = take ((size_t) hidden);
        cell.c = take ((size_t) hidden);
        cells.push_back (std::move (cell));
    }

    const auto headW = take ((size_t) (outChannels * hidden)), headB = take ((size_t) outChannels);
    // The logistic function equals (tanh (x / 2) + 1) / 2, so in fast mode the approximation has
    // to enter the gates too and not just the tanh calls.
    const auto sigmoid = [fast] (double x) { return fast ? 0.5 * (fastTanh (0.5 * x) + 1.0) : 1.0 / (1.0 + std::exp (-x)); };
    const auto tanh = [fast] (double x) { return fast ? fastTanh (x) : std::tanh (x); };

    std::vector<std::vector<double>> output ((size_t) outChannels, std::vector<double> (input[0].size()));

    // h and c stay in the cells from one sample to the next; everything else in the loop is
    // rebuilt for each sample.
    for (size_t t = 0; t < input[0].size(); ++t)
    {
        std::vector<double> v;

        for (int c = 0; c < inChannels; ++c)
            v.push_back (input[(size_t) c][t]);

        for (auto& cell : cells)
        {
            const int cols = cell.inputs + hidden;
            // Columns follow the weight matrix: the layer's inputs first, then its h from the
            // previous sample. x is a copy, so writing the new h below does not disturb it.
            std::vector<double> x = v;
            x.insert (x.end(), cell.h.begin(), cell.h.end());
            std::vector<double> gates ((size_t) (4 * hidden));

            for (int r = 0; r < 4 * hidden; ++r)
            {
                gates[(size_t) r] = cell.b[(size_t) r];

                for (int j = 0; j < cols; ++j)
                    gates[(size_t) r] += cell.W[(size_t) (r * cols + j)] * x[(size_t) j];
            }

            for (int k = 0; k < hidden; ++k)
            {
                // Rows are grouped by gate, not by unit: with 5 hidden units, gate 3 of unit 2 is
                // row 17. Gate 0 scales the new candidate, gate 1 the old cell value, gate 2 is
                // the candidate and gate 3 scales the output.
                const auto gate = [&] (int g) { return gates[(size_t) (g * hidden + k)]; };
                cell.c[(size_t) k] = sigmoid (gate (1)) * cell.c[(size_t) k] + sigmoid (gate (0)) * tanh (gate (2));
                // Uses the c just updated, so this line must stay after the one above.
                cell.h[(size_t) k] = sigmoid (gate (3)) * tanh (cell.c[(size_t) k]);
            }

            // The next layer, or the head after the last one, reads this sample's h, so stacking
            // adds no delay.
            v = cell.h;
        }

        for (int o = 0; o < outChannels; ++o)
        {
            double y = headB[(size_t) o];

            for (int k = 0; k < hidden; ++k)
                y += headW[(size_t) (o * hidden + k)] * v[(size_t) k];

            output[(size_t) o][t] = y;
        }
    }

    return output;
}

struct LstmCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Shape shape;   // unused for a file
    bool fastTanh = false;
    const char* file = nullptr;  // a model of the test data
};

void PrintTo (const LstmCase& c, std::ostream* out) { *out << c.name; }

const LstmCase lstmCases[] = {
    { "synth_lstm_2x5", {}, false, "synth_lstm_2x5.nam" },
    { "synth_lstm_2x5_fasttanh", {}, true, "synth_lstm_2x5.nam" },
    { "one_unit", { 1, 1, 1, 1 } },
    { "eight_units", { 1, 8, 1, 1 } },
    { "nine_units_two_layers", { 2, 9, 1, 1 } },
    { "twenty_units_three_layers_fasttanh", { 3, 20, 1, 1 }, true },
    { "two_in_three_out", { 2, 6, 2, 3 } },
    { "two_units_two_layers", { 2, 2, 1, 1 } },
    { "three_units_three_layers", { 3, 3, 1, 1 } },
    { "four_units_three_layers", { 3, 4, 1, 1 } },
    { "four_units_two_in_two_out_fasttanh", { 1, 4, 2, 2 }, true },
    { "seven_units_three_layers", { 3, 7, 1, 1 } },
    { "five_units_four_layers", { 4, 5, 1, 1 } },
};

class LstmAgainstFormulas : public testing::TestWithParam<LstmCase>
{
};

TEST_P (LstmAgainstFormulas, MatchAtEveryBlockSizeWithoutAllocating)
{
    const auto& c = GetParam();
    const json model = c.file != nullptr ? readJson (referenceFolder() / "models" / c.file) : randomLstm (c.shape, 38);
    const int inChannels = model["config"].value ("in_channels", 1), outChannels = model["config"].value ("out_channels", 1);

    const int length = 6000;
    std::vector<std::vector<float>> input ((size_t) inChannels, std::vector<float> (length));

    // The first sine's frequency depends on the channel, so mixing up two input channels would
    // change the result.
    for (int ch = 0; ch < inChannels; ++ch)
        for (int t = 0; t < length; ++t)
            input[(size_t) ch][(size_t) t] = (float) (0.7 * std::sin (0.013 * t * (ch + 1)) + 0.3 * std::sin (0.31 * t));

    // This switch is not tied to one model, and cases without the fast tanh compare against
    // std::tanh, so it is turned off again at the end of the test.
    if (c.fastTanh)
        activations::enable_fast_tanh();

    const auto expected = referenceOutput (model, input, c.fastTanh);

    // On every level of kernels this processor has.
    for (const auto ceiling : { kernels::Level::avx512, kernels::Level::avx2, kernels::Level::portable })
    {
        for (const int blockSize : { 1, 64, 512, 4096 })
        {
            kernels::limitLevel (ceiling);
            auto dsp = get_dsp (model);
            // Prewarming would move the cells on from the states in the file, where the reference
            // starts, so it is turned off before Reset.
            dsp->SetPrewarmOnReset (false);
            dsp->Reset (48000.0, blockSize);

            std::vector<std::vector<float>> output ((size_t) outChannels, std::vector<float> (length));
            std::vector<const float*> in ((size_t) inChannels);
            std::vector<float*> out ((size_t) outChannels);
            // Counting starts after the buffers exist and is read right after the loop, so it
            // covers the process calls and the pointer updates between them.
            const tamsvik::test::ScopedAllocationCount allocations;

            for (int start = 0; start < length; start += blockSize)
            {
                for (int ch = 0; ch < inChannels; ++ch)
                    in[(size_t) ch] = input[(size_t) ch].data() + start;

                for (int ch = 0; ch < outChannels; ++ch)
                    out[(size_t) ch] = output[(size_t) ch].data() + start;

                // The last block may be short: with 4096 the 6000 samples go as 4096 and 1904.
                dsp->process (in.data(), out.data(), std::min (blockSize, length - start));
            }

            EXPECT_EQ (allocations.count(), 0u) << "block " << blockSize;

            for (int ch = 0; ch < outChannels; ++ch)
            {
                double peak = 0.0, worst = 0.0;

                for (int t = 0; t < length; ++t)
                {
                    peak = std::max (peak, std::abs (expected[(size_t) ch][(size_t) t]));
                    worst = std::max (worst, std::abs (output[(size_t) ch][(size_t) t] - expected[(size_t) ch][(size_t) t]));
                }

                EXPECT_GT (peak, 0.05) << "the case should exercise the cells";
                // The tolerance grows with peaks above 1 and stays at 1e-5 below that, so quiet
                // outputs are not held to a tighter bound than float arithmetic can meet.
                EXPECT_LE (worst, 1e-5 * std::max (1.0, peak)) << "block " << blockSize << ", output " << ch
                                                              << ", kernels up to " << kernels::levelName (ceiling);
            }
        }
    }

    // Lifts the ceiling again, since it would otherwise stay at portable for the tests that
    // follow.
    kernels::limitLevel (kernels::Level::avx512);

    activations::disable_fast_tanh();
}

INSTANTIATE_TEST_SUITE_P (Shapes, LstmAgainstFormulas, testing::ValuesIn (lstmCases),
                          [] (const testing::TestParamInfo<LstmCase>& p) { return std::string (p.param.name); });
} // namespace
} // namespace nam::test
