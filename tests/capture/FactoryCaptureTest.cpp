#include "support/FactoryFolder.h"

#include "nam/GetDsp.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

const char* const factoryRigs[] = { "v4-copper-4ae0", "v4-sheriff-ch1-82ab", "v4-kraken-ch1-f7fc" };

fs::path sourceRoot() { return SORRELWICK_SOURCE_DIR; }

nlohmann::json readJson (const fs::path& file)
{
    std::ifstream in (file);
    return nlohmann::json::parse (in, nullptr, false);
}

std::vector<float> runModel (nam::DSP& model, const std::vector<float>& input)
{
    constexpr int blockSize = 256;
    model.Reset (48000.0, blockSize);
    std::vector<float> output (input.size());
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const auto count = (int) std::min<size_t> (blockSize, input.size() - start);
        const float* in[] = { input.data() + start };
        float* out[] = { output.data() + start };
        model.process (in, out, count);
    }
    return output;
}

struct Capture
{
    const char* rig;
    const char* boost;
};

std::ostream& operator<< (std::ostream& out, const Capture& c) { return out << c.rig << "/" << c.boost; }

class FactoryCapture : public ::testing::TestWithParam<Capture>
{
protected:
    fs::path modelFile() const { return sourceRoot() / "resources" / "rigs" / GetParam().rig / (std::string (GetParam().boost) + ".nam"); }
    fs::path vectorFile() const { return sourceRoot() / "tests" / "capture" / "vectors" / (std::string (GetParam().rig) + "-" + GetParam().boost + ".json"); }
};

// Each committed capture loads and plays what its trainer computed for the same input.
TEST_P (FactoryCapture, LoadsAndMatchesItsTrainersOutput)
{
    const auto vector = readJson (vectorFile());
    ASSERT_TRUE (vector.is_object());

    const auto model = nam::get_dsp (modelFile());
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->GetExpectedSampleRate(), 48000.0);

    const auto input = vector.at ("input").get<std::vector<float>>();
    const auto expected = vector.at ("output").get<std::vector<float>>();
    ASSERT_EQ (input.size(), expected.size());
    const auto output = runModel (*model, input);

    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        peak = std::max (peak, std::abs (expected[i]));
        worst = std::max (worst, std::abs (output[i] - expected[i]));
    }
    EXPECT_GT (peak, 1.0e-3f) << "the vector is silent";
    EXPECT_LE (worst, 1.0e-5f * std::max (1.0f, peak));
}

// The trainer records each capture's error against the reference amplifier on
// material it never trained on; it must be within the limit of its voicing.
TEST_P (FactoryCapture, TrainingErrorIsWithinItsVoicingsLimit)
{
    const auto document = readJson (modelFile());
    ASSERT_TRUE (document.is_object());
    const auto& metadata = document.at ("metadata");
    const auto limit = metadata.at ("tone_type") == "hi-gain" ? 0.05 : 0.02;
    EXPECT_LT (metadata.at ("training").at ("esr").get<double>(), limit);
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryCapture, ::testing::Values (
    Capture { "v4-copper-4ae0", "boost-off" }, Capture { "v4-copper-4ae0", "boost-on" },
    Capture { "v4-sheriff-ch1-82ab", "boost-off" }, Capture { "v4-sheriff-ch1-82ab", "boost-on" },
    Capture { "v4-kraken-ch1-f7fc", "boost-off" }, Capture { "v4-kraken-ch1-f7fc", "boost-on" }));

// Each package in the factory folder holds its rig.json and the captures it names.
TEST (FactoryPackages, HoldTheirRigAndCaptures)
{
    const auto factory = tamsvik::test::buildFactoryRoot().getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory");
    for (const auto* rig : factoryRigs)
    {
        SCOPED_TRACE (rig);
        juce::ZipFile zip (factory.getChildFile (juce::String (rig) + ".tamsvikrig.zip"));
        const auto* entry = zip.getEntry ("rig.json");
        ASSERT_NE (entry, nullptr);
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry));
        ASSERT_NE (stream, nullptr);
        const auto json = nlohmann::json::parse (stream->readEntireStreamAsString().toStdString(), nullptr, false);
        ASSERT_TRUE (json.is_object());
        EXPECT_EQ (json.value ("rig_id", ""), rig);
        EXPECT_EQ (json.value ("family_id", ""), "sorrelwick-factory-v4");

        const auto& stage = json.at ("chain").at (0);
        EXPECT_EQ (stage.value ("kind", ""), "nam");
        for (const auto& file : stage.at ("files"))
        {
            const auto entryName = file.at ("file").get<std::string>();
            EXPECT_NE (zip.getEntry (entryName), nullptr) << entryName;
            EXPECT_EQ (file.at ("settings").at ("Boost"), entryName == "boost-on.nam" ? "on" : "off");
        }
    }
}
} // namespace
