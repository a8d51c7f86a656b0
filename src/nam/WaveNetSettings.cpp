/*
 * Turns a WaveNet "config" into checked Settings, lists the weight blocks those settings imply,
 * and cuts a slimmable model down to fewer channels. parse_settings reads the layer arrays first,
 * then the optional post head and condition DSP, then compares the shapes with each other and
 * bounds the history before it returns. weight_layout is the one description of the order of the
 * flat weight list. Slimming runs in sequence: channels_for_size picks a channel count per array,
 * slim_settings derives the smaller shapes, and slim_weights walks the full and slim layouts side
 * by side to copy the weights that remain. Bad input is reported by throwing.
 */
#include "nam/WaveNet.h"

#include "nam/ConfigReading.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nam::wavenet
{
namespace
{
using nlohmann::json;
using config::has;
using config::readBool;
using config::readInt;
using config::readIntOr;

// Indexed by FilmSlot, so the order here must stay that of the enum. Both parsing and the error
// messages in checkShapes look keys up by slot number.
const char* const filmKeys[numFilmSlots] = { "conv_pre_film",         "conv_post_film",      "input_mixin_pre_film",
                                             "input_mixin_post_film", "activation_pre_film", "activation_post_film",
                                             "layer1x1_post_film",    "head1x1_post_film" };

// Needs groups of at least 1, which the readers enforce with their lower bound. BlockShape::count
// divides the inputs by the groups in whole numbers, so 6 inputs in 4 groups would count as 1 per
// row and shift the start of each later block in the weight list.
void checkDivisible (int channels, int groups, const std::string& what)
{
    if (channels % groups != 0)
        throw std::runtime_error (what + ": " + std::to_string (channels) + " channels must be divisible by "
                                  + std::to_string (groups) + " groups");
}

/** A value given once for all layers or as an array with one entry per layer. */
const json& perLayer (const json& value, size_t layer, size_t numLayers, const std::string& what)
{
    // A scalar or object stands for the whole array of layers, so the same value comes back for
    // each layer index.
    if (! value.is_array())
        return value;

    // Checked before indexing, so a list that is too short throws here instead of being read past
    // its end. The result is a reference into the config, which must outlive its use.
    if (value.size() != numLayers)
        throw std::runtime_error (what + " must have one entry per layer (" + std::to_string (numLayers) + ")");

    return value[layer];
}

// Accepts exactly the three lower-case words. A value that is not a string is dumped into the
// message, since get<std::string> could not read it.
GatingMode parseGatingMode (const json& value)
{
    if (! value.is_string())
        throw std::runtime_error ("Invalid gating_mode: " + value.dump());

    const auto text = value.get<std::string>();

    if (text == "none")
        return GatingMode::none;
    if (text == "gated")
        return GatingMode::gated;
    if (text == "blended")
        return GatingMode::blended;

    throw std::runtime_error ("Invalid gating_mode: " + text);
}

// A missing key or a plain false leaves the slot inactive with the default settings. An object
// switches it on unless it says "active": false, so an empty object means active, with shift and
// one group. A bare true or null is rejected.
FilmSettings parseFilm (const json& array, const char* key, const std::string& context)
{
    FilmSettings film;
    const auto found = array.find (key);

    if (found == array.end())
        return film;

    const auto& value = *found;

    if (value.is_boolean() && ! value.get<bool>())
        return film;

    if (! value.is_object())
        throw std::runtime_error (context + ": \"" + key + "\" must be false or an object");

    const auto what = context + " " + key;
    film.active = config::readBoolOr (value, "active", true, what);
    film.shift = config::readBoolOr (value, "shift", true, what);
    film.groups = readIntOr (value, "groups", 1, what, 1, limits::maxChannels);
    return film;
}

// Fills the head fields from the "head" object if there is one, else from the legacy pair of keys.
// The legacy form has no kernel size or dilation, so both keep their default of 1. When both forms
// are given, the object wins.
void parseHead (const json& array, LayerArraySettings& settings, const std::string& context)
{
    if (has (array, "head"))
    {
        const auto& head = array["head"];

        if (! head.is_object())
            throw std::runtime_error (context + ": \"head\" must be an object");

        settings.headOutChannels = readInt (head, "out_channels", context + " head", 1, limits::maxChannels);
        settings.headKernelSize = readInt (head, "kernel_size", context + " head", 1, limits::maxKernelSize);
        settings.headBias = readBool (head, "bias", context + " head");
        settings.headDilation = readIntOr (head, "head_dilation", 1, context + " head", 1, limits::maxDilation);
    }
    else if (has (array, "head_size") && has (array, "head_bias"))
    {
        settings.headOutChannels = readInt (array, "head_size", context, 1, limits::maxChannels);
        settings.headBias = readBool (array, "head_bias", context);
    }
    else
    {
        throw std::runtime_error (context + ": expected 'head' object with out_channels, kernel_size, and bias, "
                                            "or legacy 'head_size' and 'head_bias'");
    }
}

// Reads one layer array and checks what can be judged from that array alone; checkShapes later
// compares it with its neighbours and the model's inputs. The length of "dilations" sets the
// number of layers, and the other per-layer lists must match it.
LayerArraySettings parseLayerArray (const json& array, const std::string& context)
{
    if (! array.is_object())
        throw std::runtime_error (context + ": expected an object");

    LayerArraySettings s;
    s.inputSize = readInt (array, "input_size", context, 1, limits::maxChannels);
    s.conditionSize = readInt (array, "condition_size", context, 1, limits::maxChannels);
    s.channels = readInt (array, "channels", context, 1, limits::maxChannels);
    // Without a "bottleneck" key the layers work at the full channel width, so channels has to be
    // read first.
    s.bottleneck = readIntOr (array, "bottleneck", s.channels, context, 1, limits::maxChannels);

    const auto dilations = config::readIntArray (array, "dilations", context, 1, limits::maxDilation,
                                                 (size_t) limits::maxLayers);
    const size_t numLayers = dilations.size();

    const bool hasKernelSize = has (array, "kernel_size"), hasKernelSizes = has (array, "kernel_sizes");

    if (hasKernelSize && hasKernelSizes)
        throw std::runtime_error (context + ": only one of kernel_size (int) or kernel_sizes (array) may be provided");

    if (! hasKernelSize && ! hasKernelSizes)
        throw std::runtime_error (context + ": one of kernel_size (int) or kernel_sizes (array) is required");

    std::vector<int> kernelSizes;

    // One kernel size is repeated for each layer, so the loop below can index kernelSizes the same
    // way in both cases. With dilations of 1, 2 and 4 and a kernel_size of 3 the list becomes 3,
    // 3, 3.
    if (hasKernelSize)
        kernelSizes.assign (numLayers, readInt (array, "kernel_size", context, 1, limits::maxKernelSize));
    else
        kernelSizes = config::readIntArray (array, "kernel_sizes", context, 1, limits::maxKernelSize, numLayers);

    if (kernelSizes.size() != numLayers)
        throw std::runtime_error (context + ": kernel_sizes must have one entry per dilation");

    const auto& activation = config::require (array, "activation", context);

    // Gating: gating_mode, else the legacy flag (which fixes the secondary to Sigmoid), else none.
    const bool hasGatingMode = has (array, "gating_mode");
    // The legacy flag is not even read when gating_mode is present, so gating_mode wins if both
    // are given.
    const bool legacyGated = ! hasGatingMode && config::readBoolOr (array, "gated", false, context);
    // With the legacy flag a secondary_activation in the config is ignored, which leaves the
    // Sigmoid set in the loop.
    const bool hasSecondary = has (array, "secondary_activation") && ! legacyGated;

    for (size_t i = 0; i < numLayers; ++i)
    {
        LayerSettings layer;
        layer.dilation = dilations[i];
        layer.kernelSize = kernelSizes[i];
        layer.activation = activations::parse_activation (perLayer (activation, i, numLayers, context + " activation"));

        if (hasGatingMode)
            layer.gating = parseGatingMode (perLayer (array["gating_mode"], i, numLayers, context + " gating_mode"));
        else if (legacyGated)
            layer.gating = GatingMode::gated;

        if (layer.gating != GatingMode::none)
        {
            // Sigmoid is the fallback for gated and blended layers. It stays when no secondary
            // activation is given, and also when the entry for this layer is null, so a list can
            // name a secondary for some layers only.
            layer.secondary.type = "Sigmoid";

            if (hasSecondary)
            {
                const auto& secondary = perLayer (array["secondary_activation"], i, numLayers,
                                                  context + " secondary_activation");

                if (! secondary.is_null())
                    layer.secondary = activations::parse_activation (secondary);
            }
        }

        s.layers.push_back (layer);
    }

    s.groupsInput = readIntOr (array, "groups_input", 1, context, 1, limits::maxChannels);
    s.groupsInputMixin = readIntOr (array, "groups_input_mixin", 1, context, 1, limits::maxChannels);

    if (has (array, "layer1x1"))
    {
        const auto& l = array["layer1x1"];
        s.layer1x1Active = readBool (l, "active", context + " layer1x1");
        s.layer1x1Groups = readInt (l, "groups", context + " layer1x1", 1, limits::maxChannels);
    }

    if (has (array, "head1x1"))
    {
        const auto& h = array["head1x1"];
        s.head1x1Active = readBool (h, "active", context + " head1x1");
        s.head1x1OutChannels = readInt (h, "out_channels", context + " head1x1", 1, limits::maxChannels);
        s.head1x1Groups = readInt (h, "groups", context + " head1x1", 1, limits::maxChannels);
    }

    // Without the 1x1 convolution nothing maps the bottleneck width back to the channel width, so
    // the two must agree. slim_settings keeps the same rule when it cuts an array.
    if (! s.layer1x1Active && s.bottleneck != s.channels)
        throw std::invalid_argument ("When layer1x1.active is false, bottleneck (" + std::to_string (s.bottleneck)
                                     + ") must equal channels (" + std::to_string (s.channels) + ")");

    parseHead (array, s, context);

    // Slot order again: the films end up at the index that weight_layout and film_width use for
    // them.
    for (int f = 0; f < numFilmSlots; ++f)
        s.films[(size_t) f] = parseFilm (array, filmKeys[f], context);

    // A FiLM on a stage that does not exist would still get a block in weight_layout, so it is
    // refused here, as is the matching case for head1x1 below.
    if (s.films[layer1x1Post].active && ! s.layer1x1Active)
        throw std::runtime_error (context + ": layer1x1_post_film needs an active layer1x1");

    if (s.films[head1x1Post].active && ! s.head1x1Active)
        throw std::runtime_error (context + ": head1x1_post_film needs an active head1x1");

    if (has (array, "slimmable"))
    {
        const auto& slim = array["slimmable"];
        const auto method = slim.is_object() && slim.contains ("method") ? slim["method"].get<std::string>() : "";

        if (! method.empty() && method != "slice_channels_uniform")
            throw std::runtime_error ("SlimmableWavenet: unsupported slimmable method '" + method + "'");

        // An entry without a method leaves the array at its fixed width, even if it carries
        // kwargs.
        if (! method.empty())
        {
            s.slimmable = true;

            if (slim.contains ("kwargs") && has (slim["kwargs"], "allowed_channels"))
            {
                s.allowedChannels = config::readIntArray (slim["kwargs"], "allowed_channels", context + " slimmable", 1,
                                                          limits::maxChannels, (size_t) limits::maxChannels);
            }
            else
            {
                // With no list given, each count up to the full width is allowed: 4 channels give
                // 1, 2, 3, 4.
                for (int c = 1; c <= s.channels; ++c)
                    s.allowedChannels.push_back (c);
            }

            // channels_for_size picks an entry by its position, so ascending order is what makes a
            // larger size never yield fewer channels. Equal neighbours are rejected too.
            for (size_t i = 1; i < s.allowedChannels.size(); ++i)
                if (s.allowedChannels[i] <= s.allowedChannels[i - 1])
                    throw std::runtime_error ("SlimmableWavenet: allowed_channels must be strictly ascending");

            // This makes the largest size select the full model, since channels_for_size returns
            // the last entry for a size of 1.
            if (s.allowedChannels.back() != s.channels)
                throw std::runtime_error ("SlimmableWavenet: last allowed_channels entry must equal the full channel "
                                          "count for that array");
        }
    }

    return s;
}

// Compares the arrays with each other, with the model's inputs and with their group counts. It
// runs once the whole config is read, because each array after the first is held against the one
// before it, and because a condition DSP lifts the rule that condition_size equals in_channels.
void checkShapes (const Settings& s, bool hasConditionDsp)
{
    const auto& arrays = s.arrays;

    for (size_t i = 0; i < arrays.size(); ++i)
    {
        const auto& a = arrays[i];
        const auto context = "Layer array " + std::to_string (i);

        if (i == 0 && a.inputSize != s.inChannels)
            throw std::runtime_error (context + ": input_size (" + std::to_string (a.inputSize)
                                      + ") doesn't match the model's in_channels (" + std::to_string (s.inChannels) + ")");

        // These links between neighbours are also what slim_settings rebuilds: the previous
        // array's channels are this one's input size, and this one's channels are the previous
        // one's head size.
        if (i > 0)
        {
            const auto& previous = arrays[i - 1];

            if (a.channels != previous.headOutChannels)
                throw std::runtime_error (context + ": channels (" + std::to_string (a.channels)
                                          + ") doesn't match the head size of the preceding array ("
                                          + std::to_string (previous.headOutChannels) + ")");

            if (a.inputSize != previous.channels)
                throw std::runtime_error (context + ": input_size (" + std::to_string (a.inputSize)
                                          + ") doesn't match the channels of the preceding array ("
                                          + std::to_string (previous.channels) + ")");

            if (a.headWidth() != previous.headOutChannels)
                throw std::runtime_error (context + ": the width of its skip signal (" + std::to_string (a.headWidth())
                                          + ") doesn't match the head size of the preceding array ("
                                          + std::to_string (previous.headOutChannels) + ")");
        }

        // The arrays share one condition signal width, so the first array's value serves as the
        // reference for the rest.
        if (a.conditionSize != arrays[0].conditionSize)
            throw std::runtime_error (context + ": every array needs the same condition_size");

        if (! hasConditionDsp && a.conditionSize != s.inChannels)
            throw std::runtime_error (context + ": condition_size (" + std::to_string (a.conditionSize)
                                      + ") must equal in_channels without a condition DSP");

        // The divisibility checks sit inside the layer loop because gating can differ per layer,
        // and with it the width. With a bottleneck of 3 and 2 groups, a gated layer passes at 6
        // rows while an ungated one fails at 3.
        for (const auto& layer : a.layers)
        {
            const int gatedWidth = gated_width (a, layer);
            checkDivisible (a.channels, a.groupsInput, context + " groups_input");
            checkDivisible (gatedWidth, a.groupsInput, context + " groups_input");
            checkDivisible (a.conditionSize, a.groupsInputMixin, context + " groups_input_mixin");
            checkDivisible (gatedWidth, a.groupsInputMixin, context + " groups_input_mixin");

            for (int f = 0; f < numFilmSlots; ++f)
            {
                const auto& film = a.films[(size_t) f];

                if (film.active)
                {
                    checkDivisible (a.conditionSize, film.groups, context + " " + filmKeys[f]);
                    // With shift on, a FiLM produces two values per modulated channel, a scale and
                    // a shift, so the doubled row count is what must divide. A width of 8 with
                    // shift gives 16 rows, which 4 groups can split and 3 cannot.
                    checkDivisible ((film.shift ? 2 : 1) * film_width (a, layer, f), film.groups,
                                    context + " " + filmKeys[f]);
                }
            }
        }

        if (a.layer1x1Active)
        {
            checkDivisible (a.bottleneck, a.layer1x1Groups, context + " layer1x1");
            checkDivisible (a.channels, a.layer1x1Groups, context + " layer1x1");
        }

        if (a.head1x1Active)
        {
            checkDivisible (a.bottleneck, a.head1x1Groups, context + " head1x1");
            checkDivisible (a.head1x1OutChannels, a.head1x1Groups, context + " head1x1");
        }
    }
}

// Takes the head size of the last layer array as the default for in_channels. If the config states
// in_channels itself, it must agree with that size, so the key can confirm the value but not
// change it.
PostHeadSettings parsePostHead (const json& head, int lastHeadSize)
{
    PostHeadSettings p;
    p.present = true;
    p.channels = readInt (head, "channels", "Post-stack head", 1, limits::maxChannels);
    p.outChannels = readInt (head, "out_channels", "Post-stack head", 1, limits::maxChannels);
    p.kernelSizes = config::readIntArray (head, "kernel_sizes", "Post-stack head", 1, limits::maxKernelSize,
                                          (size_t) limits::maxLayers);
    p.activation = activations::parse_activation (config::require (head, "activation", "Post-stack head"));
    p.inChannels = readIntOr (head, "in_channels", lastHeadSize, "Post-stack head", 1, limits::maxChannels);

    if (p.inChannels != lastHeadSize)
        throw std::runtime_error ("Post-stack head: in_channels (" + std::to_string (p.inChannels)
                                  + ") must equal the head size of the last layer array ("
                                  + std::to_string (lastHeadSize) + ")");

    return p;
}
} // namespace

// A bottleneck of 8 gives 8 rows for an ungated layer and 16 for a gated or blended one.
int gated_width (const LayerArraySettings& a, const LayerSettings& layer) noexcept
{
    return (layer.gating == GatingMode::none ? 1 : 2) * a.bottleneck;
}

int film_width (const LayerArraySettings& a, const LayerSettings& layer, int slot) noexcept
{
    switch (slot)
    {
        case convPre:        return a.channels;
        case inputMixinPre:  return a.conditionSize;
        case activationPost: return a.bottleneck;
        case layer1x1Post:   return a.channels;
        case head1x1Post:    return a.headWidth();
        // The slots left over are convPost, inputMixinPost and activationPre. They lie before the
        // activation, where a gated or blended signal still has its double width; activationPost
        // above is back at the bottleneck width.
        default:             return gated_width (a, layer);
    }
}

// The order of steps matters: the post head needs the last array's head size, and checkShapes
// needs to know whether there is a condition DSP. The caller gets either complete settings or an
// exception.
Settings parse_settings (const json& config)
{
    Settings s;

    const auto& layers = config::require (config, "layers", "WaveNet");

    if (! layers.is_array() || layers.empty() || layers.size() > (size_t) limits::maxLayerArrays)
        throw std::runtime_error ("WaveNet: \"layers\" must be an array of 1 to " + std::to_string (limits::maxLayerArrays)
                                  + " layer arrays");

    // Only the type is checked and the value is not kept in Settings. The weight list has its own
    // block for the head scale at the end.
    if (! config::require (config, "head_scale", "WaveNet").is_number())
        throw std::runtime_error ("WaveNet: \"head_scale\" must be a number");

    s.inChannels = readIntOr (config, "in_channels", 1, "WaveNet", 1, limits::maxChannels);

    for (size_t i = 0; i < layers.size(); ++i)
        s.arrays.push_back (parseLayerArray (layers[i], "Layer array " + std::to_string (i)));

    if (has (config, "head"))
    {
        if (! config["head"].is_object())
            throw std::runtime_error ("WaveNet: \"head\" must be null or an object");

        s.postHead = parsePostHead (config["head"], s.arrays.back().headOutChannels);
    }

    if (has (config, "condition_dsp"))
    {
        // Kept as raw JSON. Its own contents are not examined here beyond being an object, and its
        // history is not part of the limits below.
        s.conditionDsp = config["condition_dsp"];

        if (! s.conditionDsp.is_object())
            throw std::runtime_error ("WaveNet: \"condition_dsp\" must be null or a model object");
    }

    checkShapes (s, ! s.conditionDsp.is_null());

    const bool slimmable = std::any_of (s.arrays.begin(), s.arrays.end(), [] (auto& a) { return a.slimmable; });

    if (slimmable && s.postHead.present)
        throw std::runtime_error ("SlimmableWavenet: a post-stack head is not supported");

    // Bound the receptive field and the history it needs before anything is sized.
    long long field = 0, stateFloats = 0;

    for (const auto& a : s.arrays)
    {
        for (const auto& layer : a.layers)
        {
            // A kernel of k taps at dilation d reaches d * (k - 1) samples back. A kernel of 3 at
            // dilation 512 looks back 1024 samples, and with 16 channels needs 16384 floats of
            // history. Widening to long long before multiplying keeps large configs from
            // overflowing before they reach the limit checks.
            const long long lookback = (long long) layer.dilation * (layer.kernelSize - 1);
            field += lookback;
            stateFloats += lookback * a.channels;
        }

        const long long headLookback = (long long) a.headDilation * (a.headKernelSize - 1);
        field += headLookback;
        stateFloats += headLookback * a.headWidth();
    }

    for (const int k : s.postHead.kernelSizes)
    {
        field += k - 1;
        // The first block takes inChannels and the later ones channels. Using the larger of the
        // two for each block gives an upper bound without telling them apart.
        stateFloats += (long long) (k - 1) * std::max (s.postHead.inChannels, s.postHead.channels);
    }

    if (field > limits::maxReceptiveField)
        throw std::runtime_error ("WaveNet: the receptive field (" + std::to_string (field) + ") is larger than "
                                  + std::to_string (limits::maxReceptiveField));

    if (stateFloats > limits::maxStateFloats)
        throw std::runtime_error ("WaveNet: the model needs more history than this player supports");

    return s;
}

// Sums the same lookbacks as parse_settings, in plain int because that function has already
// compared the total with the limit. The current sample is not counted, so a model with only
// kernels of 1 gives 0.
int receptive_field (const Settings& s)
{
    int field = 0;

    for (const auto& a : s.arrays)
    {
        for (const auto& layer : a.layers)
            field += layer.dilation * (layer.kernelSize - 1);

        field += a.headDilation * (a.headKernelSize - 1);
    }

    for (const int k : s.postHead.kernelSizes)
        field += k - 1;

    return field;
}

// The order of the push_back calls is the file format: moving one would assign weights to the
// wrong block without an error here. slim_weights also relies on the full and slim settings giving
// the same number of blocks, which holds because slimming changes widths and not layers, flags or
// films.
std::vector<BlockShape> weight_layout (const Settings& s)
{
    std::vector<BlockShape> blocks;

    for (const auto& a : s.arrays)
    {
        blocks.push_back ({ a.channels, a.inputSize, 1, 1, false });

        for (const auto& layer : a.layers)
        {
            const int gatedWidth = gated_width (a, layer);
            blocks.push_back ({ gatedWidth, a.channels, layer.kernelSize, a.groupsInput, true });
            blocks.push_back ({ gatedWidth, a.conditionSize, 1, a.groupsInputMixin, false });

            if (a.layer1x1Active)
                blocks.push_back ({ a.channels, a.bottleneck, 1, a.layer1x1Groups, true });

            if (a.head1x1Active)
                blocks.push_back ({ a.head1x1OutChannels, a.bottleneck, 1, a.head1x1Groups, true });

            // The films of a layer follow its convolutions, in slot order, and an inactive slot
            // takes no space in the list.
            for (int f = 0; f < numFilmSlots; ++f)
            {
                const auto& film = a.films[(size_t) f];

                if (film.active)
                    blocks.push_back ({ (film.shift ? 2 : 1) * film_width (a, layer, f), a.conditionSize, 1, film.groups,
                                        true });
            }
        }

        blocks.push_back ({ a.headOutChannels, a.headWidth(), a.headKernelSize, 1, a.headBias });
    }

    const auto& p = s.postHead;

    // The first block widens or narrows from inChannels and the last one produces outChannels. A
    // single kernel is both first and last and goes straight from one to the other. Without a post
    // head kernelSizes is empty and the loop adds nothing.
    for (size_t i = 0; i < p.kernelSizes.size(); ++i)
    {
        const bool last = i + 1 == p.kernelSizes.size();
        blocks.push_back ({ last ? p.outChannels : p.channels, i == 0 ? p.inChannels : p.channels, p.kernelSizes[i], 1,
                            true });
    }

    blocks.push_back ({ 1, 1, 1, 1, false });  // head scale
    return blocks;
}

//==============================================================================
std::vector<int> channels_for_size (const Settings& full, double size)
{
    std::vector<int> result;

    for (const auto& a : full.arrays)
    {
        // An array that is not slimmable keeps its own width, so the result still has one entry
        // per array, as slim_settings expects.
        if (! a.slimmable)
        {
            result.push_back (a.channels);
            continue;
        }

        const int n = (int) a.allowedChannels.size();
        const double clamped = std::min (1.0, std::max (0.0, size));
        // Splits the range into n equal steps. With 2, 4 and 8 allowed, a size of 0.5 gives floor
        // (1.5) = 1 and so 4 channels. A size of 1 gives 3, one past the end, which the min brings
        // back to the last entry.
        const int index = std::min ((int) std::floor (clamped * n), n - 1);
        result.push_back (a.allowedChannels[(size_t) index]);
    }

    return result;
}

// Needs one channel count per array. It starts from a copy, so kernel sizes, dilations, gating and
// films carry over, and the first input size and last head size stay as they are in the full
// model.
Settings slim_settings (const Settings& full, const std::vector<int>& channels)
{
    Settings slim = full;
    const size_t numArrays = full.arrays.size();

    for (size_t i = 0; i < numArrays; ++i)
    {
        const auto& f = full.arrays[i];
        auto& a = slim.arrays[i];
        a.channels = channels[i];
        // Scales the bottleneck with the channels, rounding down but never below 1. Cutting 16
        // channels to 6 turns a bottleneck of 8 into 3; cutting to 1 would give 0.5 and is lifted
        // to 1. Without layer1x1 the bottleneck must equal the channels.
        a.bottleneck = f.layer1x1Active ? std::max (1, (int) std::floor ((double) f.bottleneck * a.channels / f.channels))
                                        : a.channels;

        if (i > 0)
            a.inputSize = channels[i - 1];

        if (i + 1 < numArrays)
            a.headOutChannels = channels[i + 1];
    }

    for (size_t i = 0; i < numArrays; ++i)
    {
        const auto& f = full.arrays[i];
        const auto& a = slim.arrays[i];
        // An array that keeps its own channel count still counts as changed when a neighbour's cut
        // alters its input or head size. One that is not changed may use groups, because its
        // blocks keep their shape and are copied whole.
        const bool changed = a.channels != f.channels || a.inputSize != f.inputSize || a.headOutChannels != f.headOutChannels;

        if (! changed)
            continue;

        bool grouped = f.groupsInput != 1 || f.groupsInputMixin != 1 || f.layer1x1Groups != 1 || f.head1x1Groups != 1;

        for (const auto& film : f.films)
            grouped = grouped || (film.active && film.groups != 1);

        // slim_weights reads s.in columns from each row, but a grouped block stores only in /
        // groups per row, so the columns would run into the next row.
        if (grouped)
            throw std::runtime_error ("SlimmableWavenet: slicing channels needs every groups setting to be 1");

        if (f.headKernelSize != 1)
            throw std::runtime_error ("SlimmableWavenet: slicing channels needs a head kernel size of 1");
    }

    return slim;
}

// Keeps the first rows and columns of each block that shrinks. The weights must hold at least the
// sum of the full layout's counts, since they are read by position and the length is not tested
// here.
std::vector<float> slim_weights (const Settings& full, const Settings& slim, const std::vector<float>& weights)
{
    const auto fullLayout = weight_layout (full), slimLayout = weight_layout (slim);
    std::vector<float> result;
    size_t position = 0;

    for (size_t b = 0; b < fullLayout.size(); ++b)
    {
        const auto& f = fullLayout[b];
        const auto& s = slimLayout[b];
        const float* w = weights.data() + position;
        const int inPerGroup = f.in / f.groups;

        if (f.out == s.out && f.in == s.in)
        {
            result.insert (result.end(), w, w + f.count());
        }
        else
        {
            // Weights are stored by output row, then input column, then tap. Cutting a block of 4
            // rows and 3 columns with one tap to 2 by 2 keeps entries 0, 1, 3 and 4: the row
            // stride stays that of the full block.
            for (int r = 0; r < s.out; ++r)
                for (int c = 0; c < s.in; ++c)
                    for (int k = 0; k < f.taps; ++k)
                        result.push_back (w[((size_t) r * (size_t) inPerGroup + (size_t) c) * (size_t) f.taps + (size_t) k]);

            if (f.bias)
            {
                // The biases follow the full matrix, one per output row, so they start after the
                // full block's weights and not after the part that was copied. The first s.out of
                // them belong to the rows kept above.
                const float* biases = w + (size_t) f.out * (size_t) inPerGroup * (size_t) f.taps;
                result.insert (result.end(), biases, biases + s.out);
            }
        }

        // Advances by the full block's size even when only part of it was copied, so the next
        // block starts where the full list has it.
        position += f.count();
    }

    return result;
}

} // namespace nam::wavenet
