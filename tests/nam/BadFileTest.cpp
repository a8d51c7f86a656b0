/*
 * Loads deliberately odd model files and holds get_dsp to a recorded outcome for each: a refusal
 * with a known message, or a model that runs and gives finite output. The table badFiles drives
 * the parameterised test, and a separate test walks the folder to find files the table lacks.
 * Further tests look at what missing metadata reads as and at the exception type for files that
 * fail validation.
 */
#include "NamTestSupport.h"

#include "nam/GetDsp.h"

#include <cmath>

namespace nam::test
{
namespace
{
enum class Outcome { loads, refuses };

// One row of the table: a file name within the "bad_files" folder and what loading it must lead
// to.
struct BadFileCase
{
    const char* file;
    Outcome outcome;
    const char* messagePart;  // for a refusal: part of the message
};

// GoogleTest prints the parameter through this, so a failure shows the file name.
std::ostream& operator<< (std::ostream& out, const BadFileCase& c) { return out << c.file; }

// The version rows mark the accepted range: 0.5.0, 0.7.0 and 0.7.9 load, while 0.4.0, 0.8.0 and
// 1.0.0 are refused. The form counts too: "0.5", "v0.5.4" and "0.5.4-rc1" are refused although
// their numbers lie near or within that range. The last row names a file that must stay absent
// from the folder, since it tests the message for a missing one.
const BadFileCase badFiles[] = {
    { "a2shape_extra_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "a2shape_missing_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "architecture_wrong_case.nam", Outcome::refuses, "No config parser registered for architecture: wavenet" },
    { "condition_dsp_rate_mismatch.nam", Outcome::refuses, "Condition DSP expected sample rate" },
    { "container_empty.nam", Outcome::refuses, "'submodels' must be a non-empty array" },
    { "container_last_below_1.nam", Outcome::refuses, "last submodel max_value must be >= 1.0" },
    { "container_rate_mismatch.nam", Outcome::refuses, "submodel sample rate mismatch (expected 48000, got 44100)" },
    { "container_unsorted.nam", Outcome::refuses, "sorted by ascending max_value" },
    { "convnet_extra_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "convnet_missing_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "empty_file.nam", Outcome::refuses, "Could not parse .nam file" },
    { "linear_bad_implementation.nam", Outcome::refuses, "Unsupported Linear implementation: winograd" },
    { "linear_extra_weight.nam", Outcome::refuses, "Params vector does not match expected size" },
    { "lstm_extra_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "lstm_missing_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "metadata_loudness_null.nam", Outcome::loads, "" },
    { "metadata_loudness_string.nam", Outcome::refuses, "type must be number" },
    { "missing_key_architecture.nam", Outcome::refuses, "missing required key \"architecture\"" },
    { "missing_key_config.nam", Outcome::refuses, "missing required key \"config\"" },
    { "missing_key_version.nam", Outcome::refuses, "missing required key \"version\"" },
    { "missing_key_weights.nam", Outcome::refuses, "missing required key \"weights\"" },
    { "no_metadata.nam", Outcome::loads, "" },
    { "no_sample_rate.nam", Outcome::loads, "" },
    { "not_json.nam", Outcome::refuses, "Could not parse .nam file" },
    { "root_is_array.nam", Outcome::refuses, "root JSON value must be an object" },
    { "slimmable_allowed_not_ending_at_channels.nam", Outcome::refuses, "last allowed_channels entry must equal" },
    { "slimmable_bad_method.nam", Outcome::refuses, "unsupported slimmable method 'prune'" },
    { "unknown_architecture.nam", Outcome::refuses, "No config parser registered for architecture: Transformer" },
    { "version_0.4.0.nam", Outcome::refuses, "unsupported version 0.4.0." },
    { "version_0.5.0.nam", Outcome::loads, "" },
    { "version_0.5.4-rc1.nam", Outcome::refuses, "unsupported version 0.5.4-rc1." },
    { "version_0.5.nam", Outcome::refuses, "unsupported version 0.5." },
    { "version_0.7.0.nam", Outcome::loads, "" },
    { "version_0.7.9.nam", Outcome::loads, "" },
    { "version_0.8.0.nam", Outcome::refuses, "unsupported version 0.8.0." },
    { "version_1.0.0.nam", Outcome::refuses, "unsupported version 1.0.0." },
    { "version_is_number.nam", Outcome::refuses, "type must be string" },
    { "version_v0.5.4.nam", Outcome::refuses, "unsupported version v0.5.4." },
    { "wavenet_array_channel_mismatch.nam", Outcome::refuses, "channels (2) doesn't match the head size" },
    { "wavenet_bad_gating_mode.nam", Outcome::refuses, "Invalid gating_mode: multiply" },
    { "wavenet_bottleneck_without_layer1x1.nam", Outcome::refuses, "bottleneck (2) must equal channels (3)" },
    { "wavenet_extra_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "wavenet_film_false.nam", Outcome::loads, "" },
    { "wavenet_film_null.nam", Outcome::refuses, "must be false or an object" },
    { "wavenet_head_scale_ignored_value.nam", Outcome::loads, "" },
    { "wavenet_kernel_size_and_kernel_sizes.nam", Outcome::refuses, "Layer array 0: only one of kernel_size" },
    { "wavenet_missing_10_weights.nam", Outcome::refuses, "Weight mismatch" },
    { "wavenet_missing_head_scale.nam", Outcome::refuses, "head_scale" },
    { "wavenet_missing_layers.nam", Outcome::refuses, "layers" },
    { "wavenet_missing_weight.nam", Outcome::refuses, "Weight mismatch" },
    { "wavenet_no_head_info.nam", Outcome::refuses, "Layer array 0: expected 'head' object" },
    { "wavenet_unknown_activation.nam", Outcome::refuses, "Unknown activation type: Swish" },
    { "weights_not_numbers.nam", Outcome::refuses, "type must be number" },
    { "this_file_does_not_exist.nam", Outcome::refuses, "does not exist" },
};

// Holds no state; it only ties the row type to TEST_P. Its instantiated tests run under
// "Recorded/BadFiles", apart from the plain BadFiles tests below.
class BadFiles : public testing::TestWithParam<BadFileCase>
{
};

TEST_P (BadFiles, BehaveAsRecorded)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const auto& c = GetParam();
    const auto file = referenceFolder() / "bad_files" / c.file;

    if (c.outcome == Outcome::refuses)
    {
        // Caught by hand because the message is compared, which EXPECT_THROW alone does not do. A
        // file that loads reaches FAIL, which records the failure and leaves the test.
        try
        {
            get_dsp (file);
            FAIL() << c.file << " loaded";
        }
        catch (const std::exception& e)
        {
            // Only part of the message has to match, so wording around it may change without
            // breaking the row.
            EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
        }

        return;
    }

    // Loading is not enough for an accepted file: the model must also process one block. The
    // constant 0.25 gives it a signal other than silence.
    auto model = get_dsp (file);
    model->Reset (48000.0, 64);
    std::vector<float> input (64, 0.25f), output (64, 0.0f);
    const float* in = input.data();
    float* out = output.data();
    model->process (&in, &out, 64);

    // A single NaN or infinity fails the test; the values themselves are not compared.
    for (const float y : output)
        ASSERT_TRUE (std::isfinite (y));
}

INSTANTIATE_TEST_SUITE_P (Recorded, BadFiles, testing::ValuesIn (badFiles));

// The reverse of the table test: a file added to the folder without a row would otherwise go
// untested unnoticed.
TEST (BadFiles, EveryFileInTheFolderIsInTheTable)
{
    NAM_REQUIRE_REFERENCE_DATA();

    for (const auto& entry : std::filesystem::directory_iterator (referenceFolder() / "bad_files"))
    {
        // Other files may lie in the folder without needing a row.
        if (entry.path().extension() != ".nam")
            continue;

        const auto name = entry.path().filename().string();
        // Compares text and not pointers, because name is a std::string.
        const bool listed = std::any_of (std::begin (badFiles), std::end (badFiles),
                                         [&] (const BadFileCase& c) { return name == c.file; });
        EXPECT_TRUE (listed) << name;
    }
}

TEST (BadFiles, ReadsMissingMetadataAsUnknown)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const auto folder = referenceFolder() / "bad_files";

    const auto noRate = get_dsp (folder / "no_sample_rate.nam");
    // A rate of -1 means that the file states none, so callers must test for it before they
    // calculate with the rate.
    EXPECT_EQ (noRate->GetExpectedSampleRate(), -1.0);

    const auto noMetadata = get_dsp (folder / "no_metadata.nam");
    EXPECT_FALSE (noMetadata->HasLoudness());
    EXPECT_FALSE (noMetadata->HasInputLevel());
    // GetLoudness throws when there is no value, so HasLoudness has to be asked first.
    EXPECT_THROW (noMetadata->GetLoudness(), std::runtime_error);

    // A loudness of null counts as absent, whereas the table shows that a string in its place is
    // refused.
    EXPECT_FALSE (get_dsp (folder / "metadata_loudness_null.nam")->HasLoudness());
}

// The table test accepts any std::exception. Here the type matters too, so that a caller can catch
// NamFileValidationError for a missing file, unreadable JSON, a wrong root or a missing key.
TEST (BadFiles, FileErrorsAreValidationErrors)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const auto folder = referenceFolder() / "bad_files";

    for (const char* file : { "empty_file.nam", "not_json.nam", "root_is_array.nam", "missing_key_weights.nam",
                              "this_file_does_not_exist.nam" })
        EXPECT_THROW (get_dsp (folder / file), NamFileValidationError) << file;
}
} // namespace
} // namespace nam::test
