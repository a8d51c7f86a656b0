#pragma once

#include <cmath>
#include <limits>

namespace tamsvik
{

/** Approximate equality with an absolute and a relative tolerance (by default the
    smallest normal value and the machine epsilon of T). Values that are not finite
    compare equal only when they are identical, so an infinity never matches a
    finite value. Use this rather than juce::approximatelyEqual, whose rule differs. */
template <typename T>
inline bool approxEqual (T a, T b,
                            T absoluteTolerance = std::numeric_limits<T>::min(),
                            T relativeTolerance = std::numeric_limits<T>::epsilon()) noexcept
{
    if (a == b)
        return true;

    if (! std::isfinite (a) || ! std::isfinite (b))
        return false;

    const auto difference = std::abs (a - b);
    const auto largest = std::abs (a) > std::abs (b) ? std::abs (a) : std::abs (b);
    const auto relative = relativeTolerance * largest;
    return difference <= (absoluteTolerance > relative ? absoluteTolerance : relative);
}

} // namespace tamsvik
