#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>

namespace quorvane::nam
{

/** What the runner needs to know about a model before it builds it: how long
    its output rings on, whether it holds a Linear or an LSTM model, and an
    identity that ignores weights and metadata. Read from the JSON document of
    a .nam file or of a .trov container. */
struct ModelInfo
{
    ModelInfo() = default;
    explicit ModelInfo (const nlohmann::json& document);

    int32_t tailBase = 0;     // receptive field in model samples (+48000 when uncertain)
    int32_t extraTail = 0;    // 2048 for Linear models or an uncertain receptive field
    bool isLstm = false;
    uint32_t identity = 0;
};

/** Receptive field of a "config" object in samples; sets uncertain when the
    description holds numbers it cannot read or models it does not read. */
int64_t receptiveField (const nlohmann::json& config, bool& uncertain);

bool isLinear (const nlohmann::json& model);
bool isLstm (const nlohmann::json& model);

/** An object that looks like a model description or a model's config. */
bool isModelJson (const nlohmann::json& value);

using ModelTest = std::function<bool (const nlohmann::json&)>;

/** True when a model nested in the config (condition model, submodels, or an
    unread member) passes the test. Unread members are searched 32 levels deep. */
bool findInModel (const nlohmann::json& config, const ModelTest& test, int depth);

/** Calls visit (key, value) for each member of the config that the receptive
    field does not read, until visit returns true; returns whether it did. */
bool walkNestedModels (const nlohmann::json& config,
                       const std::function<bool (const std::string&, const nlohmann::json&)>& visit);

/** FNV-1a (32 bits) over "architecture", "config" and "sample_rate", leaving
    out weights, metadata and floating-point values. Never 0. */
uint32_t identityHash (const nlohmann::json& document);

/** The delay that converting host -> model -> host rate adds. */
struct ResamplerDelay
{
    double rate = 48000.0;   // the model rate (48000 when not positive)
    bool resampling = false;
    int32_t delay = 0;       // host samples
};

ResamplerDelay resamplerDelay (double hostRate, double modelRate);

/** Upper bound of every runner's resampling delay at this host rate. */
int resamplerDelayBound (double hostRate);

} // namespace quorvane::nam
