#pragma once

#include <atomic>

namespace tamsvik
{
/** The cabinet stage: the impulse-response convolution with its filters.
    Stand-in until the unit itself is built: it holds no state yet. */
class CabConvolver
{
public:
    /** Length of the loaded impulse response in seconds. */
    std::atomic<float> irSeconds { 0.0f };
};
} // namespace tamsvik
