/*
 * Reads a model's JSON description without building the model, and derives how long its output
 * rings on, whether certain architectures occur in it, and a hash of its structure. The ModelInfo
 * constructor drives this, first computing the receptive field, then searching nested models, then
 * hashing. The helpers share an uncertain flag by reference; they set it but do not clear it, and
 * the constructor turns it into a longer tail. walkNestedModels reports the members that the
 * arithmetic skips, so its key lists must change together with receptiveFieldAt. The resampler
 * functions at the end stand apart and work from sample rates alone.
 */
#include "capture/model/ModelInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorvane::nam
{
namespace
{
using json = nlohmann::json;

// Counts are held to the int32_t range because tailBase is an int32_t. It also keeps the 64-bit
// arithmetic from overflowing: the product of two such counts stays below 2^62.
constexpr int64_t maxCount = std::numeric_limits<int32_t>::max();

// Nested configs recurse; the parse depth is checked before, but a document
// built elsewhere must not overflow the stack either.
constexpr int maxRecursion = 128;

int64_t saturate (int64_t value) { return std::clamp<int64_t> (value, 0, maxCount); }

// Accepts booleans as 0 or 1 and truncates floats toward zero, so 2.9 reads as 2. Numbers outside
// the int32_t range, NaN, strings and other types fall through to the end, which sets uncertain
// and returns nothing.
std::optional<int64_t> readInteger (const json& value, bool& uncertain)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;

    // Must come before the is_number_integer test, which is also true for unsigned values; a huge
    // unsigned number would otherwise be read as a negative int64_t.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<uint64_t>();

        if (v <= (uint64_t) maxCount)
            return (int64_t) v;
    }
    else if (value.is_number_integer())
    {
        const auto v = value.get<int64_t>();

        if (v >= std::numeric_limits<int32_t>::min() && v <= maxCount)
            return v;
    }
    else if (value.is_number_float())
    {
        const auto v = value.get<double>();

        if (v >= -2147483648.0 && v <= 2147483647.0)
            return (int64_t) std::trunc (v);
    }

    uncertain = true;
    return std::nullopt;
}

// Returns a pointer into the document, valid as long as the document lives unchanged. A value that
// is not an object simply has no members, so callers can chain lookups without checking types
// first.
const json* member (const json& object, const char* key)
{
    if (! object.is_object())
        return nullptr;

    const auto found = object.find (key);
    return found == object.end() ? nullptr : &*found;
}

const json* memberOfType (const json& object, const char* key, json::value_t type)
{
    const auto* found = member (object, key);
    return found != nullptr && found->type() == type ? found : nullptr;
}

const json* objectMember (const json& object, const char* key) { return memberOfType (object, key, json::value_t::object); }
const json* arrayMember (const json& object, const char* key) { return memberOfType (object, key, json::value_t::array); }

// The condition model counts only next to a "layers" array, the same sign by which wavenetSpan
// recognises its config.
const json* conditionModel (const json& config)
{
    if (arrayMember (config, "layers") == nullptr)
        return nullptr;

    return objectMember (config, "condition_dsp");
}

// Sums (kernel - 1) * dilation over the layers, then adds one for the current sample. Dilations 1,
// 2, 4 with kernel size 3 give 2 + 4 + 8 = 14, so the span is 15. Returns 0 when there is no
// "layers" array or nothing adds up, which lets the caller fall back to other descriptions.
int64_t wavenetSpan (const json& config, bool& uncertain)
{
    const auto* layers = arrayMember (config, "layers");

    if (layers == nullptr)
        return 0;

    int64_t total = 0;
    const auto add = [&total] (int64_t amount) { total = saturate (total + amount); };

    for (const auto& layer : *layers)
    {
        if (! layer.is_object())
            continue;

        // A layer's own head is counted before its dilations are looked at, so it still adds its
        // span when the layer has none.
        if (const auto* head = objectMember (layer, "head"))
            if (const auto* kernel = member (*head, "kernel_size"))
                if (const auto k = readInteger (*kernel, uncertain); k && *k > 1)
                    add (*k - 1);

        const auto* dilations = arrayMember (layer, "dilations");

        if (dilations == nullptr)
            continue;

        // A "kernel_sizes" array pairs one kernel with each dilation and takes precedence over the
        // single "kernel_size", which otherwise serves all dilations of the layer.
        const auto* kernelSizes = arrayMember (layer, "kernel_sizes");
        std::optional<int64_t> scalarKernel;

        if (kernelSizes == nullptr)
        {
            const auto* scalar = member (layer, "kernel_size");

            if (scalar == nullptr)
                continue;

            scalarKernel = readInteger (*scalar, uncertain);

            if (! scalarKernel)
                continue;
        }

        for (size_t i = 0; i < dilations->size(); ++i)
        {
            std::optional<int64_t> kernel = scalarKernel;

            if (kernelSizes != nullptr)
            {
                // Dilations without a matching kernel are left out, and the sum ends with the
                // shorter of the two arrays.
                if (i >= kernelSizes->size())
                    break;

                kernel = readInteger ((*kernelSizes)[i], uncertain);
            }

            const auto dilation = readInteger ((*dilations)[i], uncertain);

            // Negative dilations and kernels below 1 count as zero, so a strange entry cannot
            // shorten the total.
            if (dilation && kernel)
                add (std::max<int64_t> (0, *dilation) * std::max<int64_t> (0, *kernel - 1));
        }
    }

    if (const auto* head = objectMember (config, "head"))
        if (const auto* kernels = arrayMember (*head, "kernel_sizes"))
            for (const auto& k : *kernels)
                if (const auto v = readInteger (k, uncertain))
                    add (std::max<int64_t> (0, *v - 1));

    return total == 0 ? 0 : saturate (total + 1);
}

// Handles a config that lists "dilations" directly, adding each one as if its kernel size were 2.
// Dilations 1, 2, 4 give 7, plus the current sample 8.
int64_t dilationSpan (const json& config, bool& uncertain)
{
    const auto* dilations = arrayMember (config, "dilations");

    if (dilations == nullptr)
        return 0;

    int64_t sum = 0;

    for (const auto& d : *dilations)
        if (const auto v = readInteger (d, uncertain))
            sum = saturate (sum + std::max<int64_t> (0, *v));

    return sum < 1 ? 0 : saturate (sum + 1);
}

bool holdsModelElement (const json& value)
{
    return value.is_array() && std::any_of (value.begin(), value.end(), [] (const json& e) { return isModelJson (e); });
}

// Combines the ways a config can state its length. Submodels are alternatives, so the longest one
// counts; a condition model feeds the main one, so their lengths add up. With a condition of 15, a
// main span of 15 and a submodel of 20, the result is max (20, 15 + 15) = 30.
int64_t receptiveFieldAt (const json& config, bool& uncertain, int depth)
{
    if (depth > maxRecursion)
    {
        uncertain = true;
        return 0;
    }

    int64_t subMax = 0;

    if (const auto* submodels = arrayMember (config, "submodels"))
        for (const auto& element : *submodels)
            if (const auto* model = member (element, "model"))
                if (const auto* subConfig = member (*model, "config"))
                    subMax = std::max (subMax, receptiveFieldAt (*subConfig, uncertain, depth + 1));

    const auto a = wavenetSpan (config, uncertain);

    int64_t b = 0;

    if (const auto* field = member (config, "receptive_field"))
        if (const auto r = readInteger (*field, uncertain); r && *r >= 2)
            b = *r - 1;

    const auto m = std::max (b, dilationSpan (config, uncertain));
    // The layer span wins over the other two descriptions. When both are present the config is
    // ambiguous, which is why the next step marks the result uncertain.
    const auto x = a > 0 ? a : m;

    if (a > 0 && m > 0)
        uncertain = true;

    // Looks for models among the members not read above, since their length is missing from the
    // result. The visitor returns false throughout so that the walk goes on to the end.
    walkNestedModels (config, [&uncertain] (const std::string& key, const json& value)
    {
        if (isModelJson (value) || (key == "config" && value.is_object()) || holdsModelElement (value))
            uncertain = true;

        return false;
    });

    int64_t d = 0;

    if (const auto* condition = conditionModel (config))
        if (const auto* conditionConfig = member (*condition, "config"))
            d = receptiveFieldAt (*conditionConfig, uncertain, depth + 1);

    return std::max (subMax, std::min (d + x, maxCount));
}

// Uses two counters: depth grows only through unread members and stops there at 32, while
// recursion grows on each nested call and protects the stack. The known places, condition model
// and submodels, are searched first.
bool findInModelAt (const json& config, const ModelTest& test, int depth, int recursion)
{
    if (recursion > maxRecursion)
        return false;

    const auto passes = [&] (const json& model)
    {
        if (test (model))
            return true;

        const auto* inner = member (model, "config");
        return inner != nullptr && findInModelAt (*inner, test, depth, recursion + 1);
    };

    if (const auto* condition = conditionModel (config))
        if (passes (*condition))
            return true;

    if (const auto* submodels = arrayMember (config, "submodels"))
        for (const auto& element : *submodels)
            if (const auto* model = member (element, "model"))
                if (passes (*model))
                    return true;

    return walkNestedModels (config, [&] (const std::string&, const json& value)
    {
        // The value itself is tested even at the depth limit; only the descent into it stops.
        return test (value) || (depth < 32 && findInModelAt (value, test, depth + 1, recursion + 1));
    });
}

// Running hash over a stream of tokens. Containers write opening and closing tokens, so [[1], 2]
// and [[1, 2]] hash different streams.
struct Fnv
{
    uint32_t hash = 2166136261u;

    void byte (uint8_t b) { hash = (hash ^ b) * 16777619u; }

    void token (const std::string& text)
    {
        for (const char c : text)
            byte ((uint8_t) c);

        // Ends the token with a byte that valid UTF-8 text does not contain, so "ab" followed by
        // "c" differs from "a" followed by "bc".
        byte (0xFF);
    }

    void value (const json& v, int depth)
    {
        if (depth > maxRecursion)
            return;

        if (v.is_object())
        {
            token ("{");

            for (const auto& [key, inner] : v.items())  // nlohmann keeps object keys sorted
            {
                // Skipped at every object level, so nested models also hash alike when they differ
                // just in these members.
                if (key == "weights" || key == "metadata")
                    continue;

                token (key);
                value (inner, depth + 1);
            }

            token ("}");
        }
        else if (v.is_array())
        {
            token ("[");

            for (const auto& element : v)
                value (element, depth + 1);

            // Floats further down leave a bare "f" in place of their value, so 0.5 and 0.25 hash
            // alike, but 1 and 1.0 do not. Strings are dumped with their quotes and cannot be
            // mistaken for that mark.
            token ("]");
        }
        else if (v.is_number_float())
            token ("f");
        else
            token (v.dump (-1, ' ', false, json::error_handler_t::replace));
    }
};
} // namespace

ModelInfo::ModelInfo (const nlohmann::json& document)
{
    bool uncertain = false;

    if (const auto* config = member (document, "config"))
    {
        auto r = receptiveField (*config, uncertain);

        // The flag is complete once receptiveField returns. The addition happens in 64 bits and is
        // clamped afterwards, so it cannot wrap.
        if (uncertain)
            r += 48000;

        tailBase = (int32_t) saturate (r);
    }

    const auto* config = member (document, "config");
    // The document itself is tested separately because findInModel looks only at models below the
    // config.
    const bool hasLinear = isLinear (document) || (config != nullptr && findInModel (*config, isLinear, 0));
    extraTail = hasLinear || uncertain ? 2048 : 0;
    // The nam:: prefix is needed here, as the member isLstm hides the function of the same name.
    isLstm = nam::isLstm (document) || (config != nullptr && findInModel (*config, nam::isLstm, 0));
    identity = identityHash (document);
}

int64_t receptiveField (const nlohmann::json& config, bool& uncertain)
{
    return receptiveFieldAt (config, uncertain, 0);
}

static bool hasArchitecture (const nlohmann::json& model, const char* name)
{
    const auto* architecture = member (model, "architecture");
    return architecture != nullptr && architecture->is_string() && architecture->get_ref<const std::string&>() == name;
}

bool isLinear (const nlohmann::json& model) { return hasArchitecture (model, "Linear"); }
bool isLstm (const nlohmann::json& model) { return hasArchitecture (model, "LSTM"); }

bool isModelJson (const nlohmann::json& value)
{
    return objectMember (value, "config") != nullptr || objectMember (value, "model") != nullptr
        || arrayMember (value, "layers") != nullptr || arrayMember (value, "dilations") != nullptr
        || arrayMember (value, "submodels") != nullptr || objectMember (value, "condition_dsp") != nullptr
        || member (value, "receptive_field") != nullptr;
}

bool findInModel (const nlohmann::json& config, const ModelTest& test, int depth)
{
    return findInModelAt (config, test, depth, 0);
}

// Visits three groups in turn: the config's own members, those of its layers, and those of its
// submodel entries. It does not descend into the values; a visitor that wants to go deeper calls
// back in, as findInModelAt does.
bool walkNestedModels (const nlohmann::json& config,
                       const std::function<bool (const std::string&, const nlohmann::json&)>& visit)
{
    if (! config.is_object())
        return false;

    const auto isOneOf = [] (const std::string& key, std::initializer_list<const char*> names)
    {
        return std::any_of (names.begin(), names.end(), [&key] (const char* n) { return key == n; });
    };

    for (const auto& [key, value] : config.items())
        if (! isOneOf (key, { "layers", "dilations", "head", "receptive_field", "condition_dsp", "submodels" })
            && visit (key, value))
            return true;

    if (const auto* layers = arrayMember (config, "layers"))
        for (const auto& layer : *layers)
            if (layer.is_object())
                for (const auto& [key, value] : layer.items())
                    if (! isOneOf (key, { "dilations", "kernel_sizes", "kernel_size", "head" }) && visit (key, value))
                        return true;

    if (const auto* submodels = arrayMember (config, "submodels"))
        for (const auto& element : *submodels)
            if (element.is_object())
                for (const auto& [key, value] : element.items())
                    if (key != "model" && visit (key, value))
                        return true;

    return false;
}

uint32_t identityHash (const nlohmann::json& document)
{
    Fnv fnv;

    // The fixed key order makes the hash independent of the document's own order. A missing member
    // adds nothing, not even its name.
    for (const char* key : { "architecture", "config", "sample_rate" })
        if (const auto* value = member (document, key))
        {
            fnv.token (nlohmann::json (key).dump());
            fnv.value (*value, 0);
        }

    // Moves a zero hash to 1, so that it stays apart from the 0 a default ModelInfo holds.
    return fnv.hash == 0 ? 1u : fnv.hash;
}

ResamplerDelay resamplerDelay (double hostRate, double modelRate)
{
    ResamplerDelay result;
    result.rate = modelRate > 0.0 ? modelRate : 48000.0;
    // Rates within 0.5 Hz count as equal and add no delay. At a host rate of 96000 and a model
    // rate of 48000 the delay is 32 + 64 = 96 host samples; at 44100 it is 61.4, rounded to 61.
    result.resampling = std::abs (hostRate - result.rate) > 0.5;
    result.delay = result.resampling ? (int32_t) std::lround (32.0 + hostRate * 32.0 / result.rate) : 0;
    return result;
}

int resamplerDelayBound (double hostRate)
{
    // 47999.5 is the lowest model rate buildRunner accepts, and the lowest rate gives the longest
    // delay.
    return (int) std::lround (hostRate * 32.0 / 47999.5 + 32.0);
}

} // namespace quorvane::nam
