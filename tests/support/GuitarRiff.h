#pragma once

#include "PluckedString.h"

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
    PluckedString::Touch touch;
    touch.smoothing = 0.5f;

    for (int n = 0; n < 8; ++n)
    {
        PluckedString string (48000.0, notes[n], random, touch);
        for (size_t i = 0; i < 12000; ++i)
            riff[(size_t) n * 12000 + i] += 0.15f * string.next();
    }
    return riff;
}

} // namespace tamsvik::test
