#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Feedback echo of up to 6.1 s per channel, with a damping low-pass and soft
    saturation in the loop, four read taps, a short stereo offset line and a wet mix
    added to the dry signal. Switching off only fades the feed of new input, so the
    echoes ring out. Audio thread only, except the display values and tailSeconds,
    which other threads may read. */
class Delay
{
public:
    /** The parameter values the core reads once per chunk. */
    struct Parameters
    {
        float sync = 1.0f, hostTempo = 1.0f, division = 5.0f, bpm = 120.0f, timeMs = 350.0f;
        float repeats = 35.0f, dark = 45.0f, offset = 0.0f, mix = 15.0f;
    };

    static constexpr int numDivisions = 13;

    /** Length in beats of an ids::delayDiv choice ("1/1" .. "1/16T"); the index is clamped. */
    static double divisionBeats (int index) noexcept;

    /** The delay time in ms that the parameters ask for at the given host tempo (0: none). */
    static double timeForParameters (const Parameters& p, double hostBpm) noexcept;

    Delay();

    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    void reset() noexcept;

    void setTime (float ms) noexcept;
    void setFeedback (float value) noexcept;
    void setDamping (float hz) noexcept;
    void setOffset (float ms) noexcept;
    void setMix (float value) noexcept;
    void setTap (int index, float factor, float level, float pan) noexcept;

    /** Sets time, feedback, damping, offset and mix from the parameters. */
    void applyParameters (const Parameters& p, double hostBpm) noexcept;

    /** Adds the echoes into the channels. False when not prepared or the arguments are invalid. */
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples, bool on) noexcept;

    /** Whether both lines hold only zeros and nothing feeds them: a block then only passes its input. */
    bool isResting() const noexcept { return linesAreSilent (maxChannels, 0) && feedRamp == 0; }

    float tailSeconds() const noexcept    { return tail.load (std::memory_order_relaxed); }
    float displayTimeMs() const noexcept  { return displayTime.load (std::memory_order_relaxed); }
    float displayOffsetMs() const noexcept { return displayOffset.load (std::memory_order_relaxed); }
    float tapTimeMs (int index) const noexcept { return tapTimes[(size_t) index].load (std::memory_order_relaxed); }
    float inputPeak() const noexcept       { return peak.load (std::memory_order_relaxed); }

    float getTimeMs() const noexcept   { return timeMs; }
    float getFeedback() const noexcept { return feedback; }
    float getDampingHz() const noexcept { return dampingHz; }
    float getOffsetMs() const noexcept { return offsetMs; }
    float getMix() const noexcept      { return mix; }
    bool isPrepared() const noexcept   { return prepared != 0; }

private:
    struct Tap
    {
        float factor = 1.0f, level = 0.0f, pan = 0.0f;
        float left = 0.0f, right = 0.0f;
        double smoothedFactor = 1.0;
        std::array<float, 2> currentGain {}, rampStart {}, rampTarget {};
        std::array<int32_t, 2> rampCounter {};
    };

    void updateTail() noexcept;
    void updateDisplay() noexcept;
    void resetDisplay() noexcept;
    void clearLines() noexcept;
    void clearChannel (int channel) noexcept;
    float gainTarget (const Tap& tap, int side) const noexcept;
    void startGainRamps() noexcept;
    bool advanceTapSmoothing() noexcept;
    void advanceOffsetSmoothers() noexcept;
    // The steps of one block, in the order process runs them.
    void startBlock (int numChannels, bool on, double targetDelay) noexcept;
    void stepSmoothedDelay (double targetDelay) noexcept;
    void idleWithoutLines (int numSamples, double targetDelay, int32_t feedTarget) noexcept;
    void followChannelCount (int mono) noexcept;
    float runLines (float* const* channels, int lanes, int numSamples, double targetDelay, int32_t feedTarget) noexcept;
    float runLane (size_t channel, float input, double delay, const double (&tapDelays)[4], bool single, float feedScale) noexcept;
    bool linesAreSilent (int lanes, int32_t feedTarget) const noexcept;
    float runSilentLines (float* const* channels, int lanes, int numSamples, double targetDelay) noexcept;
    float feedGain() const noexcept;
    bool isSingleUnityTap() const noexcept;

    std::atomic<float> tail { 0.0f }, displayTime { 0.0f }, displayOffset { 0.0f }, peak { 0.0f };
    std::array<std::atomic<float>, 4> tapTimes {};

    float timeMs = 350.0f, feedback = 0.35f, dampingHz = 4000.0f, offsetMs = 0.0f, mix = 0.25f;
    double sampleRate = 48000.0, timeSmoothing = 0.0, offsetSmoothing = 0.0;
    float dampingCoefficient = 0.0f;
    std::array<std::vector<float>, 2> mainLines, offsetLines;
    int32_t mainLength = 0, offsetLength = 0, writeIndex = 0, offsetWriteIndex = 0;
    double smoothedDelay = 0.0;
    std::array<double, 2> smoothedOffset {};
    std::array<float, 2> loopState {};
    // Samples since a lane last wrote anything but an exact zero into its lines: once
    // both lines have been rewritten with zeros and nothing feeds them, they stay silent.
    std::array<int32_t, 2> silentWrites {};
    int32_t feedRampLength = 1, feedRamp = 0;
    float feedRampStep = 1.0f;
    int32_t maxBlock = 0, maxChannels = 0;
    std::array<uint8_t, 2> dirty {}, offsetReady {};
    uint8_t smoothersReady = 0, clean = 1, prepared = 0;
    std::array<Tap, 4> taps {};
    int32_t gainRampLength = 1;
    double gainRampStep = 1.0, tapGainSum = 0.0;
    uint8_t gainsReady = 0, monoGains = 0;
};

} // namespace tamsvik::dsp
