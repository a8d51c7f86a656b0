#pragma once

#include "nam/Activations.h"
#include "nam/ModelConfig.h"

#include <array>

namespace nam::wavenet
{

enum class GatingMode { none, gated, blended };

/** The eight places where a layer can modulate a signal by the condition. */
enum FilmSlot
{
    convPre, convPost, inputMixinPre, inputMixinPost, activationPre, activationPost, layer1x1Post, head1x1Post,
    numFilmSlots
};

struct FilmSettings
{
    bool active = false;
    bool shift = true;
    int groups = 1;
};

struct LayerSettings
{
    int kernelSize = 1;
    int dilation = 1;
    activations::ActivationSpec activation;
    GatingMode gating = GatingMode::none;
    activations::ActivationSpec secondary;  // for gated and blended layers
};

struct LayerArraySettings
{
    int inputSize = 1, conditionSize = 1, channels = 1, bottleneck = 1;
    int headOutChannels = 1, headKernelSize = 1, headDilation = 1;
    bool headBias = false;
    int groupsInput = 1, groupsInputMixin = 1;
    bool layer1x1Active = true;
    int layer1x1Groups = 1;
    bool head1x1Active = false;
    int head1x1OutChannels = 1, head1x1Groups = 1;
    std::array<FilmSettings, numFilmSlots> films {};
    std::vector<LayerSettings> layers;

    bool slimmable = false;
    std::vector<int> allowedChannels;

    /** Width of the skip signal each layer adds to the head. */
    int headWidth() const noexcept { return head1x1Active ? head1x1OutChannels : bottleneck; }
};

/** Rows of a layer's dilated convolution: twice the bottleneck for gated and blended layers. */
int gated_width (const LayerArraySettings& array, const LayerSettings& layer) noexcept;

/** The number of channels a FiLM in the given slot modulates. */
int film_width (const LayerArraySettings& array, const LayerSettings& layer, int slot) noexcept;

/** The optional head after the last layer array: activation then convolution, per block. */
struct PostHeadSettings
{
    bool present = false;
    int inChannels = 1, channels = 1, outChannels = 1;
    std::vector<int> kernelSizes;
    activations::ActivationSpec activation;
};

struct Settings
{
    int inChannels = 1;
    std::vector<LayerArraySettings> arrays;
    PostHeadSettings postHead;
    nlohmann::json conditionDsp;  // a complete nested model, or null
};

/** The shape of one block of the flat weight list, in file order. */
struct BlockShape
{
    int out = 0, in = 0, taps = 1, groups = 1;
    bool bias = false;

    size_t count() const noexcept { return (size_t) out * (size_t) (in / groups) * (size_t) taps + (bias ? (size_t) out : 0); }
};

/** Every weight block of the model in file order, ending with the head scale. */
std::vector<BlockShape> weight_layout (const Settings& settings);

/** Reads and checks a WaveNet "config". */
Settings parse_settings (const nlohmann::json& config);

std::unique_ptr<ModelConfig> parse_config (const nlohmann::json& config, double sampleRate);

/** The receptive field of the network, not counting a condition DSP. */
int receptive_field (const Settings& settings);

/** For a slimmable WaveNet: the settings and weights of the model cut to the
    given channel count of each array. */
Settings slim_settings (const Settings& full, const std::vector<int>& channelsPerArray);
std::vector<float> slim_weights (const Settings& full, const Settings& slim, const std::vector<float>& weights);

/** Channel counts per array for a slimmable size in [0, 1]. */
std::vector<int> channels_for_size (const Settings& full, double size);

/** Builds a WaveNet DSP (slimmable when an array asks for it). */
std::unique_ptr<DSP> create (const Settings& settings, const std::vector<float>& weights, double expectedSampleRate);

} // namespace nam::wavenet
