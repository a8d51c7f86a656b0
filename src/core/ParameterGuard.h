#pragma once

#include <atomic>

namespace tamsvik
{
/** Keeps one parameter's value finite for the audio core: a value that is
    not finite is written back as lastGood (special guards) or resetValue. */
struct ParameterGuard
{
    std::atomic<float>* value = nullptr; // into the parameter tree
    float resetValue = 0.0f;             // in the parameter's own units
    bool special = false;                // records every finite value as lastGood
    float lastGood = 0.0f;
};
} // namespace tamsvik
