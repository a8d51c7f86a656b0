/*
 * Reads typed values out of JSON without throwing on a wrong type. The keyed getters find their
 * value through member, test its type and otherwise return the fallback or false. Integers too
 * large for int are clamped in jsonInt but refused in jsonIntInRange.
 */
#include "capture/rig/RigJson.h"

#include <limits>

namespace quorvane::rigplayer
{
namespace
{
// The pointer refers into v and lasts only as long as v is left unchanged.
const nlohmann::json* member (const nlohmann::json& v, const char* key)
{
    if (! v.is_object())
        return nullptr;

    const auto it = v.find (key);
    return it == v.end() ? nullptr : &*it;
}

// The caller has checked for an integer. Unsigned values go first, as one beyond long long would
// turn negative: 3000000000 becomes 2147483647.
int clampToInt (const nlohmann::json& value)
{
    if (value.is_number_unsigned())
    {
        const auto u = value.get<unsigned long long>();
        return u > (unsigned long long) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) u;
    }

    const auto i = value.get<long long>();

    if (i > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (i < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) i;
}
} // namespace

std::string jsonString (const nlohmann::json& v, const char* key, const std::string& fallback)
{
    const auto* m = member (v, key);
    return m != nullptr && m->is_string() ? m->get<std::string>() : fallback;
}

bool jsonBool (const nlohmann::json& v, const char* key, bool fallback)
{
    const auto* m = member (v, key);
    return m != nullptr && m->is_boolean() ? m->get<bool>() : fallback;
}

double jsonNumber (const nlohmann::json& v, const char* key, double fallback)
{
    const auto* m = member (v, key);
    return m != nullptr && m->is_number() ? m->get<double>() : fallback;
}

int jsonInt (const nlohmann::json& v, const char* key, int fallback)
{
    const auto* m = member (v, key);
    return m != nullptr && m->is_number_integer() ? clampToInt (*m) : fallback;
}

// lo and hi must themselves fit in int, because the accepted value is cast. out stays untouched on
// false.
bool jsonIntInRange (const nlohmann::json& value, long long lo, long long hi, int& out)
{
    if (! value.is_number_integer())
        return false;

    if (value.is_number_unsigned())
    {
        const auto u = value.get<unsigned long long>();

        // Negative bounds are handled before the casts; lo = -1 cast to unsigned would be huge and
        // refuse 0.
        if (hi < 0 || u > (unsigned long long) hi || (lo > 0 && u < (unsigned long long) lo))
            return false;

        out = (int) u;
        return true;
    }

    const auto i = value.get<long long>();

    if (i < lo || i > hi)
        return false;

    out = (int) i;
    return true;
}

bool jsonNumberPair (const nlohmann::json& v, const char* key, double& a, double& b)
{
    const auto* m = member (v, key);

    if (m == nullptr || ! m->is_array() || m->size() != 2 || ! (*m)[0].is_number() || ! (*m)[1].is_number())
        return false;

    a = (*m)[0].get<double>();
    b = (*m)[1].get<double>();
    return true;
}

bool jsonValueText (const nlohmann::json& value, std::string& out)
{
    if (value.is_string())
    {
        out = value.get<std::string>();
        return true;
    }

    if (value.is_object() || value.is_array() || value.is_discarded())
        return false;

    // The number 5 and the string "5" give the same text, and null gives "null".
    out = value.dump();
    return true;
}

} // namespace quorvane::rigplayer
