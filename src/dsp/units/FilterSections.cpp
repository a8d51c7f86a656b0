/*
 * Computes section coefficients from corner, Q and rate without touching the filter states, so a
 * corner can be redesigned while signal runs; q must be above 0.
 */
#include "dsp/units/FilterSections.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;
}

void SvfSection::design (double hz, double rate, bool isHighPass, double q) noexcept
{
    highPass = isHighPass;
    // The cap, 21600 Hz at a rate of 48000, keeps the angle below pi / 2, where the tangent grows
    // without bound.
    g = std::tan (pi * std::min (hz, 0.45 * rate) / rate);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void SvfSection::flush() noexcept
{
    flushState (ic1);
    flushState (ic2);
}

void HighPassSection::design (double hz, double q, double rate) noexcept
{
    const double fc = std::clamp (hz, 1.0, 0.45 * rate);
    const double w = 2.0 * pi * fc / rate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double cw = std::cos (w);
    const double a0 = 1.0 + alpha;
    b0 = (1.0 + cw) * 0.5 / a0;
    b1 = -(1.0 + cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

void HighPassSection::flush() noexcept
{
    flushState (z1);
    flushState (z2);
}

} // namespace tamsvik::dsp
