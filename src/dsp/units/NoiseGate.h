#pragma once

namespace tamsvik::dsp
{
/** Noise gate with a threshold learnt from the input.
    Stand-in until the unit itself is built: it holds no state yet. */
class NoiseGate
{
public:
};
} // namespace tamsvik::dsp
