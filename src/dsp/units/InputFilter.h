#pragma once

namespace tamsvik::dsp
{
/** The 50 Hz filter at the input and its transient follower.
    Stand-in until the unit itself is built: it holds no state yet. */
class InputFilter
{
public:
};
} // namespace tamsvik::dsp
