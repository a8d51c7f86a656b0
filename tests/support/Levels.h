#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamsvik::test
{

/** The RMS level of a signal in dB of full scale; silence reads about -300 dB. */
inline double rmsDb (const std::vector<float>& signal)
{
    double sum = 0.0;
    for (const auto x : signal)
        sum += (double) x * x;
    return 10.0 * std::log10 (sum / (double) std::max<size_t> (1, signal.size()) + 1.0e-30);
}

} // namespace tamsvik::test
