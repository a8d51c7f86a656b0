/*
 * Loads captures from memory, either as .nam text or packed as a trov container, and checks that
 * both forms give models that play the same. The tests build trov bytes from a parsed .nam
 * document, load both, reset the models and compare their output on one test signal. Others cover
 * which descriptions can be built directly from tensors, how many instances a load returns, and
 * the message each refused input carries. Where a test is about one of the two build paths, it
 * first asserts which path the document takes, since equal sound alone would not show it.
 */
#include "CaptureTestSupport.h"

#include "capture/model/ModelLoading.h"
#include "nam/Container.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane::nam;
using namespace quorvane::nam::test;
using json = nlohmann::json;

namespace
{
// The array always has two places because a load may fill both even when count is 1, as it does
// for an LSTM. Refused input leaves by an exception, not by the return value.
int load (const Bytes& bytes, int count, ModelPointer (&models)[2], ModelInfo& info)
{
    return loadModelBytes (bytes.data(), bytes.size(), count, models, info);
}

// Returns the message of a refused load, or an empty string when the load succeeds. A search for a
// message therefore fails on input that was wrongly accepted.
std::string loadError (const Bytes& bytes)
{
    try
    {
        ModelPointer models[2];
        ModelInfo info;
        load (bytes, 1, models, info);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }

    return {};
}

// Resets before running, so each call starts from the same state and two results can be compared
// sample by sample. The block size must match the one given to Reset.
std::vector<float> play (::nam::DSP& model, const std::vector<float>& signal)
{
    model.Reset (48000.0, 256);
    return runModel (model, signal, 256);
}

// Walks the length of a, so b must be at least as long.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, (double) std::abs (a[i] - b[i]));

    return largest;
}

// Gives the scale for tolerances relative to the signal; an empty signal gives 0, which is why
// callers put a floor under it.
double peak (const std::vector<float>& a)
{
    double largest = 0.0;

    for (const float v : a)
        largest = std::max (largest, (double) std::abs (v));

    return largest;
}

/** Rounds every weight array of a document to binary16 precision. */
void roundWeightsToHalf (json& value)
{
    // Descends through objects and arrays, so the weights of submodels and condition models are
    // rounded too. A "weights" entry that is not an array is searched like any other value.
    if (value.is_object())
    {
        for (auto& [key, inner] : value.items())
        {
            if (key == "weights" && inner.is_array())
                for (auto& w : inner)
                {
                    const auto h = toHalf (w.get<float>());
                    // A double holds every binary16 value exactly, so the rounded number survives
                    // being dumped to text and parsed again.
                    w = (double) decodeHalf (h);
                }
            else
                roundWeightsToHalf (inner);
        }
    }
    else if (value.is_array())
        for (auto& element : value)
            roundWeightsToHalf (element);
}
} // namespace

class TrovPlaysLikeNam : public ::testing::TestWithParam<std::string>
{
};

// Takes the .nam text as the reference and loads the same document from trov in all four mixes of
// f32 or f16 and planar or not. The instance count and the model info must agree as well as the
// sound, because they are read from the description and must not depend on the encoding.
TEST_P (TrovPlaysLikeNam, InEveryEncoding)
{
    const auto namBytes = readSharedModel (GetParam());
    const auto document = json::parse (namBytes);
    const auto signal = testSignal (6000);

    ModelPointer reference[2];
    ModelInfo referenceInfo;
    // One instance is asked for, but an LSTM gives two, so the count is kept and compared instead
    // of a fixed 1.
    const int n = load (namBytes, 1, reference, referenceInfo);
    ASSERT_GE (n, 1);
    const auto expected = play (*reference[0], signal);

    // A second reference separates two effects: the loss from rounding the weights, which is
    // expected, and any further difference from unpacking them, which is not.
    auto halfDocument = document;
    roundWeightsToHalf (halfDocument);
    ModelPointer halfReference[2];
    ModelInfo ignored;
    load (textBytes (halfDocument.dump()), 1, halfReference, ignored);
    const auto expectedHalf = play (*halfReference[0], signal);

    for (const bool half : { false, true })
        for (const bool planar : { false, true })
        {
            SCOPED_TRACE (std::string (half ? "f16" : "f32") + (planar ? " planar" : ""));
            TrovOptions options;
            options.version = planar ? 2 : 1;
            options.half = half;
            options.planar = planar;
            ModelPointer models[2];
            ModelInfo info;
            ASSERT_EQ (load (trovFromNam (document, options), 1, models, info), n);
            EXPECT_EQ (info.identity, referenceInfo.identity);
            EXPECT_EQ (info.tailBase, referenceInfo.tailBase);
            EXPECT_EQ (info.isLstm, referenceInfo.isLstm);

            const auto output = play (*models[0], signal);

            // With f32 the weights arrive unchanged, so the output has to be equal bit for bit,
            // with no tolerance.
            if (! half)
                EXPECT_EQ (output, expected);
            else
            {
                // The same weights rounded to binary16, loaded from text, play the same;
                // and rounding keeps the sound within a few percent of the full-precision model.
                EXPECT_LE (largestDifference (output, expectedHalf), 1.0e-6 * std::max (1.0, peak (expectedHalf)));
                // The allowance follows the peak: a peak of 0.5 permits 0.025. Below a peak of
                // 0.01 it stays at 0.0005, so a nearly silent model is not held to a vanishing
                // limit.
                EXPECT_LE (largestDifference (output, expected), 0.05 * std::max (0.01, peak (expected)));
            }
        }
}

INSTANTIATE_TEST_SUITE_P (SharedModels, TrovPlaysLikeNam, ::testing::ValuesIn (sharedModelNames()),
                          [] (const auto& test)
                          {
                              // Drops the four characters of ".nam" and replaces what GoogleTest
                              // does not accept in a test name. Two files that differ only in such
                              // characters, like a-b and a_b, would end up with the same name,
                              // which GoogleTest refuses.
                              auto name = test.param.substr (0, test.param.size() - 4);
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });
// GoogleTest reports a parameterized suite without parameters as a failure; this permits an empty
// list of shared models.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (TrovPlaysLikeNam);

TEST (ModelLoading, ChoosesTheDirectPathOnlyForPlainDescriptions)
{
    struct Case { const char* document; bool direct; };
    // Direct building needs a Linear or WaveNet description whose config is an object with no
    // weights inside it. A container qualifies through its submodels: it needs at least one, and a
    // single LSTM among them rules it out. A document that is not an object answers false instead
    // of throwing.
    const Case cases[] = {
        { R"({"architecture":"Linear","config":{"receptive_field":2}})", true },
        { R"({"architecture":"WaveNet","config":{"layers":[]}})", true },
        { R"({"architecture":"WaveNet","config":{"layers":[{"head":{"weights":[1]}}]}})", false },
        { R"({"architecture":"LSTM","config":{}})", false },
        { R"({"architecture":"ConvNet","config":{}})", false },
        { R"({"architecture":"Linear","config":[]})", false },
        { R"({"architecture":"SlimmableContainer","config":{"submodels":[{"model":{"architecture":"Linear","config":{}}}]}})", true },
        { R"({"architecture":"SlimmableContainer","config":{"submodels":[]}})", false },
        { R"({"architecture":"SlimmableContainer","config":{"submodels":[{"model":{"architecture":"LSTM","config":{}}}]}})", false },
        { R"([1])", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (directBuildable (json::parse (c.document)), c.direct) << c.document;
}

TEST (ModelLoading, AnLstmAlwaysGetsTwoInstances)
{

    for (const auto& bytes : { readSharedModel ("lstm.nam"), trovFromNam (json::parse (readSharedModel ("lstm.nam"))) })
    {
        ModelPointer models[2];
        ModelInfo info;
        // Asks for one and gets two, from text and from trov alike. The WaveNet below shows that
        // other models get what was asked for and leave the second pointer null.
        EXPECT_EQ (load (bytes, 1, models, info), 2);
        ASSERT_NE (models[1], nullptr);
        EXPECT_NE (models[0].get(), models[1].get());
        EXPECT_TRUE (info.isLstm);
    }

    ModelPointer models[2];
    ModelInfo info;
    EXPECT_EQ (load (readSharedModel ("wavenet.nam"), 1, models, info), 1);
    EXPECT_EQ (models[1], nullptr);
}

TEST (ModelLoading, InstancesKeepTheirOwnState)
{
    ModelPointer models[2];
    ModelInfo info;
    ASSERT_EQ (load (readSharedModel ("wavenet.nam"), 2, models, info), 2);
    const auto signal = testSignal (2000);
    const auto first = play (*models[0], signal);
    // The second instance plays the signal backwards between two runs of the first, so weights or
    // buffers shared by both would be left with different contents.
    models[1]->Reset (48000.0, 256);
    runModel (*models[1], std::vector<float> (signal.rbegin(), signal.rend()), 256);
    EXPECT_EQ (play (*models[0], signal), first);
}

TEST (ModelLoading, ConfigWithWeightsGoesThroughConversion)
{
    // The condition model's weights live inside the config: no direct build.
    const auto document = json::parse (readSharedModel ("wavenet_condition_dsp.nam"));
    const auto trov = trovFromNam (document);
    // Guards the point of the test: if this document could be built directly, the comparison below
    // would pass without ever going through conversion.
    ASSERT_FALSE (directBuildable (TrovReader::read (trov.data(), trov.size(), TrovReader::loaderMaxWeights).document));

    ModelPointer fromText[2], fromTrov[2];
    ModelInfo info;
    load (readSharedModel ("wavenet_condition_dsp.nam"), 1, fromText, info);
    load (trov, 1, fromTrov, info);
    const auto signal = testSignal (3000);
    EXPECT_EQ (play (*fromTrov[0], signal), play (*fromText[0], signal));
}

TEST (ModelLoading, RefusalsCarryTheirMessages)
{
    const auto linear = linearModel ({ 0.5f, 0.25f });

    auto noWeights = linear;
    noWeights.erase ("weights");
    auto container = json::parse (R"({"version":"0.7.0","architecture":"SlimmableContainer","weights":[],"sample_rate":48000,
                                     "config":{"submodels":[{"max_value":0.5,"model":{}},{"model":{}}]}})");
    // The submodels are filled in before badMaxValue is copied, so that both containers hold valid
    // models and differ from a good one only in the second max_value.
    container["config"]["submodels"][0]["model"] = linear;
    container["config"]["submodels"][1]["model"] = linear;
    auto badMaxValue = container;
    badMaxValue["config"]["submodels"][1]["max_value"] = "one";
    auto tooLarge = linear;
    tooLarge["weights"][0] = 1.0e39;
    auto badVersion = linear;
    badVersion["version"] = "0.9.0";

    struct Case { const char* name; Bytes bytes; const char* message; };
    // Bytes that start like a trov container but break its rules get one common message, while a
    // well-formed one with a bad description gets the same message as text would. Anything else is
    // taken as JSON, so "hello" and empty input both end in a parse error. 1.0e39 is a valid
    // double but lies beyond the float limit of about 3.4e38.
    const Case cases[] = {
        { "infinite weight in a container", writeTrov (json (noWeights).dump(), { 1 }, { INFINITY }), "trov: not a capture" },
        { "broken container", Bytes { 'T', 'R', 'O', 'V', 9 }, "trov: not a capture" },
        { "container that names no tensor", [&] { auto d = linear; d["weights"] = 5; return writeTrov (d.dump(), { 3 }, { 1, 2, 3 }); }(), "trov: not a capture" },
        { "container without weights", writeTrov (noWeights.dump(), {}, {}), "Corrupted model file is missing weights." },
        { "text without weights", textBytes (noWeights.dump()), "Corrupted model file is missing weights." },
        { "submodel without max_value", trovFromNam (container), "key 'max_value' not found" },
        { "submodel without max_value, as text", textBytes (container.dump()), "key 'max_value' not found" },
        { "max_value that is not a number", trovFromNam (badMaxValue), "type must be number, but is string" },
        { "weight beyond the float range", textBytes (tooLarge.dump()), "not a finite" },
        { "version outside the window", trovFromNam (badVersion), "unsupported version" },
        { "text nested 129 deep", textBytes (std::string (129, '[') + std::string (129, ']')), "nested" },
        { "not JSON", textBytes ("hello"), "parse error" },
        { "nothing", Bytes {}, "parse error" },
    };

    // Looks for a part of the message only, since the JSON library puts its own prefix and
    // position around the text.
    for (const auto& c : cases)
        EXPECT_NE (loadError (c.bytes).find (c.message), std::string::npos) << c.name << ": " << loadError (c.bytes);
}

TEST (ModelLoading, ContainerOfTensorsBuildsItsSubmodels)
{
    const auto document = json::parse (readSharedModel ("A2.nam"));
    const auto trov = trovFromNam (document);
    ASSERT_TRUE (directBuildable (TrovReader::read (trov.data(), trov.size(), TrovReader::loaderMaxWeights).document));

    ModelPointer models[2];
    ModelInfo info;
    ASSERT_EQ (load (trov, 1, models, info), 1);
    auto* container = dynamic_cast<::nam::container::ContainerModel*> (models[0].get());
    ASSERT_NE (container, nullptr);
    // Breakpoints lie between neighbouring submodels, so there is one fewer of them: three
    // submodels have two.
    EXPECT_EQ (container->GetSlimmableBreakpoints().size() + 1, document["config"]["submodels"].size());
}
