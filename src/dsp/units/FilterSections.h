#pragma once

#include <cmath>

namespace tamsvik::dsp
{

/** Sets a filter state that is not finite or below 1e-15 to 0. */
inline void flushState (double& v) noexcept
{
    if (! std::isfinite (v) || std::abs (v) < 1.0e-15)
        v = 0.0;
}

/** Trapezoidal state-variable section (Butterworth unless told) giving a low- or high-pass. */
struct SvfSection
{
    double g = 0.0, k = 1.4142135623730951, a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;
    bool highPass = false;

    void design (double hz, double rate, bool isHighPass, double q = 0.7071067811865476) noexcept;
    void clear() noexcept { ic1 = ic2 = 0.0; }
    void flush() noexcept;

    double process (double x) noexcept
    {
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return highPass ? x - k * v1 - v2 : v2;
    }
};

/** Second-order high-pass (bilinear, RBJ form) in transposed direct form II. */
struct HighPassSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

    void design (double hz, double q, double rate) noexcept;
    void clear() noexcept { z1 = z2 = 0.0; }
    void flush() noexcept;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace tamsvik::dsp
