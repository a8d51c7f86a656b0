/*
 * Generates reference tones and converts between note numbers, frequencies and cents for the tuner
 * tests.
 */
#pragma once

#include <cmath>
#include <vector>

namespace tamsvik::test
{

/** A plucked-string-like tone: fundamental plus decaying harmonics. */
inline std::vector<float> harmonicTone (double frequency, double sampleRate, int length, double amplitude = 0.3,
                                        int harmonics = 4, double phaseOffset = 0.0)
{
    std::vector<float> x ((size_t) length);
    const auto twoPi = 6.283185307179586;

    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        // Harmonic h has 1 / h of the fundamental's level, so four of them at amplitude 0.3 stay
        // within 0.3 × 2.083 = 0.625. Scaling the phase by h shifts the waveform in time without
        // changing its shape.
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (twoPi * frequency * h * i / sampleRate + phaseOffset * h) / h;
        x[(size_t) i] = static_cast<float> (amplitude * v);
    }

    return x;
}

inline double centsBetween (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

inline double noteFrequency (double midiNote, double reference = 440.0)
{
    return reference * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

} // namespace tamsvik::test
