#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tamsvik::dsp
{

/** Attack and release coefficients of a one-pole level follower, with its state.
    The state holds either magnitudes or squares (setSquared converts it). */
class EnvelopeTiming
{
public:
    /** Coefficient exp (-1 / (ms * 0.001 * rate)): 0 for a time or rate that is not
        positive and finite or for a result below 1e-15, never rounding up to 1. */
    static float coefficient (double ms, double rate) noexcept;

    /** Stores the rate, recomputes both coefficients and clears the state. */
    void prepare (double sampleRate) noexcept;
    void setTimes (double newAttackMs, double newReleaseMs) noexcept;

    /** Nonzero: the state holds squares. A held state is converted. */
    void setSquared (int32_t squared) noexcept;

    /** Clears a state that is not finite or below 1e-15 (1e-30 for squares). */
    void flush() noexcept;

    float attackCoefficient() const noexcept  { return attackCoef; }
    float releaseCoefficient() const noexcept { return releaseCoef; }
    bool isSquared() const noexcept           { return squaredState != 0; }
    double getRate() const noexcept           { return rate; }

    float state = 0.0f;

private:
    void updateCoefficients() noexcept;

    double rate = 48000.0, attackMs = 10.0, releaseMs = 100.0;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    int32_t squaredState = 0;
};

/** Damping corner of the delay's feedback loop from its "dark" percentage:
    16000 Hz at 0 %, 800 Hz at 100 %. */
float darkToHz (float percent) noexcept;

/** Condenses a dynamics unit's per-sample levels and gain into 5 ms columns in a
    ring of 1024 that the editor reads. Written on the audio thread only; the
    counters are published after the columns they cover. */
class DynamicsHistory
{
public:
    static constexpr int ringSize = 1024;

    void prepare (double sampleRate) noexcept;
    void restart() noexcept;

    /** Levels are linear magnitudes; the gain (dB, may be null) is followed by its minimum.
        With rms the columns take the root of smoothed squares, else peak magnitudes. */
    void push (const float* levelA, const float* levelB, const float* levelC,
               const float* gainDb, int32_t numSamples, bool rms) noexcept;

    struct Column { float first, third, smallestGain, second; int32_t continuous; };

    Column column (int32_t index) const noexcept;
    int32_t columnCount() const noexcept    { return columns.load (std::memory_order_acquire); }
    int32_t publishedCount() const noexcept { return published.load (std::memory_order_acquire); }
    int32_t samplesPerColumn() const noexcept { return columnLength; }

private:
    void restartRunning() noexcept;

    std::array<float, ringSize> firstLevel {}, thirdLevel {}, smallestGain {}, secondLevel {};
    std::array<int32_t, ringSize> continuity {};
    std::atomic<int32_t> columns { 0 }, published { 0 };
    std::array<float, 3> smoothed {}, runningMax {};
    float runningGain = 0.0f;
    int32_t samplesInColumn = 0, columnLength = 240;
    float coef = 0.0f;
    int32_t silentColumns = 41;
    bool continuous = false;
};

/** Decimating recorder of the octave stage's input and of its output minus its input,
    for the editor. Stops writing a quarter second into silence. */
class OctaveScope
{
public:
    static constexpr int ringSize = 16384;

    void prepare (double sampleRate) noexcept;
    void push (const float* input, const float* output, int32_t numSamples) noexcept;

    int32_t decimation() const noexcept       { return decimationFactor; }
    double decimatedRate() const noexcept     { return decimatedSampleRate; }
    int32_t publishedEnd() const noexcept     { return publishedEndIndex.load (std::memory_order_acquire); }
    int32_t writtenCount() const noexcept     { return writeIndex.load (std::memory_order_acquire); }
    float inputAt (int32_t index) const noexcept      { return inputRing[(size_t) (index & (ringSize - 1))]; }
    float differenceAt (int32_t index) const noexcept { return differenceRing[(size_t) (index & (ringSize - 1))]; }

private:
    std::array<float, ringSize> inputRing {}, differenceRing {};
    std::atomic<int32_t> publishedEndIndex { 0 }, writeIndex { 0 };
    float inputSum = 0.0f, differenceSum = 0.0f;
    int32_t samplesInStep = 0, decimationFactor = 1;
    double decimatedSampleRate = 48000.0;
    int32_t silenceLimit = 12000, quietSteps = 12001;
};

} // namespace tamsvik::dsp
