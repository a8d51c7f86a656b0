#include "support/FactoryFolder.h"
#include "support/GuitarRiff.h"
#include "support/Levels.h"

#include "capture/block/RigPlan.h"
#include "capture/rig/RigPackage.h"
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
const char* const gainPositions[] = { "0", "5", "10" };
const char* const boostValues[] = { "off", "on" };

std::string captureFile (const std::string& gain, const std::string& boost)
{
    return "gain-" + gain + "-boost-" + boost + ".nam";
}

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
    std::string rig;
    std::string name; // the file stem: gain-<position>-boost-<off|on>
};

std::ostream& operator<< (std::ostream& out, const Capture& c) { return out << c.rig << "/" << c.name; }

std::vector<Capture> everyFactoryCapture()
{
    std::vector<Capture> captures;
    for (const auto* rig : factoryRigs)
        for (const auto* gain : gainPositions)
            for (const auto* boost : boostValues)
                captures.push_back ({ rig, fs::path (captureFile (gain, boost)).stem().string() });
    return captures;
}

class FactoryCapture : public ::testing::TestWithParam<Capture>
{
protected:
    fs::path modelFile() const { return sourceRoot() / "resources" / "rigs" / GetParam().rig / (GetParam().name + ".nam"); }
    fs::path vectorFile() const { return sourceRoot() / "tests" / "capture" / "vectors" / (GetParam().rig + "-" + GetParam().name + ".json"); }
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
// material it never trained on; every voicing keeps it within 1 %.
TEST_P (FactoryCapture, TrainingErrorIsWithinTheLimit)
{
    const auto document = readJson (modelFile());
    ASSERT_TRUE (document.is_object());
    const auto& metadata = document.at ("metadata");
    EXPECT_LE (metadata.at ("training").at ("esr").get<double>(), 0.01);
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryCapture, ::testing::ValuesIn (everyFactoryCapture()));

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
            const auto& settings = file.at ("settings");
            EXPECT_EQ (entryName, captureFile (settings.at ("Gain"), settings.at ("Boost")));
        }
    }
}

// The gain knob plays the capture at its position and crossfades between the two
// beside it; its ends are captured, so no end adds a gain slope. "Boost" chooses
// between the two captures at each position.
TEST (FactoryRigPlan, GainKnobAndBoostPickTheirCaptures)
{
    namespace rp = quorvane::rigplayer;

    struct Case
    {
        double knob;
        const char* lower;
        const char* upper;
        double fraction;
        double gainDb;
    };

    const Case cases[] {
        { 0.0, "0", "0", 0.0, 0.0 },
        { 2.5, "0", "5", 0.5, 0.0 },
        { 4.5, "0", "5", 0.9, 0.0 },
        { 5.0, "5", "10", 0.0, 0.0 },
        { 7.5, "5", "10", 0.5, 0.0 },
        { 10.0, "10", "10", 0.0, 0.0 },
    };

    for (const auto* rig : factoryRigs)
    {
        SCOPED_TRACE (rig);
        std::ifstream in (sourceRoot() / "resources" / "rigs" / rig / "rig.json");
        const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        bool isRig = false;
        const auto package = rp::readRigJson (text, &isRig);
        ASSERT_TRUE (isRig);
        ASSERT_FALSE (package.chain.empty());
        const auto& models = package.chain.front().models;

        std::vector<rp::PlanControl> controls;
        for (const auto& control : models.controls)
            controls.push_back ({ control.name, (int) control.role, control.sweep, control.labels });
        std::vector<rp::PlanCapture> captures;
        for (const auto& file : models.modelFiles)
            captures.push_back ({ file.settings, file.inputDb });

        auto selection = rp::defaultSettingsOf (models);
        EXPECT_EQ (selection["Gain"], "5");
        EXPECT_EQ (selection["Boost"], "off");

        const auto point = rp::chooseOperatingPoint (controls, selection);
        ASSERT_EQ (point.name, "Gain");
        EXPECT_EQ (point.maximum, 10);
        EXPECT_EQ (point.value, 5.0);

        const auto fileOf = [&] (int index)
        {
            return juce::isPositiveAndBelow (index, (int) models.modelFiles.size()) ? models.modelFiles[(size_t) index].file : "";
        };

        for (const auto* boost : boostValues)
        {
            selection["Boost"] = boost;
            for (const auto& c : cases)
            {
                SCOPED_TRACE (std::string ("Boost ") + boost + ", knob " + std::to_string (c.knob));
                const auto plan = rp::resolvePlan (controls, captures, selection, { point.name, point.maximum, c.knob }, {});
                ASSERT_EQ (plan.points.size(), 3u);
                EXPECT_EQ (fileOf (plan.modelA), captureFile (c.lower, boost));
                EXPECT_EQ (fileOf (plan.modelB), captureFile (c.upper, boost));
                EXPECT_NEAR (plan.fraction, c.fraction, 1e-9);
                EXPECT_NEAR (plan.gainDb, c.gainDb, 1e-9);
            }
        }
    }
}

// Turning the gain up drives the first stage harder: each higher captured position
// plays the riff louder before the player levels it, and squeezes its dynamics more
// (the riff 12 dB quieter comes out less than 12 dB quieter). The clean voicing
// without the boost stays nearly linear below the middle, hence the small allowance.
// The hi-gain voicing saturates at every position, so there only the squeeze grows.
// Levelled by its loudness, as the player does, the knob changes the drive and not
// the volume: the three positions stay within 3 dB of each other.
TEST (FactoryCaptureGain, HigherPositionsDriveHarderAtOneVolume)
{
    const auto riff = tamsvik::test::guitarRiff();
    auto quietRiff = riff;
    for (auto& sample : quietRiff)
        sample *= 0.25f;

    for (const auto* rig : factoryRigs)
        for (const auto* boost : boostValues)
        {
            SCOPED_TRACE (std::string (rig) + ", Boost " + boost);
            std::vector<double> levels, swings, levelled;

            for (const auto* gain : gainPositions)
            {
                const auto model = nam::get_dsp (sourceRoot() / "resources" / "rigs" / rig / captureFile (gain, boost));
                ASSERT_NE (model, nullptr);
                ASSERT_TRUE (model->HasLoudness());
                levels.push_back (tamsvik::test::rmsDb (runModel (*model, riff)));
                swings.push_back (levels.back() - tamsvik::test::rmsDb (runModel (*model, quietRiff)));
                levelled.push_back (levels.back() - 18.0 - model->GetLoudness());
            }

            for (size_t i = 1; i < levels.size(); ++i)
            {
                SCOPED_TRACE (std::string ("gain ") + gainPositions[i] + ", swing " + std::to_string (swings[i - 1]));
                // A voicing that squeezes the quiet riff to within 3 dB already saturates at
                // its lowest position: its level cannot rise, only its squeeze shows the drive.
                EXPECT_GT (levels[i], levels[i - 1] - (swings.front() < 3.0 ? 0.5 : 0.0));
                EXPECT_LT (swings[i], swings[i - 1] + 0.1);
            }

            const auto [quietest, loudest] = std::minmax_element (levelled.begin(), levelled.end());
            EXPECT_LT (*loudest - *quietest, 3.0);
        }
}
} // namespace
