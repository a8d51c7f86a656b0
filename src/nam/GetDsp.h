#pragma once

#include "nam/ModelConfig.h"

#include <filesystem>
#include <stdexcept>

namespace nam
{

/** A model file that cannot be read, is not JSON, or lacks a required key. */
class NamFileValidationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** The expected sample rate of a model document: its "sample_rate", or -1 when absent. */
double get_sample_rate_from_nam_file (const nlohmann::json& document);

/** The version, rate, loudness and levels of a model document. */
ModelMetadata get_metadata (const nlohmann::json& document);

/** Builds a model from a whole .nam document: checks the version, parses the
    config and builds it with the weights. Models nested in the document (a
    condition DSP, the submodels of a container) load the same way, up to a
    bounded depth. Every failure is an exception. */
std::unique_ptr<DSP> get_dsp (const nlohmann::json& document);

/** Reads, parses and builds a .nam file. A file that cannot be read, is not a
    JSON object or lacks one of "version", "architecture", "config" and
    "weights" gives NamFileValidationError. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& file);

} // namespace nam
