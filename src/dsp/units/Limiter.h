#pragma once

namespace tamsvik::dsp
{
/** Look-ahead peak limiter.
    Stand-in until the unit itself is built: it holds no state yet. */
class Limiter
{
public:
};
} // namespace tamsvik::dsp
