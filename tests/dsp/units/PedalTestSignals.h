#pragma once

#include "UnitTestSignals.h"

#include <cmath>

namespace tamsvik::test
{

/** Amplitude of one frequency in x[from, to), by correlation with a sine and a cosine. */
inline double amplitudeAt (const float* x, int from, int to, double frequency, double rate)
{
    double re = 0.0, im = 0.0;

    for (int i = from; i < to; ++i)
    {
        re += x[i] * std::cos (2.0 * pi * frequency * i / rate);
        im += x[i] * std::sin (2.0 * pi * frequency * i / rate);
    }

    return 2.0 * std::sqrt (re * re + im * im) / std::max (1, to - from);
}

inline std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

} // namespace tamsvik::test
