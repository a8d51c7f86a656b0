#pragma once

#include <array>
#include <cstdint>

namespace tamsvik::dsp
{

/** Six first-order all-pass stages with zero-delay feedback, swept by a sine LFO
    (the second channel in quadrature), on one or two channels. Four or six stages
    are heard, blended smoothly when the choice changes. Audio thread only. */
class Phaser
{
public:
    struct Settings
    {
        float mix = 0.0f;       // 0..1
        float rate = 0.5f;      // LFO Hz
        float depth = 0.5f;     // 0..1
        float feedback = 0.0f;  // 0..0.5
        int32_t stages = 4;     // 4 or 6
    };

    /** The targets a settings record asks for, clamped. */
    struct Design
    {
        double mix, lfoRate, depth, feedback, stageBlend;
        static Design of (const Settings& s) noexcept;
    };

    /** Set by the owner at preparation. */
    double rate = 48000.0;
    double smoothing = 0.0;      // mix, depth, feedback and stage blend
    double rateSmoothing = 0.0;  // LFO rate

    /** Zeroes the all-pass states and the LFO; the smoothed values jump to the settings. */
    void reset (const Settings& settings) noexcept;

    /** In place. False for more than two channels, a negative count or a missing channel. */
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept;

    double lfoPhase = 0.0;

private:
    std::array<std::array<double, 6>, 2> state {};
    int32_t channelsInUse = 0;
    double mix = 0.0, depth = 0.0, feedback = 0.0, stageBlend = 0.0, lfoRate = 0.0;
};

} // namespace tamsvik::dsp
