/*
 * Checks activations along the path a model takes: parse_activation turns JSON into a description,
 * make_activation builds the object for a channel count, and apply changes a block in place. The
 * fast tanh switch is shared state outside these objects, so the test that turns it on also turns
 * it off. The kernels are tested directly as well, against double-precision formulas over a wide
 * range of inputs.
 */
#include "nam/Activations.h"
#include "nam/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nam::test
{
namespace
{
using activations::make_activation;
using activations::parse_activation;
using nlohmann::json;

struct FormulaCase
{
    const char* spec;  // JSON of the activation
    float input;
    float expected;
};

// Lets GoogleTest name a failing case by its JSON and input instead of by raw bytes.
std::ostream& operator<< (std::ostream& out, const FormulaCase& c) { return out << c.spec << " at " << c.input; }

class ActivationFormulas : public testing::TestWithParam<FormulaCase>
{
};

TEST_P (ActivationFormulas, GiveTheDocumentedValue)
{
    const auto& c = GetParam();
    const auto activation = make_activation (parse_activation (json::parse (c.spec)), 1);
    float value = c.input;
    activation->apply (&value, 1, 1, 1);
    // The tolerance is absolute up to an expected size of 1 and relative above it: for 4.0 it is
    // 8e-7.
    EXPECT_NEAR (value, c.expected, 2e-7f * std::max (1.0f, std::abs (c.expected)));
}

// Beyond its limits a leaky hard tanh goes on with a slope. The plain name gives 1 + 0.01 * (3 -
// 1) = 1.02 at 3; with max_val 0.9 and max_slope 0.02, the input 1.9 gives 0.9 + 0.02 * 1.0 =
// 0.92. The type is accepted with either spelling of "tanh" used here.
const FormulaCase formulaCases[] = {
    { R"("Hardtanh")", -3.0f, -1.0f },
    { R"("Hardtanh")", 0.25f, 0.25f },
    { R"("ReLU")", -0.5f, 0.0f },
    { R"("ReLU")", 0.5f, 0.5f },
    { R"("LeakyReLU")", -2.0f, -0.02f },
    { R"({"type": "LeakyReLU", "negative_slope": 0.2})", -2.0f, -0.4f },
    { R"({"type": "LeakyReLU", "negative_slope": 0.2})", 2.0f, 2.0f },
    { R"({"type": "PReLU", "negative_slope": 0.3})", -1.0f, -0.3f },
    { R"("Sigmoid")", 0.0f, 0.5f },
    { R"("Sigmoid")", 2.0f, 0.880797077977882f },
    { R"("SiLU")", -1.5f, -0.27363831f },
    { R"("Hardswish")", -4.0f, 0.0f },
    { R"("Hardswish")", 1.0f, 2.0f / 3.0f },
    { R"("Hardswish")", 4.0f, 4.0f },
    { R"("LeakyHardtanh")", 3.0f, 1.02f },
    { R"({"type": "LeakyHardTanh", "min_val": 0.0, "max_val": 0.9, "min_slope": 0.0, "max_slope": 0.02})", -1.0f, 0.0f },
    { R"({"type": "LeakyHardtanh", "min_val": 0.0, "max_val": 0.9, "min_slope": 0.1, "max_slope": 0.02})", 1.9f, 0.92f },
    { R"({"type": "LeakyHardtanh", "min_val": 0.0, "max_val": 0.9, "min_slope": 0.1, "max_slope": 0.02})", -1.0f, -0.1f },
    { R"("Softsign")", -3.0f, -0.75f },
    { R"("Tanh")", 0.5f, 0.46211715726f },
    { R"("Fasttanh")", 0.0f, 0.0f },
    { R"({"type": "Tanh"})", -20.0f, -1.0f },
};

INSTANTIATE_TEST_SUITE_P (Table, ActivationFormulas, testing::ValuesIn (formulaCases));

TEST (Activations, PreluUsesOneSlopePerChannel)
{
    const auto prelu = make_activation (parse_activation (json::parse (R"({"type": "PReLU", "negative_slopes": [0.5, 0.25]})")), 2);
    // Each row is one channel with three frames. The first takes slope 0.5, so -4 becomes -2; the
    // second takes 0.25, so -1 becomes -0.25. These values are exact in binary, which allows
    // EXPECT_EQ.
    float block[2][3] = { { -1.0f, 2.0f, -4.0f }, { -1.0f, 2.0f, -4.0f } };
    prelu->apply (&block[0][0], 2, 3, 3);
    EXPECT_EQ (block[0][0], -0.5f);
    EXPECT_EQ (block[0][2], -2.0f);
    EXPECT_EQ (block[1][0], -0.25f);
    EXPECT_EQ (block[1][1], 2.0f);

    // The same text parsed well above, so it is make_activation that refuses two slopes for three
    // channels.
    EXPECT_THROW (make_activation (parse_activation (json::parse (R"({"type": "PReLU", "negative_slopes": [0.5, 0.25]})")), 3),
                  std::runtime_error);
}

TEST (Activations, RefuseUnknownNamesAndOtherValues)
{
    EXPECT_THROW (parse_activation ("Swish"), std::runtime_error);
    EXPECT_THROW (parse_activation ("tanh"), std::runtime_error);  // names are case-sensitive
    EXPECT_THROW (parse_activation (3), std::runtime_error);
    EXPECT_THROW (parse_activation (nullptr), std::runtime_error);
}

TEST (Activations, FastTanhReplacesTanhOnlyInModelsBuiltWhileOn)
{
    const auto exact = make_activation (parse_activation ("Tanh"), 1);
    activations::enable_fast_tanh();
    const auto fast = make_activation (parse_activation ("Tanh"), 1);
    // Turned off before either object is applied: the fast one must have kept the form it was
    // built with, and later tests get the exact tanh again.
    activations::disable_fast_tanh();

    float a = 0.7f, b = 0.7f;
    exact->apply (&a, 1, 1, 1);
    fast->apply (&b, 1, 1, 1);
    EXPECT_NEAR (a, std::tanh (0.7f), 1e-7f);
    EXPECT_EQ (b, activations::fast_tanh (0.7f));
    EXPECT_NE (a, b);
}

// The vector forms must stay within a few units in the last place of the library
// functions over the whole range, at every position in a block.
TEST (ActivationKernels, StayCloseToTheLibraryFunctions)
{
    std::vector<float> inputs;

    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
        inputs.push_back (x);

    // Adds points the sweep may miss: both zeros, tiny values, the close neighbours of 0.5, and
    // inputs far out where tanh and sigmoid are flat.
    for (const float x : { 0.0f, -0.0f, 1e-30f, -1e-8f, 0.4999999f, 0.5f, 0.5000001f, 9.0f, 100.0f, -1e6f })
        inputs.push_back (x);

    const struct
    {
        void (*kernel) (float*, int) noexcept;
        double (*exact) (double);
    } functions[] = {
        { kernels::tanhInPlace, [] (double x) { return std::tanh (x); } },
        { kernels::sigmoidInPlace, [] (double x) { return 1.0 / (1.0 + std::exp (-x)); } },
        { kernels::siluInPlace, [] (double x) { return x / (1.0 + std::exp (-x)); } },
    };

    for (const auto& f : functions)
    {
        auto values = inputs;
        f.kernel (values.data(), (int) values.size());

        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const double exact = f.exact (inputs[i]);
            // Near 1 the bound is four float epsilons, about 4.8e-7. Below 1e-3 it stops
            // shrinking, at about 4.8e-10, so results close to zero are not held to a relative
            // error.
            ASSERT_NEAR (values[i], exact, 4.0 * std::numeric_limits<float>::epsilon() * std::max (std::abs (exact), 1e-3))
                << "at " << inputs[i];
        }

        // A short block gives the same values as a long one.
        auto tail = std::vector<float> (inputs.begin() + 5, inputs.begin() + 8);
        // The tail holds inputs 5 to 7, so its last value must equal values[7] bit for bit,
        // although its place in the block and the block's length differ.
        f.kernel (tail.data(), 3);
        EXPECT_EQ (tail[2], values[7]);
    }

    // A NaN has to come through and not be clamped to a plausible output.
    float nan = std::numeric_limits<float>::quiet_NaN();
    kernels::tanhInPlace (&nan, 1);
    EXPECT_TRUE (std::isnan (nan));
}
} // namespace
} // namespace nam::test
