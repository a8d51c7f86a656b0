#pragma once

#include "nam/DSP.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nam::test
{

/** The reference data in the checkout: models and bad files. */
inline std::filesystem::path referenceFolder()
{
    return std::filesystem::path (SORRELWICK_TEST_DATA_DIR) / "nam";
}

/** The reference vectors, which the build unpacks into its own tree. */
inline std::filesystem::path vectorFolder()
{
    return std::filesystem::path (SORRELWICK_UNPACKED_TEST_DATA_DIR) / "nam" / "vectors";
}

inline bool haveReferenceData()
{
    return std::filesystem::is_directory (referenceFolder() / "models");
}

std::vector<float> readFloats (const std::filesystem::path& file);
nlohmann::json readJson (const std::filesystem::path& file);
std::string readText (const std::filesystem::path& file);

/** Runs a mono signal through the model in blocks of the given size. */
std::vector<float> processInBlocks (DSP& model, const std::vector<float>& input, int blockSize);

/** The names of the models in the reference folder, without extension, sorted. */
std::vector<std::string> referenceModelNames();

} // namespace nam::test

/** Fails the current test, with a message, when the reference data is absent. */
#define NAM_REQUIRE_REFERENCE_DATA()                                                                    \
    ASSERT_TRUE (nam::test::haveReferenceData()) << "reference data not found in " << nam::test::referenceFolder().string()
