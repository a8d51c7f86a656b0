/*
 * Compares model output with recorded output for each vector, kernel ceiling and block size. The
 * cases come from scanning the unpacked vector folder while gtest registers the tests, and each is
 * turned into a readable test name. The test then reads the vector's description, sets the
 * process-wide tanh and kernel choices through two scope objects, builds and resets the model, and
 * measures the largest deviation. The scopes must come before the model, so that it is built and
 * run under their settings.
 */
#include "NamTestSupport.h"

#include "nam/Activations.h"
#include "nam/DSP.h"
#include "nam/GetDsp.h"
#include "nam/Kernels.h"

#include <algorithm>
#include <cmath>

namespace nam::test
{
namespace
{
struct VectorCase
{
    std::string vector;  // empty: no reference data
    int blockSize = 64;
    kernels::Level ceiling = kernels::Level::avx512;  // the widest kernels allowed
};

void PrintTo (const VectorCase& c, std::ostream* out)
{
    *out << c.vector << " in blocks of " << c.blockSize << ", kernels up to " << kernels::levelName (c.ceiling);
}

const char* levelSuffix (kernels::Level level)
{
    switch (level)
    {
        case kernels::Level::portable: return "_portable";
        case kernels::Level::avx2: return "_avx2";
        case kernels::Level::avx512: break;
    }

    return "";
}

std::string caseName (const testing::TestParamInfo<VectorCase>& info)
{
    if (info.param.vector.empty())
        return "ReferenceDataMissing";

    auto name = info.param.vector + "_block" + std::to_string (info.param.blockSize) + levelSuffix (info.param.ceiling);
    // gtest accepts only letters, digits and underscores in these names. They must also be unique,
    // so two vectors may not differ in punctuation alone. The cast matters because isalnum is
    // undefined for a negative char.
    std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c); }, '_');
    return name;
}

std::vector<VectorCase> allCases()
{
    std::vector<VectorCase> cases;
    const auto folder = vectorFolder();

    if (std::filesystem::is_directory (folder))
    {
        std::vector<std::string> names;

        for (const auto& entry : std::filesystem::directory_iterator (folder))
        {
            const auto file = entry.path().filename().string();
            const std::string suffix = "_bs64.json";

            // The strict size comparison rejects a file named by the suffix alone, so a collected
            // name is never empty; "lstm_bs64.json" would give "lstm".
            if (file.size() > suffix.size() && file.compare (file.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back (file.substr (0, file.size() - suffix.size()));
        }

        std::sort (names.begin(), names.end());

        // Three ceilings times four block sizes make twelve cases per vector, all held against the
        // same recording.
        for (const auto ceiling : { kernels::Level::avx512, kernels::Level::avx2, kernels::Level::portable })
            for (const auto& name : names)
                for (const int blockSize : { 1, 64, 512, 4096 })
                    cases.push_back ({ name, blockSize, ceiling });
    }

    // Without vectors a single case with an empty name remains, so the gap shows up as a failing
    // test with a telling name.
    if (cases.empty())
        cases.push_back ({});

    return cases;
}

/** Turns the process-wide fast tanh on for one test and off again after it. */
struct FastTanhScope
{
    explicit FastTanhScope (bool on)
    {
        if (on)
            activations::enable_fast_tanh();
    }

    ~FastTanhScope() { activations::disable_fast_tanh(); }
};

/** Runs at most the given kernels for one test and the detected ones again after it. */
struct LevelScope
{
    explicit LevelScope (kernels::Level ceiling) { kernels::limitLevel (ceiling); }
    ~LevelScope() { kernels::limitLevel (kernels::Level::avx512); }
};

class ReferenceVectors : public testing::TestWithParam<VectorCase>
{
};

TEST_P (ReferenceVectors, OutputMatchesTheReferenceAtEveryBlockSize)
{
    NAM_REQUIRE_REFERENCE_DATA();
    const auto& param = GetParam();
    ASSERT_FALSE (param.vector.empty());

    const auto folder = vectorFolder();
    const auto info = readJson (folder / (param.vector + "_bs64.json"));
    const auto expected = readFloats (folder / (param.vector + "_bs64.f32"));
    const auto input = readFloats (folder / info.at ("input_file").get<std::string>());
    const double peak = info.at ("output_peak").get<double>();

    const FastTanhScope fastTanh (info.at ("fast_tanh").get<bool>());
    const LevelScope level (param.ceiling);
    // The ceiling can only lower the level: on a machine that detects avx2, a ceiling of avx512
    // still expects avx2.
    ASSERT_EQ (kernels::activeLevel(), std::min (param.ceiling, kernels::detectedLevel()));
    auto model = get_dsp (referenceFolder() / "models" / info.at ("model_file").get<std::string>());

    if (! info.at ("slim").is_null())
    {
        auto* slimmable = dynamic_cast<SlimmableModel*> (model.get());
        ASSERT_NE (slimmable, nullptr);
        slimmable->SetSlimmableSize (info.at ("slim").get<double>());
    }

    model->SetPrewarmOnReset (info.at ("prewarm").get<bool>());
    model->Reset (info.at ("sample_rate").get<double>(), param.blockSize);

    const auto output = processInBlocks (*model, input, param.blockSize);
    ASSERT_EQ (output.size(), expected.size());

    // Absolute up to a peak of 1, relative above it: a peak of 3 allows 3e-5.
    const double tolerance = 1e-5 * std::max (1.0, peak);
    double worst = 0.0;
    size_t worstIndex = 0;

    for (size_t i = 0; i < output.size(); ++i)
    {
        const double error = std::abs ((double) output[i] - (double) expected[i]);

        if (! (error <= worst))
        {
            worst = error;
            worstIndex = i;
        }
    }

    // Goes into the test report even when the test passes.
    RecordProperty ("worst_error", testing::PrintToString (worst));
    EXPECT_LE (worst, tolerance) << "worst at sample " << worstIndex << ": " << output[worstIndex] << " against "
                                 << expected[worstIndex];
}

INSTANTIATE_TEST_SUITE_P (All, ReferenceVectors, testing::ValuesIn (allCases()), caseName);
} // namespace
} // namespace nam::test
