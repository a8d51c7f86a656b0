#pragma once

#include "dsp/units/PolyphaseOversampler.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace tamsvik::dsp
{

/** Monotonic maximum over the last `window` values pushed. */
class SlidingMax
{
public:
    /** Sets capacity and window to max (capacity, 1) and empties the window. Allocates. */
    void prepare (int32_t capacity);
    void setWindow (int32_t samples) noexcept;
    int32_t getWindow() const noexcept { return window; }
    void clear() noexcept;

    /** Adds a value and returns the largest of the window. */
    float push (float value) noexcept;

private:
    int32_t capacity = 1, window = 1, head = 0, tail = 0, count = 0;
    int64_t time = 0;
    std::vector<float> values { 0.0f };
    std::vector<int64_t> times { 0 };
};

/** Oversampled look-ahead peak limiter for up to 16 channels. Peaks are detected at
    4x the host rate and met by an instant-attack, exponential-release gain in dB
    applied through a look-ahead delay, so the oversampled signal never exceeds the
    threshold. The signal is delayed by latencySamples(). Audio thread only. */
class Limiter
{
public:
    /** The build's fixed configuration. */
    struct Config
    {
        double lookaheadMs = 1.0;
        int32_t oversampling = 4;
        int32_t tapsPerPhase = 16;
        int32_t mode = 0;   // 0 polyphase FIR, 1 half-band cascade
    };

    struct Settings
    {
        double thresholdDb = -1.0;
        double releaseMs = 100.0;
        bool stage2 = false;
        double stage2ReleaseMs = 200.0;
        bool clip = false;
        double clipOffsetDb = 1.0;
        double kneeDb = 0.0;
    };

    /** Delays each channel by the length it was prepared with: the limiter's latency,
        so that the dry copy lines up with the limited signal. */
    class DryDelay
    {
    public:
        void prepare (int32_t numChannels, int32_t length);
        void clear() noexcept;
        int32_t getLength() const noexcept { return length; }

        /** Without an output the input is only recorded. */
        void process (const float* const* input, float* const* output, int32_t numChannels, int32_t numSamples) noexcept;

    private:
        std::vector<std::vector<float>> rings;
        int32_t length = 0, index = 0;
    };

    struct TimeConstant { float coefficient; double effectiveMs; };

    Limiter();

    [[nodiscard]] bool prepare (double sampleRate, int32_t numChannels, int32_t maxBlockSize);
    void setParameters (const Settings& newSettings) noexcept;
    [[nodiscard]] bool process (float* const* channelData, int32_t numChannels, int32_t numSamples) noexcept;
    void reset() noexcept;

    /** Look-ahead plus the oversampling filters' delay; 0 when not prepared. */
    int32_t latencySamples() const noexcept;
    int32_t lookaheadSamples() const noexcept { return lookahead; }
    bool isPrepared() const noexcept          { return prepared; }

    void updateCeiling (double thresholdDb) noexcept;
    TimeConstant timeConstant (double ms) const noexcept;

    /** The reduction the meter shows: the release envelope (or the deeper of the two
        envelopes with stage 2 on), in dB, at most 0. */
    float gainReductionDb() const noexcept;
    float largestPeak() const noexcept   { return peak; }
    double currentThresholdDb() const noexcept { return currentDb; }
    double effectiveReleaseMs() const noexcept { return releaseCoefMs; }

    struct ClipStatistics
    {
        int64_t examined = 0, clipped = 0, events = 0, run = 0, longestRun = 0;
        float largestReductionDb = 0.0f;
        std::array<int64_t, 128> histogram {};
    };
    const ClipStatistics& clipStatistics() const noexcept { return statistics; }

private:
    void clearState() noexcept;
    void glideThreshold() noexcept;
    float clipSample (float e) noexcept;
    void processPiece (int32_t numChannels, int32_t numSamples) noexcept;

    double rate = 48000.0;
    int32_t channels = 0, tapsPerPhase = 64, oversampling = 4, maxBlock = 0;
    bool prepared = false;
    Settings settings;
    int32_t mode = 0;

    PolyphaseOversampler oversampler;
    HalfBandPlan halfBand;
    std::vector<std::vector<float>> oversampled;
    std::vector<float*> oversampledPointers;
    std::vector<float> pieceGains;   // the gain of each oversampled sample of a piece
    std::vector<FixedDelay> lookaheadLines;
    SlidingMax peakWindow, stage2Hold, stage2Dip;

    double targetDb = -1.0, releaseCoefMs = 0.0, stage2CoefMs = 0.0;
    int32_t lookahead = 0, lastChannels = 0, stage2Warmup = 1, warmupCounter = 0;
    bool stage2On = false;
    // The last level and gain converted, with what they gave: a held peak and an idle
    // envelope repeat them for long runs, and the logarithm and exponential are then skipped.
    float memoPeak = std::numeric_limits<float>::quiet_NaN(), memoPeakDb = 0.0f;
    float memoGainDb = std::numeric_limits<float>::quiet_NaN(), memoGain = 1.0f;
    float releaseCoef = 0.0f, envelopeDb = 0.0f, stage2Coef = 0.0f, stage2EnvelopeDb = 0.0f, peak = 0.0f;
    bool clipOn = false;
    float ceilingLin = 1.0f, kneeLin = 0.0f, kneeScale = 0.0f;
    double clipLevelDb = 0.0, clipOffsetDb = 1.0, kneeDb = 0.0, currentDb = -1.0, glideCoef = 0.0;
    bool first = true;
    ClipStatistics statistics;
};

} // namespace tamsvik::dsp
