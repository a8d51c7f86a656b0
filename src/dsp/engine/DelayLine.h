#pragma once

#include <cstddef>
#include <vector>

namespace quorvane::rigplayer
{

/** Delays a few channels by a whole number of samples, one ring per channel
    with a shared write index. The delayed samples land in an output block
    that the caller reads; the input is left alone. */
class DelayLine
{
public:
    /** Sizes and clears; never while audio runs. */
    void prepare (int channels, int maxBlock, int length);

    void process (const float* const* inputs, int numChannels, int numSamples, int delay) noexcept;

    /** Zeroes the rings, the output block and the write position; keeps the sizes. */
    void clear() noexcept;

    const float* getOutput (int channel) const noexcept { return output.data() + (size_t) channel * (size_t) maxBlock; }
    float* getOutput (int channel) noexcept             { return output.data() + (size_t) channel * (size_t) maxBlock; }

    int getChannels() const noexcept   { return channels; }
    int getLength() const noexcept     { return length; }
    int getMaxBlock() const noexcept   { return maxBlock; }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::vector<float> ring, output;
    int channels = 1, length = 2, maxBlock = 1, writeIndex = 0;
};

/** The ring length that covers the model runner's resampler delay, plus one. */
int maxResamplerDelay (double sampleRate) noexcept;

} // namespace quorvane::rigplayer
