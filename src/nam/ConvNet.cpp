/*
 * Builds and runs a stack of dilated convolutions with a 1x1 convolution as its head. parse_config
 * checks the JSON into Settings, and create compares the weight count before ConvNet takes the
 * weights from one flat list: block after block, then the head. In processBlock each block copies
 * its input into a history, convolves it into its own output buffer, applies scale, offset and
 * activation there, and passes that buffer on. prepare must have sized the buffers for at least
 * the number of frames processed.
 */
#include "nam/ConvNet.h"

#include "nam/ConfigReading.h"
#include "nam/Convolution.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace nam::convnet
{
namespace
{
/** A kernel-2 dilated convolution, then batch normalisation folded to a scale
    and offset per channel, then the activation. */
struct Block
{
    // The convolution takes its weights first, in the initialiser list, and the normalisation
    // values follow. It has no bias of its own under batchnorm, since the offset does that work.
    Block (int in, int channels, int dilation, int groups, bool batchnorm, WeightReader& reader)
        : conv (in, channels, 2, dilation, ! batchnorm, groups, reader)
    {
        if (batchnorm)
        {
            const size_t c = (size_t) channels;
            // The order of these reads is the layout of the weight list; swapping two of them
            // would silently mix up the values.
            const float* mean = reader.take (c);
            const float* variance = reader.take (c);
            const float* weight = reader.take (c);
            const float* bias = reader.take (c);
            const float eps = reader.takeOne();

            for (size_t i = 0; i < c; ++i)
            {
                // weight * (x - mean) / sqrt (eps + variance) + bias is rewritten as s * x +
                // offset. With weight 2, variance 4, eps 0, mean 3 and bias 1, s is 1 and the
                // offset -2, so x = 5 gives 3 both ways.
                const float s = weight[i] / std::sqrt (eps + variance[i]);
                scale.push_back (s);
                offset.push_back (bias[i] - s * mean[i]);
            }
        }
    }

    Conv1D conv;
    // Both stay empty without batchnorm, which turns the scaling loop in processBlock into a
    // no-op.
    std::vector<float> scale, offset;
    std::unique_ptr<activations::Activation> activation;
    History history;
    SignalBlock output;
};

class ConvNet final : public DSP
{
public:
    ConvNet (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.outChannels, expectedSampleRate), settings (s)
    {
        WeightReader reader (weights);

        for (size_t i = 0; i < s.dilations.size(); ++i)
        {
            // Only the first block sees the model's input channels; later ones take the output of
            // the block before. Blocks must be built in this order because they share the reader's
            // position.
            auto block = std::make_unique<Block> (i == 0 ? s.inChannels : s.channels, s.channels, s.dilations[i], s.groups,
                                                  s.batchnorm, reader);
            block->activation = activations::make_activation (s.activation, s.channels);
            blocks.push_back (std::move (block));
        }

        head = std::make_unique<Conv1x1> (s.channels, s.outChannels, true, 1, reader);
    }

    int GetPrewarmSamples() const override
    {
        // The receptive field: a kernel of 2 reaches back by one dilation per block, so dilations
        // 1, 2 and 4 give 1 + 7 = 8 samples.
        return 1 + std::accumulate (settings.dilations.begin(), settings.dilations.end(), 0);
    }

protected:
    void prepare (int maxFrames) override
    {
        for (auto& b : blocks)
        {
            // The history comes first because the convolution is prepared with its stride.
            b->history.prepare (b->conv.getInChannels(), b->conv.getLookback(), maxFrames);
            b->conv.prepare (b->history.getStride());
            b->output.prepare (settings.channels, maxFrames);
        }

        head->prepare (maxFrames);
        result.prepare (settings.outChannels, maxFrames);
    }

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        const float* const* input = in;
        // Null marks the first block, which reads the caller's channel pointers; later blocks read
        // rows of the previous block's buffer.
        const float* previous = nullptr;
        std::ptrdiff_t stride = 0;

        for (auto& b : blocks)
        {
            float* h = b->history.beginWrite (n);

            for (int c = 0; c < b->conv.getInChannels(); ++c)
                std::memcpy (h + c * b->history.getStride(), previous != nullptr ? previous + c * stride : input[c],
                             (size_t) n * sizeof (float));

            b->history.endWrite (n);
            // Set only after the copy above, which still needs the previous block's stride.
            stride = b->output.getStride();
            float* y = b->output.get();
            b->conv.process (b->history, y, stride, n);

            for (size_t c = 0; c < b->scale.size(); ++c)
                for (int t = 0; t < n; ++t)
                    y[(std::ptrdiff_t) c * stride + t] = b->scale[c] * y[(std::ptrdiff_t) c * stride + t] + b->offset[c];

            b->activation->apply (y, settings.channels, stride, n);
            previous = y;
        }

        // Needs at least one block, or previous would be null; parse_config ensures it by refusing
        // an empty "dilations" array.
        head->process (previous, result.get(), result.getStride(), n);

        // The caller's output is written only here, after the input was last read in the first
        // block, so the two may share buffers.
        for (int o = 0; o < settings.outChannels; ++o)
            std::memcpy (out[o], result.row (o), (size_t) n * sizeof (float));
    }

private:
    const Settings settings;
    std::vector<std::unique_ptr<Block>> blocks;
    std::unique_ptr<Conv1x1> head;
    SignalBlock result;
};
} // namespace

// Must mirror what the constructors of Block and ConvNet take from the reader. Batchnorm adds four
// values per channel and one eps: 33 for 8 channels.
size_t Settings::weightCount() const noexcept
{
    size_t count = 0;

    for (size_t i = 0; i < dilations.size(); ++i)
    {
        const int in = i == 0 ? inChannels : channels;
        count += Conv1D::weightCount (in, channels, 2, ! batchnorm, groups);

        if (batchnorm)
            count += 4 * (size_t) channels + 1;
    }

    return count + Conv1x1::weightCount (channels, outChannels, true, 1);
}

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double)
{
    Settings s;
    s.channels = config::readInt (config, "channels", "ConvNet", 1, limits::maxChannels);
    s.dilations = config::readIntArray (config, "dilations", "ConvNet", 1, limits::maxDilation, (size_t) limits::maxLayers);
    s.batchnorm = config::readBool (config, "batchnorm", "ConvNet");
    s.activation = activations::parse_activation (config::require (config, "activation", "ConvNet"));
    s.groups = config::readIntOr (config, "groups", 1, "ConvNet", 1, limits::maxChannels);
    s.inChannels = config::readIntOr (config, "in_channels", 1, "ConvNet", 1, limits::maxChannels);
    s.outChannels = config::readIntOr (config, "out_channels", 1, "ConvNet", 1, limits::maxChannels);

    // The head is built with one group, so out_channels has no such condition.
    if (s.channels % s.groups != 0 || s.inChannels % s.groups != 0)
        throw std::runtime_error ("ConvNet: channels and in_channels must be divisible by groups");

    // Summed in long long so that the total cannot overflow before it is compared; it is the same
    // sum that GetPrewarmSamples returns.
    long long field = 1;

    for (const int d : s.dilations)
        field += d;

    if (field > limits::maxReceptiveField)
        throw std::runtime_error ("ConvNet: the receptive field is larger than " + std::to_string (limits::maxReceptiveField));

    return std::make_unique<SettingsConfig<Settings>> (std::move (s), create);
}

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate)
{
    // Comes before the construction, which hands out the weights by position and relies on their
    // number being right.
    config::checkWeightCount ("ConvNet", settings.weightCount(), weights.size());

    return std::make_unique<ConvNet> (settings, weights, expectedSampleRate);
}

} // namespace nam::convnet
