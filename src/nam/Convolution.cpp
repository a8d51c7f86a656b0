/*
 * Implements the grouped linear layers of a model and the sample buffers they work on.
 * Constructors draw their weights in sequence from one shared WeightReader, so the order in which
 * layers are built decides which numbers each receives. prepare then turns a row stride into a
 * table of sample offsets, one per matrix column, and has to run before processing and again
 * whenever that stride changes. Signals are stored one row per channel, which lets the product
 * kernels reach every input channel and tap from one pointer plus those offsets.
 */
#include "nam/Convolution.h"

#include "nam/Kernels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nam
{

// The result points into the caller's vector, not at a copy, so that vector must outlive its use;
// the layers copy from it at once. A call that throws consumes nothing.
const float* WeightReader::take (size_t count)
{
    // Comparing with remaining() avoids adding count to position, a sum that could wrap for a huge
    // count.
    if (count > remaining())
        throw std::runtime_error ("Weight mismatch: the weight list ended early");

    const float* start = all.data() + position;
    position += count;
    return start;
}

//==============================================================================
void SignalBlock::prepare (int numChannels, int maxFrames)
{
    channels = numChannels;
    stride = maxFrames;
    // Old contents are zeroed too, and the storage may move, so row pointers taken earlier must be
    // fetched again.
    data.assign ((size_t) numChannels * (size_t) maxFrames, 0.0f);
}

void SignalBlock::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
}

//==============================================================================
void History::prepare (int numChannels, int lookbackFrames, int maxFrames)
{
    channels = numChannels;
    lookback = lookbackFrames;
    // One lookback holds the past and maxFrames the new block; the second lookback spaces out the
    // moves. With lookback 4 and maxFrames 8 a row has 16 frames: a block of 8 ends at 12, and the
    // next would reach 20, so frames 8 to 11 go to the front and writing resumes at 4.
    stride = 2 * (std::ptrdiff_t) lookbackFrames + maxFrames;
    data.assign ((size_t) numChannels * (size_t) stride, 0.0f);
    // Starting past the lookback gives the first block a full stretch of zeros to read back into.
    position = lookback;
}

void History::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    position = lookback;
}

// Equal sizes mean the copy fits the existing storage, so nothing is allocated.
bool History::copyFrom (const History& other) noexcept
{
    if (other.data.size() != data.size() || other.stride != stride || other.lookback != lookback)
        return false;

    std::copy (other.data.begin(), other.data.end(), data.begin());
    position = other.position;
    return true;
}

// n must not exceed the prepared maxFrames, since even after a move only the room behind the
// lookback is free. The position stays put until endWrite, and a move makes pointers from an
// earlier current() stale.
float* History::beginWrite (int n) noexcept
{
    if (position + n > stride)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* row = data.data() + c * stride;
            std::memmove (row, row + position - lookback, (size_t) lookback * sizeof (float));
        }

        position = lookback;
    }

    return data.data() + position;
}

//==============================================================================
namespace
{
// Layer constructors call this before dividing by groups; the test for at least 1 comes first
// because the remainders below would otherwise divide by zero.
void checkGroups (int inChannels, int outChannels, int groups)
{
    if (groups < 1)
        throw std::runtime_error ("groups must be at least 1");

    if (inChannels % groups != 0)
        throw std::runtime_error ("in_channels (" + std::to_string (inChannels) + ") must be divisible by numGroups ("
                                  + std::to_string (groups) + ")");

    if (outChannels % groups != 0)
        throw std::runtime_error ("out_channels (" + std::to_string (outChannels)
                                  + ") must be divisible by numGroups (" + std::to_string (groups) + ")");
}

// Biases are stored one per output channel, group after group: with 2 rows per group, group 2
// starts at index 4. A null pointer stands for a layer without bias.
const float* biasesOf (const std::vector<float>& biases, int group, int rowsPerGroup) noexcept
{
    return biases.empty() ? nullptr : biases.data() + (size_t) group * (size_t) rowsPerGroup;
}
} // namespace

// Takes all weights first, then the biases. Each output sees only the inputs of its own group, so
// 4 inputs, 6 outputs and 2 groups need 6 * 2 = 12 weights, plus 6 biases if used.
Conv1x1::Conv1x1 (int in, int out, bool bias, int numGroups, WeightReader& reader)
    : inChannels (in), outChannels (out), groups (numGroups)
{
    checkGroups (in, out, numGroups);
    const size_t count = (size_t) out * (size_t) (in / numGroups);
    const float* w = reader.take (count);
    weights.assign (w, w + count);

    if (bias)
    {
        const float* b = reader.take ((size_t) out);
        biases.assign (b, b + out);
    }

    offsets.resize ((size_t) (in / numGroups));
}

// Must agree with what the constructor takes. It can be asked before the groups are validated,
// hence the guard against dividing by zero.
size_t Conv1x1::weightCount (int in, int out, bool bias, int numGroups) noexcept
{
    return (size_t) out * (size_t) (in / std::max (1, numGroups)) + (bias ? (size_t) out : 0);
}

// One table serves all groups, because run moves x to the group's first row before the offsets
// apply.
void Conv1x1::prepare (std::ptrdiff_t stride)
{
    inputStride = stride;

    for (size_t j = 0; j < offsets.size(); ++j)
        offsets[j] = (std::ptrdiff_t) j * stride;
}

void Conv1x1::process (const float* x, float* y, std::ptrdiff_t yStride, int n) const noexcept
{
    run (x, y, yStride, n, false);
}

void Conv1x1::accumulate (const float* x, float* y, std::ptrdiff_t yStride, int n) const noexcept
{
    run (x, y, yStride, n, true);
}

// Weights lie group by group, each a matrix of outPerGroup by inPerGroup. With 4 inputs, 6 outputs
// and 2 groups, group 1 starts at weight 6, input row 2 and output row 3.
void Conv1x1::run (const float* x, float* y, std::ptrdiff_t yStride, int n, bool accumulate) const noexcept
{
    const int inPerGroup = inChannels / groups, outPerGroup = outChannels / groups;
    const auto product = accumulate ? kernels::accumulateProduct : kernels::storeProduct;

    for (int g = 0; g < groups; ++g)
        product (weights.data() + (size_t) g * (size_t) outPerGroup * (size_t) inPerGroup, outPerGroup, inPerGroup,
                 x + g * inPerGroup * inputStride, offsets.data(), y + g * outPerGroup * yStride, yStride, n,
                 biasesOf (biases, g, outPerGroup));
}

//==============================================================================
Conv1D::Conv1D (int in, int out, int kernel, int dil, bool bias, int numGroups, WeightReader& reader)
    : inChannels (in), outChannels (out), kernelSize (kernel), dilation (dil), groups (numGroups)
{
    checkGroups (in, out, numGroups);

    // A kernel below 1 must be stopped here, before it is cast to an unsigned size.
    if (kernel < 1)
        throw std::runtime_error ("kernel size must be at least 1");

    const size_t count = (size_t) out * (size_t) (in / numGroups) * (size_t) kernel;
    const float* w = reader.take (count);
    weights.assign (w, w + count);

    if (bias)
    {
        const float* b = reader.take ((size_t) out);
        biases.assign (b, b + out);
    }

    offsets.resize ((size_t) (in / numGroups) * (size_t) kernel);
}

size_t Conv1D::weightCount (int in, int out, int kernel, bool bias, int numGroups) noexcept
{
    return (size_t) out * (size_t) (in / std::max (1, numGroups)) * (size_t) kernel + (bias ? (size_t) out : 0);
}

void Conv1D::prepare (std::ptrdiff_t historyStride)
{
    const int inPerGroup = inChannels / groups;

    // Columns run through all taps of one input channel before the next channel, matching the
    // weight order. With kernel 3 and dilation 2, channel 0 gets offsets -4, -2 and 0, so the last
    // tap reads the current sample.
    for (int j = 0; j < inPerGroup; ++j)
        for (int k = 0; k < kernelSize; ++k)
            offsets[(size_t) (j * kernelSize + k)] = j * historyStride - (std::ptrdiff_t) dilation * (kernelSize - 1 - k);
}

// Call after endWrite with the same n, and before the next beginWrite. The negative offsets reach
// in front of the block into the history's lookback, and the history must have the stride given to
// prepare.
void Conv1D::process (const History& input, float* y, std::ptrdiff_t yStride, int n) const noexcept
{
    const int inPerGroup = inChannels / groups, outPerGroup = outChannels / groups;
    const int cols = inPerGroup * kernelSize;
    const float* x = input.current (n);

    for (int g = 0; g < groups; ++g)
        kernels::storeProduct (weights.data() + (size_t) g * (size_t) outPerGroup * (size_t) cols, outPerGroup, cols,
                               x + g * inPerGroup * input.getStride(), offsets.data(), y + g * outPerGroup * yStride,
                               yStride, n, biasesOf (biases, g, outPerGroup));
}

//==============================================================================
Film::Film (int conditionChannels, int numChannels, bool withShift, int groups, WeightReader& reader)
    : channels (numChannels), shift (withShift),
      modulation (conditionChannels, withShift ? 2 * numChannels : numChannels, true, groups, reader)
{
}

size_t Film::weightCount (int conditionChannels, int numChannels, bool withShift, int groups) noexcept
{
    return Conv1x1::weightCount (conditionChannels, withShift ? 2 * numChannels : numChannels, true, groups);
}

// The condition, the modulated signal and the scratch rows all share this stride, so n can be at
// most blockStride.
void Film::prepare (std::ptrdiff_t blockStride)
{
    stride = blockStride;
    modulation.prepare (blockStride);
    scratch.assign ((size_t) modulation.getOutChannels() * (size_t) blockStride, 0.0f);
}

void Film::process (const float* c, const float* x, float* out, std::ptrdiff_t outStride, int n) noexcept
{
    // The whole modulation is computed into scratch before any output is written.
    modulation.process (c, scratch.data(), stride, n);

    for (int r = 0; r < channels; ++r)
    {
        const float* scale = scratch.data() + r * stride;
        const float* in = x + r * stride;
        float* o = out + r * outStride;

        // out may be x, element for element, so each sample is read before it is written.
        if (shift)
        {
            // Offset rows follow all the scale rows: with 8 channels, channel 3 has its scale in
            // row 3 and its offset in row 11.
            const float* offset = scratch.data() + (r + channels) * stride;
            kernels::elementWise (n, [=] (int t) { o[t] = in[t] * scale[t] + offset[t]; });
        }
        else
        {
            kernels::elementWise (n, [=] (int t) { o[t] = in[t] * scale[t]; });
        }
    }
}

} // namespace nam
