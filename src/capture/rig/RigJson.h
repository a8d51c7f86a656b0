#pragma once

#include <nlohmann/json.hpp>

#include <string>

/** Lenient getters over the members of a JSON object: a missing member, a member of another
    type or a value that is not an object gives the default. */
namespace quorvane::rigplayer
{

std::string jsonString (const nlohmann::json& v, const char* key, const std::string& fallback);
bool jsonBool (const nlohmann::json& v, const char* key, bool fallback);
double jsonNumber (const nlohmann::json& v, const char* key, double fallback);

/** Integers only; a floating number gives the default. */
int jsonInt (const nlohmann::json& v, const char* key, int fallback);

/** True, with out set, for an integer within lo .. hi. */
bool jsonIntInRange (const nlohmann::json& value, long long lo, long long hi, int& out);

/** True when the member is an array of exactly two numbers. */
bool jsonNumberPair (const nlohmann::json& v, const char* key, double& a, double& b);

/** Strings as they stand, scalars as compact JSON text; false for objects and arrays. */
bool jsonValueText (const nlohmann::json& value, std::string& out);

} // namespace quorvane::rigplayer
