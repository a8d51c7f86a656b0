#pragma once

#include "dsp/units/PolyphaseOversampler.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Overdrive pedal: a circuit model of a non-inverting op-amp stage with two
    diodes in its feedback (solved per sample by Newton-Raphson), a tone stage and
    a volume, run at up to eight times the rate. One instance per channel. Its
    fixed latency is the oversampler's, latencySamples in every mode. */
class DrivePedal
{
public:
    static constexpr int latencySamples = 63;
    static constexpr int maxPiece = 64;
    static constexpr float limit = 0.8912509f;   // -1 dB

    struct Controls
    {
        int mode = 0;            // 0..3
        float gain = 5.0f;       // knobs 0..10
        float tone = 5.0f;
        float knob3 = 5.0f, knob4 = 5.0f, knob5 = 5.0f;
        float volumeDb = 0.0f;   // -12..12
    };

    /** Factor 0 picks 8 up to 50 kHz, 4 up to 100 kHz, else 2. False (not ready)
        for a factor outside 2..8. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int factor = 0);
    void reset() noexcept;

    /** The targets the knobs glide toward; with `now` they are taken at once. */
    void setTargets (const Controls& targets, bool now) noexcept;

    /** Advances the glides and the mode fade by fraction x their 64-sample steps. */
    void control (float fraction) noexcept;

    /** One piece of at most 64 samples, in place. */
    void process (float* samples, int count) noexcept;

    /** Resets on any state that is not finite, else flushes tiny states to 0. */
    void guard() noexcept;

    bool isReady() const noexcept { return ready; }
    int getFactor() const noexcept { return factor; }
    double stageGainDb() const noexcept { return gainDb; }
    int64_t clipCount = 0;

    /** Catmull-Rom through an 11-point table at knob 0..10. */
    static double interpolate (const std::array<double, 11>& table, double knob) noexcept;

private:
    struct OnePole
    {
        double a = 0.0, z = 0.0;
        void set (double hz, double rate) noexcept;
        double lowPass (double x) noexcept
        {
            const double v = (x - z) * a, y = v + z;
            z = y + v;
            return y;
        }
        double highPass (double x) noexcept { return x - lowPass (x); }
    };

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        void lowPass (double hz, double rate) noexcept;
        double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    void design() noexcept;
    double solveDiode (double inputCurrent, double resistance) noexcept;
    static float softClip (float y) noexcept;

    double rate = 48000.0, overRate = 384000.0;
    int factor = 8, maxBlock = 0;
    bool ready = false, designed = false;
    PolyphaseOversampler oversampler;
    std::array<std::vector<float>, 2> upBuffers;
    std::vector<float> downBuffer, baseBuffer, highBuffer;

    Controls target, current;
    int activeMode = 0;
    double fade = 1.0;
    bool fadingOut = false;
    double knobStep = 0.0, fadeStep = 0.0, volumeCoefficient = 0.0, volumeDb = 0.0;

    // Design.
    double gainDb = 0.0, inputResistor = 4700.0, feedbackCap = 51.0e-12;
    double resistance = 0.0, resistanceStart = 0.0, nVt = 0.0452892;
    bool asymmetric = false, toneActive = false, extraLowPassOn = false;
    double toneGain = 1.0, modeLevelDb = 0.0;
    double level = 1.0, levelStart = 1.0;

    OnePole modeHighPass, inputHighPass, feedbackLowPass, toneLowPass, outputLowPass, extraLowPass, dcBlocker;
    Biquad boostLowPass;
    std::array<float, latencySamples + 1> ring {};
    int ringIndex = 0;
    double diodeVoltage = 0.0;
};

} // namespace tamsvik::dsp
