#pragma once

#include <cstddef>
#include <vector>

namespace nam
{

/** Hands out the flat weight list in order; running past its end throws. */
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& weights) : all (weights) {}

    const float* take (size_t count);
    float takeOne() { return *take (1); }
    size_t remaining() const noexcept { return all.size() - position; }

private:
    const std::vector<float>& all;
    size_t position = 0;
};

/** A block of channel rows, each maxFrames long, in one allocation. */
class SignalBlock
{
public:
    void prepare (int channels, int maxFrames);
    void clear() noexcept;

    float* row (int channel) noexcept { return data.data() + (size_t) channel * (size_t) stride; }
    const float* row (int channel) const noexcept { return data.data() + (size_t) channel * (size_t) stride; }
    float* get() noexcept { return data.data(); }
    const float* get() const noexcept { return data.data(); }
    std::ptrdiff_t getStride() const noexcept { return stride; }
    int getChannels() const noexcept { return channels; }

private:
    std::vector<float> data;
    int channels = 0;
    std::ptrdiff_t stride = 0;
};

/** The recent past of a multichannel signal plus room for the next block, so a
    causal convolution can read back `lookback` samples. Writing the new block
    moves the history to the front only when the room runs out. */
class History
{
public:
    void prepare (int channels, int lookback, int maxFrames);
    void clear() noexcept;
    /** Takes another history's frames and place; false (nothing changed) when it is sized otherwise. */
    bool copyFrom (const History& other) noexcept;

    /** Where the next n frames of channel 0 go; channel c is at + c * getStride(). */
    float* beginWrite (int n) noexcept;
    void endWrite (int n) noexcept { position += n; }

    /** The first frame of the block written last (valid after endWrite). */
    const float* current (int n) const noexcept { return data.data() + position - n; }
    std::ptrdiff_t getStride() const noexcept { return stride; }
    int getLookback() const noexcept { return lookback; }

private:
    std::vector<float> data;
    int channels = 0, lookback = 0;
    std::ptrdiff_t stride = 0, position = 0;
};

/** A per-sample linear map from inChannels to outChannels with optional bias,
    block-diagonal over groups. Its input and output are blocks of the stride
    given to prepare. */
class Conv1x1
{
public:
    Conv1x1 (int inChannels, int outChannels, bool bias, int groups, WeightReader& weights);

    int getInChannels() const noexcept { return inChannels; }
    int getOutChannels() const noexcept { return outChannels; }

    void prepare (std::ptrdiff_t inputStride);

    /** y = W x + b. */
    void process (const float* x, float* y, std::ptrdiff_t yStride, int n) const noexcept;
    /** y += W x + b. */
    void accumulate (const float* x, float* y, std::ptrdiff_t yStride, int n) const noexcept;

    static size_t weightCount (int inChannels, int outChannels, bool bias, int groups) noexcept;

private:
    void run (const float* x, float* y, std::ptrdiff_t yStride, int n, bool accumulate) const noexcept;

    int inChannels, outChannels, groups;
    std::vector<float> weights, biases;
    std::vector<std::ptrdiff_t> offsets;
    std::ptrdiff_t inputStride = 0;
};

/** A causal dilated convolution; tap 0 is the oldest sample. It reads its input
    from a History of at least dilation * (kernelSize - 1) frames of lookback. */
class Conv1D
{
public:
    Conv1D (int inChannels, int outChannels, int kernelSize, int dilation, bool bias, int groups,
            WeightReader& weights);

    int getLookback() const noexcept { return dilation * (kernelSize - 1); }
    int getInChannels() const noexcept { return inChannels; }
    int getOutChannels() const noexcept { return outChannels; }

    void prepare (std::ptrdiff_t historyStride);

    /** y = conv (the last n frames written to the history) + b. */
    void process (const History& input, float* y, std::ptrdiff_t yStride, int n) const noexcept;

    static size_t weightCount (int inChannels, int outChannels, int kernelSize, bool bias, int groups) noexcept;

private:
    int inChannels, outChannels, kernelSize, dilation, groups;
    std::vector<float> weights, biases;
    std::vector<std::ptrdiff_t> offsets;
};

/** Feature-wise modulation by a condition signal: a 1x1 map (with bias) of the
    condition gives a scale and, with shift, an offset for each modulated channel. */
class Film
{
public:
    Film (int conditionChannels, int channels, bool shift, int groups, WeightReader& weights);

    void prepare (std::ptrdiff_t blockStride);

    /** out = x * scale (c) + shift (c); out may be x. c and x have the block stride. */
    void process (const float* c, const float* x, float* out, std::ptrdiff_t outStride, int n) noexcept;

    static size_t weightCount (int conditionChannels, int channels, bool shift, int groups) noexcept;

private:
    int channels;
    bool shift;
    Conv1x1 modulation;
    std::vector<float> scratch;
    std::ptrdiff_t stride = 0;
};

} // namespace nam
