#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

/** Checked reads of configuration values: a missing key or a value of the wrong
    kind or outside its bounds gives std::runtime_error naming the key. */
namespace nam::config
{

const nlohmann::json& require (const nlohmann::json& object, const std::string& key, const std::string& context);
bool has (const nlohmann::json& object, const std::string& key);  // present and not null

int readInt (const nlohmann::json& object, const std::string& key, const std::string& context, int lo, int hi);
int readIntOr (const nlohmann::json& object, const std::string& key, int fallback, const std::string& context,
               int lo, int hi);
int toInt (const nlohmann::json& value, const std::string& what, int lo, int hi);

bool readBool (const nlohmann::json& object, const std::string& key, const std::string& context);
bool readBoolOr (const nlohmann::json& object, const std::string& key, bool fallback, const std::string& context);

std::vector<int> readIntArray (const nlohmann::json& object, const std::string& key, const std::string& context,
                               int lo, int hi, size_t maxCount);

/** The weights of a model object: every entry a number that is finite as a float. */
std::vector<float> readWeights (const nlohmann::json& weights);

/** Throws "Weight mismatch: ..." unless the counts agree. */
void checkWeightCount (const std::string& model, size_t expected, size_t provided);

/** Throws unless every weight is finite. */
void checkFinite (const std::vector<float>& weights);

} // namespace nam::config
