#pragma once

#include "dsp/units/EnvelopeTiming.h"

#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Noise gate in two passes: analyse listens to the clean instrument signal and fills a
    per-sample gain buffer; apply multiplies channels by it, at once (before the amp) or
    later in the same chunk (after it). Audio thread only. */
class NoiseGate
{
public:
    struct Settings
    {
        float hysteresisDb = 6.0f;
        float detectorAttackMs = 0.5f;
        float detectorReleaseMs = 20.0f;
        float holdMs = 40.0f;
        float attackMs = 0.3f;
        float decayMs = 100.0f;
        float rangeDb = -90.0f;
        float fadeMs = 25.0f;
        float sidechainHighPassHz = 75.0f;
        float clipLevel = 16.0f;
        int32_t rmsAcrossChannels = 0;
    };

    /** Decay time in ms of an ids::gateDecay choice: "Normal" 100, "Metal" 35. */
    static float decayMsForChoice (float choice) noexcept;

    NoiseGate();

    /** Sizes the gain buffer; false for maxBlock < 1 or channels outside 1..16. The gate starts closed. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    void configure (const Settings& newSettings) noexcept;
    void setOn (bool on) noexcept;

    [[nodiscard]] bool analyse (const float* const* channels, int numChannels, int numSamples, bool on, float thresholdDb) noexcept;
    [[nodiscard]] bool apply (float* const* channels, int numChannels, int numSamples) const noexcept;

    /** Gain of the last sample of the last analysed chunk. */
    float getOutputGain() const noexcept { return outputGain; }
    const Settings& getSettings() const noexcept { return settings; }
    int getHoldSamples() const noexcept { return holdSamples; }
    bool isOpen() const noexcept { return open != 0; }
    const float* gainData() const noexcept { return gains.data(); }

private:
    bool step (float detectorInput, float openLevel, float closeLevel, bool on) noexcept;
    void finishChunk() noexcept;

    Settings settings;
    double sampleRate = 48000.0;
    float highPassCoefficient = 0.0f, floorGain = 0.0f, openStep = 0.0f, closeFactor = 0.0f, fadeStep = 0.0f;
    int32_t holdSamples = 0;
    EnvelopeTiming detector;
    int32_t channelsInUse = 0;
    float previousInput[2] {}, previousOutput[2] {};
    float gateGain = 0.0f, lastGateGain = 0.0f, outputGain = 1.0f, onRamp = 0.0f;
    uint8_t open = 0;
    int32_t holdCounter = 0;
    std::vector<float> gains;
    int32_t maxChannels = 0, samplesReady = 0;
    uint8_t prepared = 0;
};

} // namespace tamsvik::dsp
