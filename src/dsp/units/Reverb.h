#pragma once

#include <atomic>

namespace tamsvik::dsp
{
/** Reverb of six types.
    Stand-in until the unit itself is built: it holds no state yet. */
class Reverb
{
public:
    /** Seconds until the reverb rings out; read by the host's tail query. */
    std::atomic<float> tailSeconds { 0.0f };
};
} // namespace tamsvik::dsp
