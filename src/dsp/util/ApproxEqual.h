#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

/** Whether a new value must be applied over the one a unit stored: a stored value
    that is not finite always counts as changed, else the values differ unless
    approxEqual holds. */
inline bool differsFromStored (float value, float stored) noexcept
{
    return ! std::isfinite (stored) || ! approxEqual (value, stored);
}

/** Whether a value is +0 to the bit: what a silent stage must hold and be fed before
    it may skip its arithmetic, since -0 and +0 can part in a later sum. */
inline bool isPositiveZero (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits == 0;
}

} // namespace tamsvik
