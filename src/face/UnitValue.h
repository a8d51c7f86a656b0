#pragma once

#include <cmath>

namespace tamsvik::face
{

/** A value kept to 0..1; NaN becomes 0, so a broken source draws as empty. */
inline float unitClamp (float value) noexcept
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

/** True when two normalised values differ by enough to redraw or report. */
inline bool movedEnough (float a, float b) noexcept
{
    return ! (std::abs (a - b) < 1.0e-6f);
}

} // namespace tamsvik::face
