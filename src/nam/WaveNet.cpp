/*
 * Builds and runs a WaveNet: a chain of layer arrays, an optional stack of convolutions behind
 * them, and an optional nested model that supplies the condition signal. create checks the weight
 * count, and the constructors then draw from one WeightReader, so the order of construction is the
 * order of the weights. prepare sizes the histories and work blocks for the largest block and has
 * to run before any processing. Within a block each array passes its residual stream and its head
 * output on to the next. If any array is slimmable, a wrapper holds the network and rebuilds it at
 * other channel counts.
 */
#include "nam/WaveNet.h"

#include "nam/ConfigReading.h"
#include "nam/Convolution.h"
#include "nam/GetDsp.h"
#include "nam/Kernels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nam::wavenet
{
namespace
{
// Strides count floats from one row to the next, not bytes. They are given separately because a
// history and a signal block can differ in stride. The two ranges must not overlap, as memcpy
// requires.
void copyRows (const float* from, std::ptrdiff_t fromStride, float* to, std::ptrdiff_t toStride, int rows, int n) noexcept
{
    for (int r = 0; r < rows; ++r)
        std::memcpy (to + r * toStride, from + r * fromStride, (size_t) n * sizeof (float));
}

void addRows (const float* from, float* to, std::ptrdiff_t stride, int rows, int n) noexcept
{
    for (int r = 0; r < rows; ++r)
    {
        const float* f = from + r * stride;
        float* t = to + r * stride;
        kernels::elementWise (n, [=] (int i) { t[i] += f[i]; });
    }
}

/** target += film (map (input)), or target += map (input) without a film. */
void addMapped (const Conv1x1& map, Film* film, const float* input, const float* c, float* target, float* scratch,
                std::ptrdiff_t stride, int n) noexcept
{
    if (film == nullptr)
    {
        // Without a film the map adds straight into the target and scratch stays unused.
        map.accumulate (input, target, stride, n);
        return;
    }

    // The film must see only the mapped signal, not what target already holds, so the map writes
    // to scratch, the film works there in place, and the sum comes last.
    map.process (input, scratch, stride, n);
    film->process (c, scratch, scratch, stride, n);
    addRows (scratch, target, stride, map.getOutChannels(), n);
}

/** Scratch shared by the layers of a network, which run one after another. */
struct Scratch
{
    // Sized in Network::prepare for the widest array, because arrays of different widths use the
    // same blocks.
    SignalBlock gated, mixin, activated, residual, head, condition;
};

// One step of the residual chain: convolve the stream's history, mix in the condition, activate,
// then feed the result back to the stream and on to the head sum. The history is the only signal
// it keeps between blocks.
class Layer
{
public:
    // Weights are taken in the order conv, mixin, layer1x1, head1x1, then the films by slot. conv
    // and mixin are initialised in the order the class declares them, not the order of this list,
    // so swapping those declarations would give each the other's weights. Inactive parts take
    // none.
    Layer (const LayerArraySettings& a, const LayerSettings& s, WeightReader& reader)
        : channels (a.channels), bottleneck (a.bottleneck), headWidth (a.headWidth()), gating (s.gating),
          conv (a.channels, gated_width (a, s), s.kernelSize, s.dilation, true, a.groupsInput, reader),
          mixin (a.conditionSize, gated_width (a, s), false, a.groupsInputMixin, reader)
    {
        if (a.layer1x1Active)
            layer1x1 = std::make_unique<Conv1x1> (a.bottleneck, a.channels, true, a.layer1x1Groups, reader);

        if (a.head1x1Active)
            head1x1 = std::make_unique<Conv1x1> (a.bottleneck, a.head1x1OutChannels, true, a.head1x1Groups, reader);

        for (int f = 0; f < numFilmSlots; ++f)
        {
            const auto& film = a.films[(size_t) f];

            if (film.active)
                films[(size_t) f] = std::make_unique<Film> (a.conditionSize, film_width (a, s, f), film.shift, film.groups, reader);
        }

        activation = activations::make_activation (s.activation, a.bottleneck);

        if (gating != GatingMode::none)
            secondary = activations::make_activation (s.secondary, a.bottleneck);
    }

    void prepare (int maxFrames)
    {
        // Has to come first: conv.prepare needs the stride that the history settles here.
        history.prepare (channels, conv.getLookback(), maxFrames);
        conv.prepare (history.getStride());
        mixin.prepare (maxFrames);

        if (layer1x1)
            layer1x1->prepare (maxFrames);

        if (head1x1)
            head1x1->prepare (maxFrames);

        for (auto& film : films)
            if (film)
                film->prepare (maxFrames);
    }

    void clear() noexcept { history.clear(); }
    bool copyStateFrom (const Layer& other) noexcept { return history.copyFrom (other.history); }

    /** x: the residual stream (channels rows), updated in place; c: the condition;
        skip: the head accumulator, to which this layer adds its head output. */
    void process (float* x, const float* c, float* skip, Scratch& scratch, std::ptrdiff_t stride, int n) noexcept
    {
        // The history gets its own copy of the stream, because x is changed further down while
        // later blocks still need the values from before that change.
        float* u = history.beginWrite (n);

        if (auto* film = films[convPre].get())
            film->process (c, x, u, history.getStride(), n);
        else
            copyRows (x, stride, u, history.getStride(), channels, n);

        // Closes the write before conv reads the new frames together with the older ones.
        history.endWrite (n);

        float* z = scratch.gated.get();
        conv.process (history, z, stride, n);

        if (auto* film = films[convPost].get())
            film->process (c, z, z, stride, n);

        // c is shared by all layers, so a film on the mixin's input writes to scratch and leaves c
        // as it was. Here the condition serves both as the signal and as what modulates it.
        const float* mixinInput = c;

        if (auto* film = films[inputMixinPre].get())
        {
            film->process (c, c, scratch.condition.get(), stride, n);
            mixinInput = scratch.condition.get();
        }

        // Adds onto the convolution output in z, so both parts pass through the activation as one
        // sum.
        addMapped (mixin, films[inputMixinPost].get(), mixinInput, c, z, scratch.mixin.get(), stride, n);

        if (auto* film = films[activationPre].get())
            film->process (c, z, z, stride, n);

        float* a = z;  // the activated signal lands in the first bottleneck rows
        // Used only with gating, when z has twice the bottleneck rows: with a bottleneck of 8,
        // rows 0 to 7 are the signal and rows 8 to 15 the gate.
        float* zBottom = z + bottleneck * stride;

        switch (gating)
        {
            case GatingMode::none:
                activation->apply (z, bottleneck, stride, n);
                break;

            case GatingMode::gated:
                activation->apply (z, bottleneck, stride, n);
                secondary->apply (zBottom, bottleneck, stride, n);

                // Multiplies each signal row by the gate row `bottleneck` rows below it, leaving
                // the product in the top half.
                for (int r = 0; r < bottleneck; ++r)
                {
                    float* top = z + r * stride;
                    const float* bottom = zBottom + r * stride;
                    kernels::elementWise (n, [=] (int t) { top[t] *= bottom[t]; });
                }

                break;

            case GatingMode::blended:
            {
                // The blend needs the signal both before and after activation, so the activation
                // runs on a copy and z keeps the plain values.
                float* activated = scratch.activated.get();
                copyRows (z, stride, activated, stride, bottleneck, n);
                activation->apply (activated, bottleneck, stride, n);
                secondary->apply (zBottom, bottleneck, stride, n);

                for (int r = 0; r < bottleneck; ++r)
                {
                    float* top = z + r * stride;
                    const float* alpha = zBottom + r * stride;
                    const float* on = activated + r * stride;
                    // alpha 1 gives the activated signal and alpha 0 the plain one. With alpha
                    // 0.25, on 0.8 and top 0.4 the result is 0.2 + 0.3 = 0.5.
                    kernels::elementWise (n, [=] (int t) { top[t] = alpha[t] * on[t] + (1.0f - alpha[t]) * top[t]; });
                }

                break;
            }
        }

        // Acts before the signal splits, so it reaches both the residual stream and the head.
        if (auto* film = films[activationPost].get())
            film->process (c, a, a, stride, n);

        // Without a layer 1x1 x stays untouched, and the next layer sees the same stream as this
        // one.
        if (layer1x1)
        {
            // The modulation after the layer 1x1 only takes part in blended layers.
            auto* film = gating == GatingMode::blended ? films[layer1x1Post].get() : nullptr;
            addMapped (*layer1x1, film, a, c, x, scratch.residual.get(), stride, n);
        }

        if (head1x1)
        {
            addMapped (*head1x1, films[head1x1Post].get(), a, c, skip, scratch.head.get(), stride, n);
        }
        else
        {
            // The activated rows go in as they are, so skip needs at least `bottleneck` rows in
            // this case.
            addRows (a, skip, stride, bottleneck, n);
        }
    }

private:
    const int channels, bottleneck, headWidth;
    const GatingMode gating;
    // Keep conv ahead of mixin: the declaration order decides which reads its weights first.
    Conv1D conv;
    Conv1x1 mixin;
    std::unique_ptr<Conv1x1> layer1x1, head1x1;
    std::array<std::unique_ptr<Film>, numFilmSlots> films;
    std::unique_ptr<activations::Activation> activation, secondary;
    History history;
};

// Maps its input to the residual width, runs the layers over that stream while they add to skip,
// and convolves skip into the head output.
class LayerArray
{
public:
    // Weight order: rechannel, the layers from first to last, then the head convolution.
    LayerArray (const LayerArraySettings& a, WeightReader& reader)
        : settings (a), rechannel (a.inputSize, a.channels, false, 1, reader)
    {
        for (const auto& layer : a.layers)
            layers.emplace_back (a, layer, reader);

        headRechannel = std::make_unique<Conv1D> (a.headWidth(), a.headOutChannels, a.headKernelSize, a.headDilation,
                                                  a.headBias, 1, reader);
    }

    void prepare (int maxFrames)
    {
        rechannel.prepare (maxFrames);

        for (auto& layer : layers)
            layer.prepare (maxFrames);

        // The head convolution can look back as well, so the skip sum needs a history whose stride
        // is known before headRechannel is prepared.
        headHistory.prepare (settings.headWidth(), headRechannel->getLookback(), maxFrames);
        headRechannel->prepare (headHistory.getStride());
        residual.prepare (settings.channels, maxFrames);
        skip.prepare (settings.headWidth(), maxFrames);
        headOutput.prepare (settings.headOutChannels, maxFrames);
    }

    void clear() noexcept
    {
        for (auto& layer : layers)
            layer.clear();

        headHistory.clear();
    }

    bool copyStateFrom (const LayerArray& other) noexcept
    {
        if (other.layers.size() != layers.size())
            return false;

        for (size_t i = 0; i < layers.size(); ++i)
            if (! layers[i].copyStateFrom (other.layers[i]))
                return false;

        return headHistory.copyFrom (other.headHistory);
    }

    /** input: input_size rows; previousHead: the head output of the array before, or null. */
    void process (const float* input, const float* previousHead, const float* c, Scratch& scratch, int n) noexcept
    {
        // This one stride also addresses skip, headOutput, the scratch blocks and the previous
        // array's head. That relies on blocks prepared for the same maxFrames having equal
        // strides.
        const auto stride = residual.getStride();
        rechannel.process (input, residual.get(), stride, n);

        // Starting from the previous head carries the head sum along the chain. headWidth() rows
        // are read from it, so the array before must give at least that many. The first array has
        // to zero skip, which still holds the sum of the last block.
        if (previousHead != nullptr)
            copyRows (previousHead, stride, skip.get(), stride, settings.headWidth(), n);
        else
            for (int r = 0; r < settings.headWidth(); ++r)
                std::fill (skip.row (r), skip.row (r) + n, 0.0f);

        // Order matters: each layer reads the stream as the one before left it.
        for (auto& layer : layers)
            layer.process (residual.get(), c, skip.get(), scratch, stride, n);

        float* h = headHistory.beginWrite (n);
        copyRows (skip.get(), stride, h, headHistory.getStride(), settings.headWidth(), n);
        headHistory.endWrite (n);
        headRechannel->process (headHistory, headOutput.get(), stride, n);
    }

    // The residual stream after the last layer, valid until the next process call overwrites it.
    const float* output() const noexcept { return residual.get(); }
    // Not const, because Network scales the last array's head in place.
    float* headOut() noexcept { return headOutput.get(); }

private:
    const LayerArraySettings settings;
    Conv1x1 rechannel;
    std::vector<Layer> layers;
    std::unique_ptr<Conv1D> headRechannel;
    History headHistory;
    SignalBlock residual, skip, headOutput;
};

/** The convolutions after the last layer array, each preceded by the activation. */
class PostHead
{
public:
    PostHead (const PostHeadSettings& p, WeightReader& reader) : activation (activations::make_activation (p.activation, 1))
    {
        for (size_t i = 0; i < p.kernelSizes.size(); ++i)
        {
            // Widths chain from block to block: three kernels give inChannels to channels,
            // channels to channels, channels to outChannels. A single kernel goes straight from
            // inChannels to outChannels.
            const bool last = i + 1 == p.kernelSizes.size();
            blocks.emplace_back (std::make_unique<Block> (i == 0 ? p.inChannels : p.channels,
                                                          last ? p.outChannels : p.channels, p.kernelSizes[i], reader));
        }
    }

    void prepare (int maxFrames)
    {
        for (auto& b : blocks)
        {
            // As in Layer, the history comes first because the convolution needs its stride.
            b->history.prepare (b->conv.getInChannels(), b->conv.getLookback(), maxFrames);
            b->conv.prepare (b->history.getStride());
            b->output.prepare (b->conv.getOutChannels(), maxFrames);
        }
    }

    void clear() noexcept
    {
        for (auto& b : blocks)
            b->history.clear();
    }

    bool copyStateFrom (const PostHead& other) noexcept
    {
        if (other.blocks.size() != blocks.size())
            return false;

        for (size_t i = 0; i < blocks.size(); ++i)
            if (! blocks[i]->history.copyFrom (other.blocks[i]->history))
                return false;

        return true;
    }

    /** Returns the output block (out_channels rows of the given stride). */
    const float* process (const float* input, std::ptrdiff_t stride, int n) noexcept
    {
        for (auto& b : blocks)
        {
            float* h = b->history.beginWrite (n);
            copyRows (input, stride, h, b->history.getStride(), b->conv.getInChannels(), n);
            // Activates only the n new frames, inside the history. The caller's input stays
            // unchanged, and older frames, activated when they were written, are not activated
            // twice.
            activation->apply (h, b->conv.getInChannels(), b->history.getStride(), n);
            b->history.endWrite (n);
            b->conv.process (b->history, b->output.get(), stride, n);
            // Each output feeds the next block. With no blocks at all, the caller's own input
            // pointer would be returned.
            input = b->output.get();
        }

        return input;
    }

private:
    struct Block
    {
        // Dilation 1, with a bias and a single group.
        Block (int in, int out, int kernel, WeightReader& reader) : conv (in, out, kernel, 1, true, 1, reader) {}
        Conv1D conv;
        History history;
        SignalBlock output;
    };

    std::unique_ptr<activations::Activation> activation;
    std::vector<std::unique_ptr<Block>> blocks;
};

//==============================================================================
class Network final : public DSP
{
public:
    // Weights are read as the arrays in order, then the post head, then one last value, the head
    // scale. The post head, if present, sets the number of output channels; otherwise the last
    // array does.
    Network (const Settings& s, const std::vector<float>& weights, double expectedSampleRate)
        : DSP (s.inChannels, s.postHead.present ? s.postHead.outChannels : s.arrays.back().headOutChannels,
               expectedSampleRate),
          settings (s)
    {
        WeightReader reader (weights);

        for (const auto& a : s.arrays)
            arrays.push_back (std::make_unique<LayerArray> (a, reader));

        if (s.postHead.present)
            postHead = std::make_unique<PostHead> (s.postHead, reader);

        headScale = reader.takeOne();

        // A remainder means the constructors read fewer weights than were supplied.
        if (reader.remaining() != 0)
            throw std::runtime_error ("Weight mismatch: " + std::to_string (reader.remaining()) + " weights left over");

        if (! s.conditionDsp.is_null())
        {
            conditionDsp = get_dsp (s.conditionDsp);

            // The nested model runs on the same frames with no resampling between, so the rates
            // must be equal. The comparison is exact: an unknown rate of -1 matches only another
            // -1.
            if (conditionDsp->GetExpectedSampleRate() != expectedSampleRate)
                throw std::runtime_error ("Condition DSP expected sample rate ("
                                          + std::to_string (conditionDsp->GetExpectedSampleRate())
                                          + ") doesn't match WaveNet expected sample rate ("
                                          + std::to_string (expectedSampleRate) + ")");

            if (conditionDsp->NumInputChannels() != s.inChannels)
                throw std::runtime_error ("Condition DSP takes " + std::to_string (conditionDsp->NumInputChannels())
                                          + " input channels, the WaveNet " + std::to_string (s.inChannels));

            // processBlock hands the nested model one pointer per condition row, so its output
            // count must equal that number.
            if (conditionDsp->NumOutputChannels() != s.arrays[0].conditionSize)
                throw std::runtime_error ("Condition DSP gives " + std::to_string (conditionDsp->NumOutputChannels())
                                          + " channels, the layer arrays expect "
                                          + std::to_string (s.arrays[0].conditionSize));

            // Prewarming this network runs the nested model too, through processBlock, so a
            // prewarm of its own on reset would be repeated work.
            conditionDsp->SetPrewarmOnReset (false);
        }
    }

    int GetPrewarmSamples() const override
    {
        // The nested model has to settle before its output is a valid condition, so the lengths
        // add up. With a receptive field of 4093 the result is 4094 alone, or 6093 with a nested
        // model that asks for 2000.
        return (conditionDsp != nullptr ? conditionDsp->GetPrewarmSamples() : 1) + receptive_field (settings);
    }

    // The state is the histories; everything else is rewritten by each block.
    bool CopyStateFrom (const DSP& other) noexcept override
    {
        // Only another Network of the same shape will do; the histories check the rest as they are
        // copied.
        const auto* twin = dynamic_cast<const Network*> (&other);

        if (twin == nullptr || twin == this || twin->arrays.size() != arrays.size()
            || (twin->postHead == nullptr) != (postHead == nullptr) || (twin->conditionDsp == nullptr) != (conditionDsp == nullptr))
            return false;

        if (conditionDsp != nullptr && ! conditionDsp->CopyStateFrom (*twin->conditionDsp))
            return false;

        // Copying stops at the first mismatch, so after false some histories may already hold the
        // other network's signal.
        for (size_t i = 0; i < arrays.size(); ++i)
            if (! arrays[i]->copyStateFrom (*twin->arrays[i]))
                return false;

        return postHead == nullptr || postHead->copyStateFrom (*twin->postHead);
    }

protected:
    void prepare (int maxFrames) override
    {
        int gatedRows = 1, maxChannels = 1, maxHead = 1;

        for (const auto& a : settings.arrays)
        {
            // Twice the bottleneck leaves room for the gate rows, whether or not a layer is gated.
            // Bottlenecks of 8 and 4 give 16 rows.
            gatedRows = std::max (gatedRows, 2 * a.bottleneck);
            maxChannels = std::max (maxChannels, a.channels);
            maxHead = std::max (maxHead, a.headWidth());
        }

        const int conditionRows = settings.arrays[0].conditionSize;
        scratch.gated.prepare (gatedRows, maxFrames);
        scratch.mixin.prepare (gatedRows, maxFrames);
        scratch.activated.prepare (gatedRows, maxFrames);
        scratch.residual.prepare (maxChannels, maxFrames);
        scratch.head.prepare (maxHead, maxFrames);
        scratch.condition.prepare (conditionRows, maxFrames);
        input.prepare (settings.inChannels, maxFrames);
        condition.prepare (conditionRows, maxFrames);
        conditionPointers.resize ((size_t) conditionRows);

        // Taken anew on each prepare, since sizing the block can move its memory.
        for (int r = 0; r < conditionRows; ++r)
            conditionPointers[(size_t) r] = condition.row (r);

        for (auto& a : arrays)
        {
            a->prepare (maxFrames);
            // Starts from silence, so nothing from before the reset sounds in the next block.
            a->clear();
        }

        if (postHead)
        {
            postHead->prepare (maxFrames);
            postHead->clear();
        }

        if (conditionDsp)
            conditionDsp->Reset (GetSampleRate(), maxFrames);
    }

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        const auto stride = input.getStride();

        // The layers find a row as base + r * stride, while the caller passes separate channel
        // pointers, so the channels are first gathered in one block.
        for (int c = 0; c < settings.inChannels; ++c)
            std::memcpy (input.row (c), in[c], (size_t) n * sizeof (float));

        // Without a nested model the input itself is the condition.
        const float* c = input.get();

        if (conditionDsp)
        {
            // Writes into the rows of `condition` through conditionPointers, and must finish
            // before the first array reads c.
            conditionDsp->process (in, conditionPointers.data(), n);
            c = condition.get();
        }

        const float* arrayInput = input.get();
        const float* previousHead = nullptr;

        // The residual stream and the head travel side by side; c is the same for every array.
        for (auto& a : arrays)
        {
            a->process (arrayInput, previousHead, c, scratch, n);
            arrayInput = a->output();
            previousHead = a->headOut();
        }

        // Only the last head is scaled, since it already carries the sums of the arrays before it.
        // Scaling in place is harmless because the next block rewrites it.
        float* head = arrays.back()->headOut();
        const int headRows = settings.arrays.back().headOutChannels;

        for (int r = 0; r < headRows; ++r)
        {
            float* row = head + r * stride;
            // A local copy lets the lambda capture a plain float. With the member it would capture
            // this, and the compiler might have to reload headScale after each write to row.
            const float scale = headScale;
            kernels::elementWise (n, [=] (int t) { row[t] *= scale; });
        }

        const float* result = postHead ? postHead->process (head, stride, n) : head;

        for (int r = 0; r < NumOutputChannels(); ++r)
            std::memcpy (out[r], result + r * stride, (size_t) n * sizeof (float));
    }

private:
    const Settings settings;
    std::vector<std::unique_ptr<LayerArray>> arrays;
    std::unique_ptr<PostHead> postHead;
    std::unique_ptr<DSP> conditionDsp;
    float headScale = 1.0f;

    Scratch scratch;
    SignalBlock input, condition;
    std::vector<float*> conditionPointers;
};

//==============================================================================
class SlimmableWaveNet final : public DSP, public SlimmableModel
{
public:
    // Starts at full size. The full settings and weights are kept because every other size is cut
    // from them, not from the current network, so returning to a larger size loses nothing.
    SlimmableWaveNet (const Settings& s, std::vector<float> weights, double expectedSampleRate)
        : DSP (s.inChannels, s.arrays.back().headOutChannels, expectedSampleRate), full (s), fullWeights (std::move (weights))
    {
        current = channels_for_size (full, 1.0);
        inner = std::make_unique<Network> (full, fullWeights, expectedSampleRate);
        inner->SetPrewarmOnReset (false);
    }

    void SetSlimmableSize (double size) override
    {
        const auto channels = channels_for_size (full, size);

        // Sizes that select the same channel counts keep the running network, along with its
        // signal history.
        if (channels == current)
            return;

        const auto slim = slim_settings (full, channels);
        auto next = std::make_unique<Network> (slim, slim_weights (full, slim, fullWeights), GetExpectedSampleRate());
        next->SetPrewarmOnReset (false);

        // Before the first reset there is no buffer size to prepare for; the later reset reaches
        // the network through prepare.
        if (GetMaxBufferSize() > 0)
        {
            next->Reset (GetSampleRate(), GetMaxBufferSize());

            // The new network starts with empty histories, so it is prewarmed before it takes
            // over.
            if (GetPrewarmOnReset())
                next->prewarm();
        }

        // Comes last, so an exception while building or resetting leaves the old network and
        // `current` in place. The swap takes no lock here and destroys the old network, so it must
        // not overlap with processing.
        inner = std::move (next);
        current = channels;
    }

    std::vector<double> GetSlimmableBreakpoints() const override
    {
        std::vector<double> points;

        for (const auto& a : full.arrays)
            if (a.slimmable)
                for (size_t i = 1; i < a.allowedChannels.size(); ++i)
                    points.push_back ((double) i / (double) a.allowedChannels.size());

        // unique removes only neighbouring duplicates, so the points are sorted first. Equal
        // fractions such as 2/4 and 1/2 divide to the same double and merge into one.
        std::sort (points.begin(), points.end());
        points.erase (std::unique (points.begin(), points.end()), points.end());
        return points;
    }

    // The wrapper reports no prewarm of its own; its network prewarms by its receptive field.
    int GetPrewarmSamples() const override { return 0; }
    void prewarm() override { inner->prewarm(); }

protected:
    // The inner network has its prewarm on reset switched off, so this only sizes and clears it.
    void prepare (int maxFrames) override { inner->Reset (GetSampleRate(), maxFrames); }

    void processBlock (const float* const* in, float* const* out, int n) noexcept override
    {
        inner->process (in, out, n);
    }

private:
    const Settings full;
    const std::vector<float> fullWeights;
    std::vector<int> current;
    std::unique_ptr<DSP> inner;
};
} // namespace

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double)
{
    // The sample rate is not used for parsing; the factory receives it later, through
    // SettingsConfig::create.
    return std::make_unique<SettingsConfig<Settings>> (parse_settings (config), create);
}

std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate)
{
    // Adds up the layout from the settings alone, so a wrong weight count is caught before any
    // network is built.
    size_t expected = 0;

    for (const auto& block : weight_layout (settings))
        expected += block.count();

    config::checkWeightCount ("WaveNet", expected, weights.size());

    // One slimmable array is enough to need the wrapper.
    const bool slimmable = std::any_of (settings.arrays.begin(), settings.arrays.end(), [] (auto& a) { return a.slimmable; });

    if (slimmable)
        return std::make_unique<SlimmableWaveNet> (settings, weights, expectedSampleRate);

    return std::make_unique<Network> (settings, weights, expectedSampleRate);
}

} // namespace nam::wavenet
