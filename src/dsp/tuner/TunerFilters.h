#pragma once

#include <cmath>

namespace tamsvik
{

/** Coefficients of one biquad, a0 normalised to 1. */
struct BiquadCoefficients
{
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/** A low-pass or high-pass section of a Butterworth cascade; divisor is 2Q. */
inline BiquadCoefficients butterworthSection (bool highPass, double hz, double rate, double divisor) noexcept
{
    const auto w = 2.0 * 3.14159265358979323846 * hz / rate;
    const auto c = std::cos (w), alpha = std::sin (w) / divisor, a0 = 1.0 + alpha;
    BiquadCoefficients f;
    f.b0 = f.b2 = (highPass ? 1.0 + c : 1.0 - c) / 2.0 / a0;
    f.b1 = (highPass ? -(1.0 + c) : 1.0 - c) / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

} // namespace tamsvik
