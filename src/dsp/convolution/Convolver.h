#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

#include <vector>

namespace quorvane::rigplayer
{

/** Low-latency convolution of one or two channels with one mono kernel.

    Owns a PartitionedConvolver, turns an impulse response at any rate into its
    kernel (resampled to the prepared rate), stages it in the engine's spare slot
    and crossfades to it over 50 ms on the audio thread.

    prepare() runs while audio is stopped; setImpulse() and applyPending() run off
    the audio thread, serialised by the owner; process() is the audio side and
    never allocates. */
class Convolver
{
public:
    static constexpr double maxRate = 3000000.0;
    static constexpr double crossfadeSeconds = 0.05;

    Convolver() = default;

    /** Plans the engine for a rate, largest block, channel count (1 or 2) and
        capacity in seconds (capped at 2^24 samples). Drops any kernel set before;
        the owner sets it again. Turns loudness normalisation off. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlockSize, int numChannels, double maxSeconds);

    /** Sets a new kernel from the first of the arrays, resampling it when its rate
        differs from the prepared one, and stages it at once when it can; otherwise
        it waits for applyPending(). A null array, a length below 1 or a failed
        resampling change nothing. */
    void setImpulse (const float* const* channelArrays, int numArrays, int length, double impulseRate);

    /** Stages a waiting kernel. True when nothing waits afterwards. */
    bool applyPending();

    /** Convolves the arrays in place. False, leaving them untouched, when not
        prepared or when numChannels differs from the prepared channel count. */
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Zeroes the streaming state; the kernel stays. Audio stopped or on the audio thread. */
    void clearState() noexcept { engine.reset(); }

    void setNormalise (bool shouldNormalise) noexcept { normalise = shouldNormalise; }

    bool isPrepared() const noexcept { return prepared; }
    bool isWaiting() const noexcept { return waiting; }
    float getGain() const noexcept { return gain; }
    float getGainDb() const noexcept { return gainDb; }
    int getKernelLength() const noexcept { return kernelLength; }
    double getRate() const noexcept { return rate; }
    const tamsvik::PartitionedConvolver& getEngine() const noexcept { return engine; }

    /** The loudness gain that normalisation applies to a kernel at the given rate. */
    static float loudnessGain (const std::vector<float>& kernel, double rate);

private:
    bool stageKernel();

    double rate = 48000.0;
    int channels = 2;
    int maxBlock = 512;
    float gain = 1.0f;
    float gainDb = 0.0f;
    bool normalise = true;
    bool prepared = false;
    tamsvik::PartitionedConvolver engine;
    std::vector<float> kernel;
    int kernelChannels = 0;
    int kernelLength = 0;
    bool waiting = false;
};

} // namespace quorvane::rigplayer
