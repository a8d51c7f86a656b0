/*
 * Checks what a caller of the model library relies on: which documents are accepted, which errors
 * come back, and how a loaded model behaves around Reset and process. The loading tests build
 * small documents by hand, many through linearModel, and expect std::runtime_error on refusal,
 * often with a given message. The processing and container tests mostly load reference models and
 * compare samples, or use the prewarm count to tell which submodel is active.
 */
#include "NamTestSupport.h"

#include "nam/Container.h"
#include "nam/GetDsp.h"

#include <cmath>

namespace nam::test
{
namespace
{
TEST (ConfigVersion, AcceptsOnlyStrictVersionsFromZeroFiveToZeroSeven)
{
    for (const char* good : { "0.5.0", "0.5.4", "0.6.0", "0.7.0", "0.7.12" })
        EXPECT_NO_THROW (verify_config_version (good)) << good;

    // The last entry's middle number has twenty digits and does not fit in 64 bits. Parsing it
    // must still end in the usual message: a std::out_of_range is no std::runtime_error and would
    // escape the catch below.
    for (const char* bad : { "0.4.9", "0.8.0", "1.0.0", "0.5", "v0.5.4", "0.5.4-rc1", "", "0..5", "0.5.4.1", " 0.5.4",
                             "0.99999999999999999999.0" })
    {
        try
        {
            verify_config_version (bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ (std::string (e.what()), std::string ("Model config is an unsupported version ") + bad + ".");
        }
    }
}

TEST (ConfigParsers, KnowTheFiveArchitecturesCaseSensitively)
{
    auto& registry = ConfigParserRegistry::instance();

    for (const char* name : { "WaveNet", "LSTM", "ConvNet", "Linear", "SlimmableContainer" })
        EXPECT_TRUE (registry.has (name)) << name;

    try
    {
        parse_model_config_json ("wavenet", nlohmann::json::object(), 48000.0);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "No config parser registered for architecture: wavenet");
    }
}

// With the bias off, a Linear model takes exactly one weight per tap, so callers choose a valid or
// a faulty document through the two arguments. The null output level stands for a value that is
// not given.
nlohmann::json linearModel (int taps, std::vector<double> weights)
{
    return { { "version", "0.5.4" },
             { "architecture", "Linear" },
             { "config", { { "receptive_field", taps }, { "bias", false } } },
             { "weights", weights },
             { "sample_rate", 44100 },
             { "metadata", { { "loudness", -12.5 }, { "input_level_dbu", 18.3 }, { "output_level_dbu", nullptr } } } };
}

TEST (ModelFactory, AppliesTheMetadata)
{
    const auto model = get_dsp (linearModel (2, { 1.0, 0.5 }));
    EXPECT_EQ (model->GetExpectedSampleRate(), 44100.0);
    ASSERT_TRUE (model->HasLoudness());
    EXPECT_EQ (model->GetLoudness(), -12.5);
    ASSERT_TRUE (model->HasInputLevel());
    EXPECT_EQ (model->GetInputLevel(), (double) 18.3f);  // kept in single precision
    EXPECT_FALSE (model->HasOutputLevel());
    EXPECT_EQ (model->NumInputChannels(), 1);
    EXPECT_EQ (model->NumOutputChannels(), 1);
}

TEST (ModelFactory, RefusesWeightsThatAreNotFiniteAsFloats)
{
    // 1e39 is finite as a double but lies above the largest float, about 3.4e38, so the check has
    // to apply to the value after conversion.
    EXPECT_THROW (get_dsp (linearModel (2, { 1.0, 1e39 })), std::runtime_error);
    EXPECT_THROW (get_dsp (linearModel (2, { 1.0, -1e39 })), std::runtime_error);

    ModelMetadata metadata;
    metadata.version = "0.5.4";
    auto config = parse_model_config_json ("Linear", { { "receptive_field", 1 }, { "bias", false } }, 48000.0);
    // JSON has no way to write NaN, so this case goes round the document and hands the float
    // weights straight to create_dsp.
    EXPECT_THROW (create_dsp (std::move (config), { std::nanf ("") }, metadata), std::runtime_error);
}

TEST (ModelFactory, NeedsTheWeightsKey)
{
    auto document = linearModel (1, { 1.0 });
    document.erase ("weights");

    try
    {
        get_dsp (document);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Corrupted model file is missing weights.");
    }
}

// The sizes must be refused with a std::runtime_error. Trying to allocate first would give
// std::bad_alloc or std::length_error, neither of which derives from it, and the test would fail.
TEST (ModelFactory, BoundsSizesBeforeSizingAnything)
{
    const auto wavenet = [] (int channels, int dilation) {
        return nlohmann::json {
            { "version", "0.5.4" },
            { "architecture", "WaveNet" },
            { "weights", nlohmann::json::array() },
            { "config",
              { { "head_scale", 1.0 },
                { "layers",
                  { { { "input_size", 1 }, { "condition_size", 1 }, { "channels", channels }, { "kernel_size", 3 },
                      { "dilations", { dilation } }, { "activation", "Tanh" }, { "head_size", 1 },
                      { "head_bias", false } } } } } }
        };
    };

    EXPECT_THROW (get_dsp (wavenet (100000, 1)), std::runtime_error);
    // With a kernel of 3 this dilation reaches back 2 * 2^30 = 2^31 samples, one more than a
    // 32-bit int can hold.
    EXPECT_THROW (get_dsp (wavenet (4, 1 << 30)), std::runtime_error);
    EXPECT_THROW (get_dsp (wavenet (4, -1)), std::runtime_error);
    EXPECT_THROW (get_dsp (linearModel (1 << 30, {})), std::runtime_error);

    // One gate matrix alone would need 4 * 1000000 * 1000001 weights, about 4e12, so the size
    // arithmetic itself must not wrap in 32 bits.
    const nlohmann::json hugeLstm = { { "version", "0.5.4" }, { "architecture", "LSTM" },
                                      { "config", { { "num_layers", 1000 }, { "input_size", 1 }, { "hidden_size", 1000000 } } },
                                      { "weights", nlohmann::json::array() } };
    EXPECT_THROW (get_dsp (hugeLstm), std::runtime_error);
}

TEST (ModelFactory, BoundsTheNestingOfModels)
{
    nlohmann::json model = linearModel (1, { 1.0 });

    // Each turn copies the model so far into a new container's only submodel, ending with 20
    // containers around one Linear model.
    for (int depth = 0; depth < 20; ++depth)
        model = { { "version", "0.7.0" },
                  { "architecture", "SlimmableContainer" },
                  { "config", { { "submodels", { { { "max_value", 1.0 }, { "model", model } } } } } },
                  { "weights", nlohmann::json::array() } };

    try
    {
        get_dsp (model);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        // The text is checked as well, because a std::runtime_error for some other reason would
        // not show that the depth limit works.
        EXPECT_NE (std::string (e.what()).find ("nested"), std::string::npos) << e.what();
    }
}

TEST (ModelProcessing, IsSilentBeforeResetAndSplitsLongBlocks)
{
    auto model = get_dsp (linearModel (3, { 0.5, 0.25, 0.125 }));
    // The 9s show that process writes zeros before Reset and does not just leave the output alone.
    std::vector<float> input (10, 1.0f), output (10, 9.0f);
    const float* in = input.data();
    float* out = output.data();

    model->process (&in, &out, 10);
    EXPECT_EQ (output, std::vector<float> (10, 0.0f));

    model->Reset (48000.0, 4);
    model->process (&in, &out, 10);  // longer than the block size given to Reset
    // A constant input of 1 gives the running sum of the taps: 0.5, then 0.75, then 0.875 from the
    // third sample on. The values are exact in binary, so equality is fair, and a lost history at
    // a split after 4 or 8 samples would show as a dip.
    const std::vector<float> expected { 0.5f, 0.75f, 0.875f, 0.875f, 0.875f, 0.875f, 0.875f, 0.875f, 0.875f, 0.875f };
    EXPECT_EQ (output, expected);
}

TEST (ModelProcessing, ResetClearsTheFeedForwardState)
{
    NAM_REQUIRE_REFERENCE_DATA();

    for (const char* name : { "wavenet.nam", "synth_convnet_bn.nam", "synth_linear_direct.nam", "wavenet_condition_dsp.nam" })
    {
        auto model = get_dsp (referenceFolder() / "models" / name);
        // Without prewarming, nothing but Reset itself can clear what the first run left behind.
        model->SetPrewarmOnReset (false);
        std::vector<float> input (300);

        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.4f * std::sin (0.05f * (float) i);

        model->Reset (48000.0, 32);
        const auto first = processInBlocks (*model, input, 32);
        // The second Reset also changes the block size, so equal results show that the output does
        // not depend on it either.
        model->Reset (48000.0, 128);
        const auto second = processInBlocks (*model, input, 128);
        EXPECT_EQ (first, second) << name;
    }
}

TEST (ModelProcessing, CanProcessInPlace)
{
    NAM_REQUIRE_REFERENCE_DATA();
    std::vector<float> input (1000);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (0.02f * (float) i);

    for (const auto& name : referenceModelNames())
    {
        const auto file = referenceFolder() / "models" / (name + ".nam");
        // Two instances, because a single one would start the second run with the history of the
        // first.
        auto separate = get_dsp (file), inPlace = get_dsp (file);
        separate->Reset (48000.0, 64);
        inPlace->Reset (48000.0, 64);

        const auto expected = processInBlocks (*separate, input, 64);
        auto buffer = input;

        for (size_t start = 0; start < buffer.size(); start += 64)
        {
            float* data = buffer.data() + start;
            // Input and output are the same pointer, so a model that writes a sample before it has
            // finished reading it would differ here. The last of the blocks holds 1000 - 15 * 64 =
            // 40 samples.
            inPlace->process (&data, &data, (int) std::min<size_t> (64, buffer.size() - start));
        }

        EXPECT_EQ (buffer, expected) << name;
    }
}

struct PrewarmCase
{
    const char* model;
    double slim;  // negative: full size
    int samples;
};

TEST (ModelProcessing, ReportsThePrewarmSamples)
{
    NAM_REQUIRE_REFERENCE_DATA();
    // The container reports the count of its active submodel: 4093, 24000 and 23 are also the
    // counts of wavenet_a1_standard.nam, lstm.nam and wavenet.nam in this table.
    const PrewarmCase cases[] = { { "wavenet.nam", -1, 23 },           { "wavenet_a1_standard.nam", -1, 4093 },
                                  { "wavenet_condition_dsp.nam", -1, 45 }, { "wavenet_a2_max.nam", -1, 31 },
                                  { "A2.nam", -1, 6347 },              { "lstm.nam", -1, 24000 },
                                  { "slimmable_container.nam", -1, 4093 }, { "slimmable_container.nam", 0.0, 24000 },
                                  { "slimmable_container.nam", 0.5, 23 }, { "slimmable_wavenet.nam", -1, 0 },
                                  { "synth_convnet_bn.nam", -1, 64 },  { "synth_linear_fft.nam", -1, 0 } };

    for (const auto& c : cases)
    {
        auto model = get_dsp (referenceFolder() / "models" / c.model);

        // Size 0 is a valid choice, which is why a negative number marks the cases that leave the
        // size alone. The cast to a reference throws if the model cannot be resized.
        if (c.slim >= 0)
            dynamic_cast<SlimmableModel&> (*model).SetSlimmableSize (c.slim);

        EXPECT_EQ (model->GetPrewarmSamples(), c.samples) << c.model << " slim " << c.slim;
    }
}

TEST (ModelProcessing, LstmWithoutARatePrewarmsOneSample)
{
    // No sample_rate here, which is the point of the case. The 16 weights are 4 * 2 for the gates,
    // 4 biases, 2 initial states, and a weight and a bias for the head.
    nlohmann::json lstm = { { "version", "0.5.4" }, { "architecture", "LSTM" },
                            { "config", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 1 } } },
                            { "weights", std::vector<double> (4 * 2 + 4 + 2 + 2, 0.1) } };
    EXPECT_EQ (get_dsp (lstm)->GetPrewarmSamples(), 1);
}

TEST (Containers, PickTheSubmodelBySize)
{
    NAM_REQUIRE_REFERENCE_DATA();
    auto model = get_dsp (referenceFolder() / "models" / "slimmable_container.nam");
    auto& container = dynamic_cast<container::ContainerModel&> (*model);
    // The breakpoints are where the choice changes, so three submodels have two of them.
    EXPECT_EQ (container.GetSlimmableBreakpoints(), (std::vector<double> { 0.33, 0.66 }));
    EXPECT_FALSE (container.HasLoudness());  // the container's own metadata, not its submodels'

    // A submodel serves sizes below its limit, the limit itself going to the next: 0.329 picks the
    // first and 0.33 the second. Sizes past the last limit, such as 5.0, stay with the last
    // submodel.
    const std::pair<double, int> picks[] = { { 0.0, 24000 }, { 0.329, 24000 }, { 0.33, 23 }, { 0.7, 4093 }, { 5.0, 4093 } };

    for (const auto& [size, prewarm] : picks)
    {
        container.SetSlimmableSize (size);
        EXPECT_EQ (container.GetPrewarmSamples(), prewarm) << size;
    }
}

TEST (Containers, ValidateTheirSubmodels)
{
    // Every submodel made here expects 44100 Hz, the rate that linearModel writes.
    const auto linear = [] { return get_dsp (linearModel (1, { 1.0 })); };
    const auto make = [&] (std::vector<double> maxValues, double rate) {
        std::vector<container::Submodel> submodels;

        for (const double v : maxValues)
            submodels.push_back ({ v, linear() });

        return container::ContainerModel (std::move (submodels), rate);
    };

    // In order: no submodels at all, limits that do not strictly increase, a last limit short of
    // 1.0, and a container rate that differs from its submodels' 44100.
    EXPECT_THROW (make ({}, 44100.0), std::runtime_error);
    EXPECT_THROW (make ({ 0.5, 0.5, 1.0 }, 44100.0), std::runtime_error);
    EXPECT_THROW (make ({ 0.5, 0.9 }, 44100.0), std::runtime_error);
    EXPECT_THROW (make ({ 1.0 }, 48000.0), std::runtime_error);
    // A rate of -1 means that none is given, so it does not clash with the submodels' rate.
    EXPECT_NO_THROW (make ({ 0.5, 1.0 }, -1.0));
}
} // namespace
} // namespace nam::test
