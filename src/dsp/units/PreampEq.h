#pragma once

namespace tamsvik::dsp
{
/** The amp's tone stage: high- and low-pass, two shelves and three bands.
    Stand-in until the unit itself is built: it holds no state yet. */
class PreampEq
{
public:
};
} // namespace tamsvik::dsp
