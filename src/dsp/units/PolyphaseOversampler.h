#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Linear-phase FIR up- and down-sampler by an integer factor: a Kaiser-windowed
    sinc (cutoff 0.45 / factor of the oversampled rate) run as a polyphase bank. Up followed by down delays the signal by tapsPerPhase - 1
    base-rate samples. prepare allocates; up, down and reset never do. */
class PolyphaseOversampler
{
public:
    /** False unless 2 <= factor <= 64 and 4 <= tapsPerPhase <= 1024.
        Channels are clamped to 1..16. */
    [[nodiscard]] bool prepare (int32_t factor, int32_t channels, int32_t tapsPerPhase);
    void reset() noexcept;

    /** Writes factor x numSamples samples per channel. */
    void up (const float* const* input, int32_t numChannels, int32_t numSamples, float* const* output) noexcept;

    /** Reads factor x numSamples samples per channel and writes numSamples. */
    void down (const float* const* input, int32_t numChannels, int32_t numSamples, float* const* output) noexcept;

    int32_t getFactor() const noexcept       { return factor; }
    int32_t getTapsPerPhase() const noexcept { return tapsPerPhase; }
    const std::vector<float>& filter() const noexcept { return fir; }

private:
    int32_t factor = 0, tapsPerPhase = 0, length = 0, channels = 0, tapsPerPhase4 = 0, length4 = 0;
    // Each channel's recent inputs in a line, oldest first: upDepth of history, then a
    // pass of new samples. Down keeps one such line per phase of the oversampled input.
    int32_t upDepth = 0, upStride = 0, downDepth = 0, downStride = 0;
    std::vector<float> fir, phases, upLines, downLines;
};

/** Latency plan of a cascade of half-band stages (factor a power of two). Only the
    plan is kept: no unit of this build runs the cascade. */
struct HalfBandPlan
{
    [[nodiscard]] bool plan (double rate, int32_t factor, int32_t channels, int32_t tapsPerPhase);

    int32_t stages = 0;
    std::vector<int32_t> taps;        // per stage
    std::vector<int32_t> shifts;      // per stage: 1 when shifted by half a sample
    int32_t latency = 0;              // base-rate samples
    double transitionStartHz = 0.0;   // of the first stage
};

/** A plain delay line of at most `length` samples. */
class FixedDelay
{
public:
    /** Gives `lines` exactly `count` lines, each zeroed with max (length, 0) samples of
        capacity, write index 0 and delay 0. Allocates: call from prepare. */
    static void resizeAll (std::vector<FixedDelay>& lines, int64_t count, int32_t length);

    void setDelay (int32_t samples) noexcept;
    int32_t getDelay() const noexcept  { return delay; }
    int32_t getLength() const noexcept { return length; }
    void clear() noexcept;

    /** Writes x and returns the sample written `delay` calls earlier. */
    float process (float x) noexcept
    {
        const auto size = length + 1;
        buffer[(size_t) writeIndex] = x;
        auto readIndex = writeIndex - delay;
        if (readIndex < 0)
            readIndex += size;
        writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
        return buffer[(size_t) readIndex];
    }

private:
    std::vector<float> buffer { 0.0f };
    int32_t length = 0, delay = 0, writeIndex = 0;
};

/** factor x r oversampled samples, where r = lround (ms x 0.001 x rate), taken as 1
    when it is below 2. */
int32_t msToSamples (double ms, double rate, int32_t factor) noexcept;

} // namespace tamsvik::dsp
