#pragma once

#include "nam/DSP.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nam::test
{

/** The reference data folder beside the checkout (models, vectors, bad files).
    The environment variable SORRELWICK_SHARED_DIR points elsewhere, for a
    checkout that does not sit beside the shared folder. */
inline std::filesystem::path referenceFolder()
{
    const char* overridden = std::getenv ("SORRELWICK_SHARED_DIR");
    return std::filesystem::path (overridden != nullptr && *overridden != 0 ? overridden : SORRELWICK_SHARED_DIR) / "nam";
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

/** Skips the current test, with a message, when the reference data is absent. */
#define NAM_REQUIRE_REFERENCE_DATA()                                                                    \
    if (! nam::test::haveReferenceData())                                                               \
        GTEST_SKIP() << "reference data not found in " << nam::test::referenceFolder().string()
