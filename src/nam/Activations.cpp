/*
 * Turns an activation named in a model's JSON into an object that transforms rows of samples in
 * place. parse_activation checks the name and fills an ActivationSpec; make_activation picks the
 * implementation once the channel count is known. The work runs in vector kernels or in a lambda
 * held by its own type, so the virtual call is paid once per block, not per sample. The
 * process-wide fast tanh flag is read while an activation is built, not while it is applied.
 */
#include "nam/Activations.h"

#include "nam/Kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace nam::activations
{
namespace
{
// Guards no other data, so the relaxed load in fast_tanh_enabled is enough.
std::atomic<bool> fastTanhOn { false };

template <typename Function>
class ElementWise final : public Activation
{
public:
    explicit ElementWise (Function f) : function (f) {}

    void apply (float* data, int rows, std::ptrdiff_t stride, int n) const noexcept override
    {
        for (int r = 0; r < rows; ++r)
        {
            float* row = data + r * stride;
            // Row pointer and function are captured by value, so the loop works on its own copies
            // instead of reaching through this for each sample.
            kernels::elementWise (n, [row, f = function] (int t) { row[t] = f (row[t]); });
        }
    }

private:
    Function function;
};

template <typename Function>
std::unique_ptr<Activation> elementWise (Function f)
{
    return std::make_unique<ElementWise<Function>> (f);
}

/** An activation computed a row at a time by a vector kernel. */
template <void (*function) (float*, int) noexcept>
class RowWise final : public Activation
{
public:
    void apply (float* data, int rows, std::ptrdiff_t stride, int n) const noexcept override
    {
        for (int r = 0; r < rows; ++r)
            function (data + r * stride, n);
    }
};

class ChannelLeakyRelu final : public Activation
{
public:
    explicit ChannelLeakyRelu (std::vector<float> s) : slopes (std::move (s)) {}

    void apply (float* data, int rows, std::ptrdiff_t stride, int n) const noexcept override
    {
        for (int r = 0; r < rows; ++r)
        {
            // A single slope serves all rows; otherwise row r uses slope r, so rows must not
            // exceed the number of slopes. make_activation checks that against the channel count
            // it is given.
            const float slope = slopes.size() == 1 ? slopes[0] : slopes[(size_t) r];
            kernels::leakyReluInPlace (data + r * stride, n, slope);
        }
    }

private:
    std::vector<float> slopes;
};

// The fallback covers an absent key only: a null or a string under the key makes get throw
// nlohmann's type error.
float readFloat (const nlohmann::json& object, const char* key, float fallback)
{
    const auto found = object.find (key);
    return found == object.end() ? fallback : found->get<float>();
}
} // namespace

void enable_fast_tanh() noexcept { fastTanhOn.store (true); }
void disable_fast_tanh() noexcept { fastTanhOn.store (false); }
bool fast_tanh_enabled() noexcept { return fastTanhOn.load (std::memory_order_relaxed); }

float fast_tanh (float x) noexcept
{
    // Odd in x, like tanh itself. The denominator is at least 2.445, so it cannot be zero. For x =
    // 1 the ratio is about 6.6255 / 8.6966 = 0.7618, where tanh gives 0.7616.
    const float ax = std::fabs (x);
    const float x2 = x * x;
    return (x * (2.45550750702956f + 2.45550750702956f * ax + (0.893229853513558f + 0.821226666969744f * ax) * x2))
         / (2.44506634652299f + (2.44506634652299f + x2) * std::fabs (x + 0.814642734961073f * x * ax));
}

float fast_sigmoid (float x) noexcept
{
    // Rests on the identity sigmoid (x) = (tanh (x / 2) + 1) / 2; x = 2 gives (0.7618 + 1) / 2,
    // about 0.881.
    return 0.5f * (fast_tanh (x * 0.5f) + 1.0f);
}

ActivationSpec parse_activation (const nlohmann::json& value)
{
    ActivationSpec spec;

    if (value.is_string())
    {
        // The plain name keeps the spec's default parameters, so "PReLU" alone means one slope of
        // 0.01.
        spec.type = value.get<std::string>();
    }
    else if (value.is_object())
    {
        // A missing or non-string "type" throws nlohmann's own exception, which is not a
        // std::runtime_error.
        spec.type = value.at ("type").get<std::string>();

        if (spec.type == "LeakyReLU")
        {
            spec.slopes = { readFloat (value, "negative_slope", 0.01f) };
        }
        else if (spec.type == "PReLU")
        {
            // A "negative_slopes" list wins over a single "negative_slope". Whether its length
            // suits the tensor is checked in make_activation, since the channel count is not known
            // here.
            if (const auto found = value.find ("negative_slopes"); found != value.end())
                spec.slopes = found->get<std::vector<float>>();
            else
                spec.slopes = { readFloat (value, "negative_slope", 0.01f) };

            if (spec.slopes.empty() || spec.slopes.size() > 4096)
                throw std::runtime_error ("PReLU: negative_slopes must hold between 1 and 4096 values");
        }
        else if (spec.type == "LeakyHardtanh" || spec.type == "LeakyHardTanh")
        {
            spec.minValue = readFloat (value, "min_val", -1.0f);
            spec.maxValue = readFloat (value, "max_val", 1.0f);
            spec.minSlope = readFloat (value, "min_slope", 0.01f);
            spec.maxSlope = readFloat (value, "max_slope", 0.01f);
        }
    }
    else
    {
        throw std::runtime_error ("Invalid activation config: expected string or object");
    }

    // Keep in step with the branches of make_activation: a name missing here is refused at
    // parsing, and one listed only here fails when the model is built.
    static const char* const known[] = { "Tanh", "Fasttanh", "Hardtanh", "ReLU", "LeakyReLU", "PReLU", "Sigmoid",
                                         "SiLU", "Hardswish", "LeakyHardtanh", "LeakyHardTanh", "Softsign" };

    if (std::find (std::begin (known), std::end (known), spec.type) == std::end (known))
        throw std::runtime_error ("Unknown activation type: " + spec.type);

    return spec;
}

std::unique_ptr<Activation> make_activation (const ActivationSpec& spec, int channels)
{
    const auto& type = spec.type;

    // With the flag on, "Tanh" falls through to the next branch; "Fasttanh" takes that branch
    // whatever the flag says.
    if (type == "Tanh" && ! fast_tanh_enabled())
        return std::make_unique<RowWise<kernels::tanhInPlace>>();

    if (type == "Tanh" || type == "Fasttanh")
        return elementWise ([] (float x) { return fast_tanh (x); });

    if (type == "Hardtanh")
        return elementWise ([] (float x) { return std::min (1.0f, std::max (-1.0f, x)); });

    if (type == "ReLU")
        return elementWise ([] (float x) { return x > 0.0f ? x : 0.0f; });

    if (type == "LeakyReLU" || type == "PReLU")
    {
        // A list longer than the channel count is accepted and its extra slopes go unused.
        if (spec.slopes.size() != 1 && spec.slopes.size() < (size_t) channels)
            throw std::runtime_error ("PReLU: " + std::to_string (spec.slopes.size()) + " slopes for "
                                      + std::to_string (channels) + " channels");

        return std::make_unique<ChannelLeakyRelu> (spec.slopes);
    }

    if (type == "Sigmoid")
        return std::make_unique<RowWise<kernels::sigmoidInPlace>>();

    if (type == "SiLU")
        return std::make_unique<RowWise<kernels::siluInPlace>>();

    // Zero up to x = -3 and x itself from 3 on; between them x = 1 gives 1 * 4 / 6, about 0.667.
    if (type == "Hardswish")
        return elementWise ([] (float x) { return x * std::min (6.0f, std::max (0.0f, x + 3.0f)) * (1.0f / 6.0f); });

    if (type == "LeakyHardtanh" || type == "LeakyHardTanh")
    {
        // Copied to locals so that the lambda holds values and not a reference to spec. Beyond a
        // limit the line goes on from that limit, without a jump: with hi = 1 and sHi = 0.01, x =
        // 3 gives 2 * 0.01 + 1 = 1.02.
        const float lo = spec.minValue, hi = spec.maxValue, sLo = spec.minSlope, sHi = spec.maxSlope;
        return elementWise ([=] (float x) {
            if (x < lo)
                return (x - lo) * sLo + lo;
            if (x > hi)
                return (x - hi) * sHi + hi;
            return x;
        });
    }

    if (type == "Softsign")
        return elementWise ([] (float x) { return x / (1.0f + std::fabs (x)); });

    throw std::runtime_error ("Unknown activation type: " + type);
}

} // namespace nam::activations
