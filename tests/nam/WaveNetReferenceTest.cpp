// A plain whole-signal WaveNet, written straight from the file format in double
// precision, against the streaming one. It covers what no recorded output does:
// grouped convolutions, every FiLM, head 1x1, gating with other secondaries,
// condition models, head kernels with dilation, the post-stack head and
// several channels.

#include "NamTestSupport.h"

#include "nam/GetDsp.h"
#include "nam/WaveNet.h"

#include <cmath>
#include <map>
#include <optional>
#include <random>

namespace nam::test
{
namespace
{
using nlohmann::json;
using Signal = std::vector<std::vector<double>>;  // [channel][time]

// A cursor over the flat weight list. The file has no markers between blocks, so the order in
// which blocks are constructed decides which weights each one gets.
class Weights
{
public:
    explicit Weights (const json& list) : values (list.get<std::vector<double>>()) {}

    double next()
    {
        if (position >= values.size())
            throw std::runtime_error ("reference: ran out of weights");

        return values[position++];
    }

    bool allUsed() const { return position == values.size(); }

private:
    std::vector<double> values;
    size_t position = 0;
};

// The spec is either a plain name or an object with "type" and parameters. The channel matters
// only to PReLU, which can have one slope per channel.
double activate (const json& spec, double x, int channel)
{
    const auto type = spec.is_string() ? spec.get<std::string>() : spec.at ("type").get<std::string>();
    // The fallback applies both to a spec given as a plain name and to an object that lacks the
    // key.
    const auto param = [&] (const char* key, double fallback) {
        return spec.is_object() && spec.contains (key) ? spec[key].get<double>() : fallback;
    };

    if (type == "Tanh") return std::tanh (x);
    if (type == "Hardtanh") return std::min (1.0, std::max (-1.0, x));
    if (type == "ReLU") return x > 0 ? x : 0;
    if (type == "LeakyReLU") return x > 0 ? x : param ("negative_slope", 0.01) * x;
    if (type == "PReLU")
    {
        const double slope = spec.is_object() && spec.contains ("negative_slopes") ? spec["negative_slopes"][(size_t) channel].get<double>()
                                                                                   : param ("negative_slope", 0.01);
        return x > 0 ? x : slope * x;
    }
    if (type == "Sigmoid") return 1.0 / (1.0 + std::exp (-x));
    if (type == "SiLU") return x / (1.0 + std::exp (-x));
    // Zero up to -3, x itself from 3 on, and a curve between: x = 1 gives 1 * 4 / 6 = 0.667.
    if (type == "Hardswish") return x * std::min (6.0, std::max (0.0, x + 3.0)) / 6.0;
    if (type == "Softsign") return x / (1.0 + std::abs (x));
    if (type == "LeakyHardtanh" || type == "LeakyHardTanh")
    {
        const double lo = param ("min_val", -1), hi = param ("max_val", 1);
        // Outside the limits the line goes on with a small slope instead of stopping: with the
        // defaults, x = 2 gives (2 - 1) * 0.01 + 1 = 1.01.
        return x < lo ? (x - lo) * param ("min_slope", 0.01) + lo : x > hi ? (x - hi) * param ("max_slope", 0.01) + hi : x;
    }

    throw std::runtime_error ("reference: activation " + type);
}

// Channels are numbered from the first row of the signal passed in, so a caller that cuts out rows
// restarts the PReLU slopes at 0.
Signal activateAll (const json& spec, Signal s)
{
    for (size_t c = 0; c < s.size(); ++c)
        for (auto& v : s[c])
            v = activate (spec, v, (int) c);

    return s;
}

/** A grouped causal convolution read from the weights; kernel 1 is a 1x1. */
struct Block
{
    // Construction consumes the weights: all taps first, then one bias per output channel. The
    // group count must divide both channel counts. With 4 outputs, 6 inputs, kernel 3 and 2
    // groups, that is 4 * 3 * 3 = 36 weights and 4 biases.
    Block (Weights& w, int outChannels, int inChannels, int kernelSize, int numGroups, bool withBias, int dilationSize = 1)
        : out (outChannels), in (inChannels), kernel (kernelSize), dilation (dilationSize), groups (numGroups)
    {
        for (int i = 0; i < out * (in / groups) * kernel; ++i)
            weights.push_back (w.next());

        for (int i = 0; withBias && i < out; ++i)
            bias.push_back (w.next());
    }

    /** Tap k reads x[t - d (K - 1 - k)]. */
    Signal operator() (const Signal& x) const
    {
        const int T = (int) x[0].size(), inPerGroup = in / groups, outPerGroup = out / groups;
        Signal y ((size_t) out, std::vector<double> ((size_t) T, 0.0));
        // Runs straight through the weights, so the loops must nest in file order: group, output,
        // input, tap.
        size_t index = 0;

        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < outPerGroup; ++i)
                for (int j = 0; j < inPerGroup; ++j)
                    for (int k = 0; k < kernel; ++k)
                    {
                        const double weight = weights[index++];
                        // The last tap reads the current sample: kernel 3 with dilation 2 gives
                        // shifts of 4, 2 and 0.
                        const int shift = dilation * (kernel - 1 - k);

                        // Starting at the shift treats everything before the signal as zero. A
                        // shift beyond the signal's end adds nothing.
                        for (int t = shift; t < T; ++t)
                            y[(size_t) (g * outPerGroup + i)][(size_t) t] += weight * x[(size_t) (g * inPerGroup + j)][(size_t) (t - shift)];
                    }

        for (size_t o = 0; o < bias.size(); ++o)
            for (auto& v : y[o])
                v += bias[o];

        return y;
    }

    int out, in, kernel, dilation, groups;
    std::vector<double> weights, bias;
};

/** x * scale (c) + shift (c). */
struct Film
{
    // The modulation is a 1x1 convolution of the condition, always with bias. It yields twice the
    // channels when there is a shift, since scale and shift each need a full set.
    Film (Weights& w, const json& settings, int conditionSize, int channelCount)
        : channels (channelCount), shift (settings.value ("shift", true)),
          modulation (w, shift ? 2 * channelCount : channelCount, conditionSize, 1, settings.value ("groups", 1), true)
    {
    }

    Signal operator() (const Signal& x, const Signal& c) const
    {
        const auto s = modulation (c);
        Signal y = x;

        // The upper rows of the modulation hold the scales and the lower ones the shifts: with 3
        // channels, row 1 is scaled by row 1 and shifted by row 4.
        for (int r = 0; r < channels; ++r)
            for (size_t t = 0; t < y[0].size(); ++t)
                y[(size_t) r][t] = x[(size_t) r][t] * s[(size_t) r][t] + (shift ? s[(size_t) (channels + r)][t] : 0.0);

        return y;
    }

    int channels;
    // Must stay declared before the modulation, whose initializer reads it; members are
    // initialized in declaration order.
    bool shift;
    Block modulation;
};

// The result has the shape of a, so b needs at least as many channels and frames.
Signal add (Signal a, const Signal& b)
{
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t t = 0; t < a[r].size(); ++t)
            a[r][t] += b[r][t];

    return a;
}

Signal rows (const Signal& s, int from, int count) { return Signal (s.begin() + from, s.begin() + from + count); }

// A setting is either an array with one entry per layer or a single value shared by them all. The
// result refers into the argument, which must outlive it.
const json& perLayer (const json& value, size_t layer) { return value.is_array() ? value[layer] : value; }

// Computes each layer over the whole signal before the next one starts, so there is no history
// buffer or block edge to get wrong. Two signals pass from one layer array to the next: the
// residual and the head output. Throws when the weights run out or some are left over.
Signal runWaveNet (const json& model, const Signal& input)
{
    const auto& config = model.at ("config");
    Weights w (model.at ("weights"));
    const bool hasCondition = config.contains ("condition_dsp") && ! config["condition_dsp"].is_null();
    // The condition model has its own weight list and is fed the raw input. Its output, or the
    // input itself when there is none, drives the input mixins and FiLMs of every layer.
    const Signal condition = hasCondition ? runWaveNet (config["condition_dsp"], input) : input;
    const int D = (int) condition.size();
    Signal arrayInput = input, previousHead;

    // Weights of the active FiLMs are stored in this order. Reordering the names would hand each
    // FiLM another one's weights.
    static const char* const filmOrder[] = { "conv_pre_film",         "conv_post_film",      "input_mixin_pre_film",
                                             "input_mixin_post_film", "activation_pre_film", "activation_post_film",
                                             "layer1x1_post_film",    "head1x1_post_film" };

    for (const auto& a : config.at ("layers"))
    {
        const int C = a.at ("channels"), B = a.value ("bottleneck", C);
        const auto dilations = a.at ("dilations").get<std::vector<int>>();
        // The two defaults differ: a missing layer 1x1 entry means active, a missing head 1x1
        // entry means inactive.
        const json layer1x1 = a.value ("layer1x1", json { { "active", true }, { "groups", 1 } });
        const json head1x1 = a.value ("head1x1", json { { "active", false }, { "out_channels", 0 }, { "groups", 1 } });
        const bool hasLayer1x1 = layer1x1.at ("active"), hasHead1x1 = head1x1.at ("active");
        // Width of the signal each layer adds to the head sum: the head 1x1's output, or the
        // bottleneck when there is none.
        const int Hh = hasHead1x1 ? head1x1.at ("out_channels").get<int>() : B;

        Signal x = Block (w, C, (int) arrayInput.size(), 1, 1, false) (arrayInput);
        // The head sum of a later array starts from the previous array's head output, so that
        // output must have this array's head width. Only the first array starts from silence.
        Signal skip = previousHead.empty() ? Signal ((size_t) Hh, std::vector<double> (input[0].size(), 0.0)) : previousHead;

        for (size_t l = 0; l < dilations.size(); ++l)
        {
            const int K = a.contains ("kernel_sizes") ? a["kernel_sizes"][l].get<int>() : a.at ("kernel_size").get<int>();
            // The mode can be given by name, per layer or shared, or by the boolean "gated"; the
            // named form wins when both are present.
            const std::string gating = a.contains ("gating_mode") ? perLayer (a["gating_mode"], l).get<std::string>()
                                     : a.value ("gated", false) ? "gated" : "none";
            // Gated and blended layers compute two halves, the signal and its gate: a bottleneck
            // of 8 makes the convolution and the mixin 16 channels wide.
            const int g = gating == "none" ? 1 : 2;

            // File order: conv, input mixin, layer 1x1, head 1x1, then the active FiLMs.
            const Block conv (w, g * B, C, K, a.value ("groups_input", 1), true, dilations[l]);
            const Block mixin (w, g * B, D, 1, a.value ("groups_input_mixin", 1), false);
            // An inactive 1x1 is not constructed and so takes no weights. This one maps the
            // bottleneck back to the layer's channels, as the residual sum needs.
            const std::optional<Block> l1x1 = hasLayer1x1 ? std::optional<Block> (Block (w, C, B, 1, layer1x1.at ("groups"), true)) : std::nullopt;
            const std::optional<Block> h1x1 = hasHead1x1 ? std::optional<Block> (Block (w, Hh, B, 1, head1x1.at ("groups"), true)) : std::nullopt;
            std::map<std::string, Film> films;

            for (const std::string key : filmOrder)
            {
                // An entry that is absent, not an object or marked inactive takes no weights. An
                // object without "active" counts as active, which the patches below rely on.
                if (! a.contains (key) || ! a[key].is_object() || ! a[key].value ("active", true))
                    continue;

                // Each FiLM is as wide as the signal at its point in the layer. Those between the
                // convolution and the activation still see both halves, hence g * B.
                const int width = key == "conv_pre_film" || key == "layer1x1_post_film" ? C
                                : key == "input_mixin_pre_film"                         ? D
                                : key == "activation_post_film"                         ? B
                                : key == "head1x1_post_film"                            ? Hh
                                                                                        : g * B;
                films.emplace (key, Film (w, a[key], D, width));
            }

            // Passes the signal through unchanged when the layer has no such FiLM, so the steps
            // below need no case for it.
            const auto modulate = [&] (const char* key, const Signal& s) {
                const auto found = films.find (key);
                return found != films.end() ? found->second (s, condition) : s;
            };

            Signal z = modulate ("conv_post_film", conv (modulate ("conv_pre_film", x)));
            z = add (z, modulate ("input_mixin_post_film", mixin (modulate ("input_mixin_pre_film", condition))));
            z = modulate ("activation_pre_film", z);

            const auto& primary = perLayer (a.at ("activation"), l);
            // A secondary activation counts only beside "gating_mode"; otherwise the gate is a
            // sigmoid.
            const json secondary = a.contains ("gating_mode") && a.contains ("secondary_activation")
                                       ? perLayer (a["secondary_activation"], l)
                                       : json ("Sigmoid");
            Signal act;

            if (gating == "none")
            {
                act = activateAll (primary, z);
            }
            else
            {
                const auto top = rows (z, 0, B);
                // The gate's rows are cut out first, so its channels count from 0 like those of
                // the signal half.
                const auto on = activateAll (primary, top), gate = activateAll (secondary, rows (z, B, B));
                act = top;

                for (int r = 0; r < B; ++r)
                    for (size_t t = 0; t < top[0].size(); ++t)
                    {
                        const double alpha = gate[(size_t) r][t];
                        // Gating scales the activated signal, while blending mixes it with the
                        // signal before activation. With alpha 0.25, activated 0.8 and plain 2.0,
                        // gating gives 0.2 and blending 0.2 + 1.5 = 1.7.
                        act[(size_t) r][t] = gating == "gated" ? on[(size_t) r][t] * alpha
                                                               : alpha * on[(size_t) r][t] + (1 - alpha) * top[(size_t) r][t];
                    }
            }

            act = modulate ("activation_post_film", act);

            // Without a layer 1x1 the residual goes on to the next layer unchanged. The FiLM after
            // the 1x1 acts only in blended layers, although its weights are read in every mode.
            if (l1x1)
                x = add (x, gating == "blended" ? modulate ("layer1x1_post_film", (*l1x1) (act)) : (*l1x1) (act));

            // The head takes the activation output, not the layer 1x1's result, so the two paths
            // part here.
            skip = add (skip, h1x1 ? modulate ("head1x1_post_film", (*h1x1) (act)) : act);
        }

        // The head is described either by an object with its own kernel and dilation, or by
        // "head_size" and "head_bias", which mean a 1x1.
        const bool headObject = a.contains ("head") && a["head"].is_object();
        const int H = headObject ? a["head"].at ("out_channels").get<int>() : a.at ("head_size").get<int>();
        const int Kh = headObject ? a["head"].at ("kernel_size").get<int>() : 1;
        const int dh = headObject ? a["head"].value ("head_dilation", 1) : 1;
        const bool headBias = headObject ? a["head"].at ("bias").get<bool>() : a.at ("head_bias").get<bool>();
        // Constructed only after the array's last layer, because its weights follow theirs in the
        // file.
        previousHead = Block (w, H, Hh, Kh, 1, headBias, dh) (skip);
        arrayInput = x;
    }

    // The scale is the last weight, after any post-stack head, but applies before that head.
    const double scale = model.at ("weights").back().get<double>();
    Signal y = previousHead;

    for (auto& row : y)
        for (auto& v : row)
            v *= scale;

    if (config.contains ("head") && config["head"].is_object())
    {
        const auto& head = config["head"];
        const auto kernels = head.at ("kernel_sizes").get<std::vector<int>>();

        for (size_t i = 0; i < kernels.size(); ++i)
        {
            // Only the last convolution has the final output width: kernels [3, 1, 2] with 3
            // channels and 1 output give widths of 3, 3 and 1.
            const int out = i + 1 == kernels.size() ? head.at ("out_channels").get<int>() : head.at ("channels").get<int>();
            // The activation comes before each convolution, so the last convolution's output is
            // not activated.
            y = Block (w, out, (int) y.size(), kernels[i], 1, true) (activateAll (head.at ("activation"), y));
        }
    }

    // The value was already taken from the end of the list; this read only moves the cursor past
    // it, so that the check below can demand an exact match.
    w.next();  // the head scale

    if (! w.allUsed())
        throw std::runtime_error ("reference: weights left over");

    return y;
}

/** Merges a patch into a config; "layers" patches each layer array in turn. */
void patchConfig (json& config, json patch)
{
    // A JSON merge patch replaces arrays whole, which would drop every layer setting the patch
    // does not name. Layer arrays are therefore merged one by one; an empty object leaves its
    // array as it was.
    if (patch.contains ("layers"))
    {
        for (size_t i = 0; i < patch["layers"].size(); ++i)
            config["layers"][i].merge_patch (patch["layers"][i]);

        // Left in place, the list would overwrite the merged layers in the final merge.
        patch.erase ("layers");
    }

    config.merge_patch (patch);
}

// A null patch runs the model file with its own weights. Inside a patch, a null value deletes the
// key, as "head_size" and "head_bias" show in the dilated head case.
struct ReferenceCase
{
    const char* name;
    const char* modelFile;
    const char* configPatch;  // merged into "config" (JSON merge patch); the weights are then random
};

// gtest prints the parameter through this, which ties a numbered test to its case.
std::ostream& operator<< (std::ostream& out, const ReferenceCase& c) { return out << c.name; }

// The stereo case sets "condition_size" to 2 because, without a condition model, the two input
// channels are themselves the condition.
const ReferenceCase referenceCases[] = {
    { "AllFilmsGroupsAndConditionModel", "wavenet_a2_max.nam", nullptr },
    { "ConditionModel", "wavenet_condition_dsp.nam", nullptr },
    { "PostStackHead", "wavenet.nam", R"({"head": {"channels": 3, "out_channels": 1, "kernel_sizes": [3, 1, 2], "activation": "Softsign"}})" },
    { "DilatedHeadKernel", "wavenet.nam",
      R"({"layers": [{"head_size": null, "head_bias": null, "head": {"out_channels": 2, "kernel_size": 3, "bias": true, "head_dilation": 2}}, {}]})" },
    { "StereoGatedWithoutLayer1x1", "wavenet.nam",
      R"({"in_channels": 2, "layers": [{"input_size": 2, "condition_size": 2, "gating_mode": ["gated", "blended"], "secondary_activation": ["Hardswish", "SiLU"],
          "layer1x1": {"active": false, "groups": 1}, "head1x1": {"active": true, "out_channels": 2, "groups": 1},
          "head1x1_post_film": {"shift": false}, "activation_post_film": {"groups": 2}},
          {"condition_size": 2, "head_size": 2}]})" },
};

class WaveNetAgainstPlainReference : public testing::TestWithParam<ReferenceCase>
{
};

TEST_P (WaveNetAgainstPlainReference, Matches)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const auto& c = GetParam();
    auto model = readJson (referenceFolder() / "models" / c.modelFile);

    if (c.configPatch != nullptr)
    {
        patchConfig (model["config"], json::parse (c.configPatch));
        size_t count = 0;

        // The patch changes how many weights the model needs, so the count comes from the
        // library's own layout. If the plain reference reads a different number, it throws.
        for (const auto& block : wavenet::weight_layout (wavenet::parse_settings (model["config"])))
            count += block.count();

        // The fixed seed makes a failure repeatable with the same build.
        std::mt19937 random (7);
        std::uniform_real_distribution<double> weight (-0.6, 0.6);
        std::vector<double> weights (count);

        // Rounded to float first, so that converting the weights to single precision loses nothing
        // and adds no difference.
        for (auto& v : weights)
            v = (double) (float) weight (random);

        model["weights"] = weights;
    }

    const int inChannels = model["config"].value ("in_channels", 1);
    const int frames = 700;
    Signal input ((size_t) inChannels, std::vector<double> ((size_t) frames));

    // Each channel gets its own frequency, so swapped channels would show, and the jump at frame
    // 40 adds an impulse. The values are rounded to float so that both sides get the same input.
    for (int ch = 0; ch < inChannels; ++ch)
        for (int t = 0; t < frames; ++t)
            input[(size_t) ch][(size_t) t] = (double) (float) (0.6 * std::sin (0.031 * t * (ch + 1)) + (t == 40 ? 0.5 : 0.0));

    const auto expected = runWaveNet (model, input);

    auto dsp = get_dsp (model);
    ASSERT_EQ (dsp->NumInputChannels(), inChannels);
    ASSERT_EQ (dsp->NumOutputChannels(), (int) expected.size());
    // The plain reference starts from zero history, so the model must not be warmed up either.
    dsp->SetPrewarmOnReset (false);
    dsp->Reset (48000.0, 48);

    std::vector<std::vector<float>> in ((size_t) inChannels), out (expected.size(), std::vector<float> ((size_t) frames));

    for (int ch = 0; ch < inChannels; ++ch)
        in[(size_t) ch].assign (input[(size_t) ch].begin(), input[(size_t) ch].end());

    // Uneven pieces, so block edges fall everywhere.
    for (int start = 0, piece = 1; start < frames; start += piece, piece = piece % 47 + 3)
    {
        // The last piece is cut to end exactly at the final frame.
        const int n = std::min (piece, frames - start);
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;

        for (auto& ch : in)
            inPointers.push_back (ch.data() + start);

        for (auto& ch : out)
            outPointers.push_back (ch.data() + start);

        dsp->process (inPointers.data(), outPointers.data(), n);
    }

    double peak = 0.0;

    for (const auto& ch : expected)
        for (const double v : ch)
            peak = std::max (peak, std::abs (v));

    ASSERT_GT (peak, 1e-4);  // the model does something

    // Stops at the first frame that is off, channel by channel. The tolerance grows with the peak
    // only above 1: a peak of 4 allows 4e-5.
    for (size_t ch = 0; ch < expected.size(); ++ch)
        for (int t = 0; t < frames; ++t)
            ASSERT_NEAR (out[ch][(size_t) t], expected[ch][(size_t) t], 1e-5 * std::max (1.0, peak)) << "channel " << ch << " frame " << t;
}

INSTANTIATE_TEST_SUITE_P (Models, WaveNetAgainstPlainReference, testing::ValuesIn (referenceCases));
} // namespace
} // namespace nam::test
