#pragma once

#include <atomic>

namespace tamsvik::dsp
{
/** Tempo-synced stereo delay.
    Stand-in until the unit itself is built: it holds no state yet. */
class Delay
{
public:
    /** Seconds until the echoes fall below -60 dB; read by the host's tail query. */
    std::atomic<float> tailSeconds { 0.0f };
};
} // namespace tamsvik::dsp
