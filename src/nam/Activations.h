#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace nam::activations
{

/** Switches the process-wide fast tanh on or off. Models built while it is on
    use the rational approximation for their Tanh activations; LSTM cells follow
    the switch at once, also in models already built. */
void enable_fast_tanh() noexcept;
void disable_fast_tanh() noexcept;
bool fast_tanh_enabled() noexcept;

/** The rational approximation of tanh used when fast tanh is on. */
float fast_tanh (float x) noexcept;

/** 0.5 * (fast_tanh (x / 2) + 1): the gate function of LSTM cells under fast tanh. */
float fast_sigmoid (float x) noexcept;

/** A parsed activation: its name and the parameters of the object form. */
struct ActivationSpec
{
    std::string type;
    std::vector<float> slopes { 0.01f };  // LeakyReLU / PReLU
    float minValue = -1.0f, maxValue = 1.0f, minSlope = 0.01f, maxSlope = 0.01f;  // LeakyHardtanh
};

/** Reads an activation given as a name or as {"type": name, ...parameters}.
    Throws std::runtime_error for an unknown name or another kind of value. */
ActivationSpec parse_activation (const nlohmann::json& value);

/** An element-wise function applied in place to a block of channel rows. */
class Activation
{
public:
    virtual ~Activation() = default;

    /** Applies to rows [0, rows) of n samples each; row r starts at data + r * stride. */
    virtual void apply (float* data, int rows, std::ptrdiff_t stride, int n) const noexcept = 0;
};

/** Builds the activation for a tensor of the given channel count (PReLU needs
    one slope per channel, or one for all). Tanh becomes the fast form while fast
    tanh is on. */
std::unique_ptr<Activation> make_activation (const ActivationSpec& spec, int channels);

} // namespace nam::activations
