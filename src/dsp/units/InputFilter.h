#pragma once

#include <array>
#include <cstdint>

namespace tamsvik::dsp
{

/** A switchable Butterworth high-pass and low-pass corner on the first two channels.
    Corners glide in frequency (99 % of a step in 30 ms) and fade in and out over
    15 ms; an off corner costs nothing once faded out. Audio thread only. */
class InputFilter
{
public:
    struct Corners
    {
        uint8_t highPassOn = 1;
        double highPassHz = 50.0;
        uint8_t lowPassOn = 0;
        double lowPassHz = 4500.0;
    };

    void prepare (double sampleRate) noexcept;

    /** The first call after prepare takes the corners as they are; later calls glide to them. */
    void process (float* const* channels, int numChannels, int numSamples, const Corners& corners) noexcept;

    double highPassFrequency() const noexcept { return highPass.frequency; }
    double lowPassFrequency() const noexcept  { return lowPass.frequency; }

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, s1 = 0.0, s2 = 0.0;
    };

    struct Corner
    {
        uint8_t isHighPass = 0;
        float mix = 0.0f;
        double frequency = 1000.0;
        std::array<Section, 2> sections {};
        int32_t phase = 0;
    };

    void design (Corner& corner) const noexcept;
    void processCorner (Corner& corner, bool on, double target,
                        float* const* channels, int numChannels, int numSamples) const noexcept;

    Corner highPass { 1 }, lowPass { 0 };
    double sampleRate = 48000.0, glide = 0.0;
    float fadeStep = 0.0f;
    uint8_t ready = 0;
};

/** How hard the strings are picked: the largest ratio, since the last restart, of the
    5 ms energy above 3 kHz to its 150 ms average. Input that is not finite counts as 0. */
class TransientFollower
{
public:
    void prepare (double sampleRate) noexcept;
    void update (const float* samples, int count) noexcept;

    /** The largest ratio since the last restart, 1 when nothing was seen. */
    float ratio() const noexcept { return seen ? largestRatio : 1.0f; }
    void restart() noexcept;

private:
    double sampleRate = 48000.0;
    float highPassPole = 0.0f, fastCoefficient = 0.0f, slowCoefficient = 0.0f;
    float previousInput = 0.0f, highPassed = 0.0f, fastPower = 0.0f, slowPower = 0.0f;
    float largestRatio = 1.0f;
    uint8_t seen = 0;
};

} // namespace tamsvik::dsp
