/*
 * Reads typed values out of JSON model configurations and refuses bad ones with a message that
 * carries the caller's context. The required readers go through require and the optional ones ask
 * has first, so a null counts as absent in both. Integers, alone or in arrays, end in toInt, which
 * holds the range check. Weights are narrowed to float and then checked for finiteness.
 */
#include "nam/ConfigReading.h"

#include <cmath>
#include <stdexcept>

namespace nam::config
{

const nlohmann::json& require (const nlohmann::json& object, const std::string& key, const std::string& context)
{
    // Without this test a non-object would be reported as a missing key, because nlohmann's find
    // returns end() for it.
    if (! object.is_object())
        throw std::runtime_error (context + ": expected an object");

    const auto found = object.find (key);

    if (found == object.end() || found->is_null())
        throw std::runtime_error (context + ": missing key \"" + key + "\"");

    // Refers into the caller's object, so it is valid only while that object lives unchanged.
    return *found;
}

bool has (const nlohmann::json& object, const std::string& key)
{
    // A non-object has no keys, so the optional readers return their fallback for it instead of
    // throwing.
    if (! object.is_object())
        return false;

    const auto found = object.find (key);
    return found != object.end() && ! found->is_null();
}

int toInt (const nlohmann::json& value, const std::string& what, int lo, int hi)
{
    // Builds the message only when a check fails.
    const auto bad = [&] {
        return std::runtime_error (what + " must be an integer from " + std::to_string (lo) + " to "
                                   + std::to_string (hi));
    };

    if (! value.is_number())
        throw bad();

    // Going through double lets 3.0 pass as 3, while 3.5 is refused by the floor test below.
    const double v = value.get<double>();

    // The negated range test also refuses NaN. It must come before the cast, since converting a
    // double outside int's range is undefined.
    if (! (v >= (double) lo && v <= (double) hi) || std::floor (v) != v)
        throw bad();

    return (int) v;
}

int readInt (const nlohmann::json& object, const std::string& key, const std::string& context, int lo, int hi)
{
    return toInt (require (object, key, context), context + ": \"" + key + "\"", lo, hi);
}

int readIntOr (const nlohmann::json& object, const std::string& key, int fallback, const std::string& context,
               int lo, int hi)
{
    // The fallback is returned without a range check. A value that is present but bad throws and
    // is not replaced by the fallback.
    return has (object, key) ? readInt (object, key, context, lo, hi) : fallback;
}

bool readBool (const nlohmann::json& object, const std::string& key, const std::string& context)
{
    const auto& value = require (object, key, context);

    if (! value.is_boolean())
        throw std::runtime_error (context + ": \"" + key + "\" must be true or false");

    return value.get<bool>();
}

bool readBoolOr (const nlohmann::json& object, const std::string& key, bool fallback, const std::string& context)
{
    return has (object, key) ? readBool (object, key, context) : fallback;
}

std::vector<int> readIntArray (const nlohmann::json& object, const std::string& key, const std::string& context,
                               int lo, int hi, size_t maxCount)
{
    const auto& value = require (object, key, context);

    // The size is checked before the reserve, so an oversized array allocates nothing here.
    if (! value.is_array() || value.empty() || value.size() > maxCount)
        throw std::runtime_error (context + ": \"" + key + "\" must be an array of 1 to " + std::to_string (maxCount)
                                  + " integers");

    std::vector<int> result;
    result.reserve (value.size());

    for (const auto& entry : value)
        result.push_back (toInt (entry, context + ": entries of \"" + key + "\"", lo, hi));

    return result;
}

std::vector<float> readWeights (const nlohmann::json& weights)
{
    if (! weights.is_array())
        throw std::runtime_error ("Model weights must be an array of numbers");

    std::vector<float> result;
    result.reserve (weights.size());

    for (const auto& w : weights)
        result.push_back ((float) w.get<double>());  // a non-number throws nlohmann's type error

    // Checked after the narrowing: 1e39 is finite as a double but beyond float's largest value,
    // about 3.4e38.
    checkFinite (result);
    return result;
}

void checkWeightCount (const std::string& model, size_t expected, size_t provided)
{
    // A surplus is refused as well as a shortage, as either means that the configuration and the
    // weights do not belong together.
    if (expected != provided)
        throw std::runtime_error ("Weight mismatch: the " + model + " expects " + std::to_string (expected)
                                  + " weights, but " + std::to_string (provided) + " were provided.");
}

void checkFinite (const std::vector<float>& weights)
{
    for (size_t i = 0; i < weights.size(); ++i)
        if (! std::isfinite (weights[i]))
            throw std::runtime_error ("Model weight " + std::to_string (i) + " is not a finite single-precision number");
}

} // namespace nam::config
