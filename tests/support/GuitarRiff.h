#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace tamsvik::test
{

/** Two seconds of plucked strings (Karplus-Strong: a noise burst circulating in a
    damped delay line) in the guitar's lower and middle register at 48 kHz, at the
    level of a guitar played into the input. */
inline std::vector<float> guitarRiff()
{
    std::vector<float> riff (96000, 0.0f);
    juce::Random random (17);
    const double notes[] = { 82.41, 164.81, 110.0, 220.0, 146.83, 293.66, 196.0, 392.0 };
    for (int n = 0; n < 8; ++n)
    {
        const auto period = (size_t) std::round (48000.0 / notes[n]);
        std::vector<float> line (period);
        float smoothed = 0.0f;
        for (auto& v : line)
            v = smoothed = 0.5f * smoothed + 0.5f * (random.nextFloat() * 2.0f - 1.0f);
        for (size_t i = 0; i < 12000; ++i)
        {
            const auto k = i % period;
            const auto next = line[(k + 1) % period];
            riff[(size_t) n * 12000 + i] += 0.15f * line[k];
            line[k] = 0.996f * 0.5f * (line[k] + next);
        }
    }
    return riff;
}

} // namespace tamsvik::test
