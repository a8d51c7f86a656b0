/*
 * Unpacks a byte container made of a header, JSON model text, a table of tensor sizes and a block
 * of weights. TrovReader::read and convertTrovToNam take the same path: readHeader, then
 * readLayout, then a check that the sizes add up to the payload, and then decodeWeights and
 * parseModelText. The first leaves the integer references in the document beside the tensors,
 * while the second writes the values into the document and returns it as text. trovMetadata goes
 * its own way and looks at the header extension alone. Nothing is kept between calls.
 */
#include "capture/model/TrovContainer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace quorvane::nam
{
namespace
{
using json = nlohmann::json;

// Bounds the recursion of checkRefs, expandTensorRefs and the JSON dump, which go one call deeper
// for each nested array or object.
constexpr int maxJsonDepth = 128;

// Little-endian and free of alignment needs; the caller makes sure that four bytes are there.
// Bytes 01 02 00 00 give 1 + 512 = 513.
uint32_t readU32 (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

struct Header
{
    int version = 0;
    int weightSize = 4;
    bool half = false;
    bool planar = false;
    size_t length = 0;  // bytes before the JSON length field
};

std::optional<Header> readHeader (const uint8_t* bytes, size_t length) noexcept
{
    // isTrov also covers a null pointer; the eight bytes are needed before bytes 4 to 7 are read.
    if (! isTrov (bytes, length) || length < 8)
        return std::nullopt;

    Header header;
    header.version = bytes[4];

    if ((header.version != 1 && header.version != 2) || bytes[5] != 0 || bytes[6] > 1)
        return std::nullopt;

    header.half = bytes[6] == 1;
    header.weightSize = header.half ? 2 : 4;
    // The lowest bit alone is looked at; the other bits of this byte do not affect the result.
    header.planar = (bytes[7] & 1) != 0;
    header.length = 8;

    if (header.version == 2)
    {
        if (length < 10)
            return std::nullopt;

        // Two little-endian bytes, so at most 65535. Bytes 34 01 (hex) give 52 + 256 = 308, and
        // the JSON length field then starts at offset 318.
        const size_t extension = (size_t) bytes[8] | ((size_t) bytes[9] << 8);

        if (length < 10 + extension)
            return std::nullopt;

        header.length = 10 + extension;
    }

    return header;
}

/** Where the JSON text, the tensor counts and the payload lie in the file. */
struct Layout
{
    // The pointers refer to the caller's buffer, so a Layout must not outlive it; only the counts
    // are copied.
    const char* jsonBegin = nullptr;
    size_t jsonLength = 0;
    std::vector<uint32_t> counts;
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
};

/** Reads the sizes after the header; nothing is allocated until they fit. */
std::optional<Layout> readLayout (const uint8_t* bytes, size_t length, const Header& header)
{
    // readHeader has made sure that header.length is at most length. Each later step keeps at
    // within length too, so length - at cannot wrap.
    size_t at = header.length;

    if (length - at < 4)
        return std::nullopt;

    const size_t jsonLength = readU32 (bytes + at);
    at += 4;

    // Compared with the bytes left rather than by adding to at, since that sum could wrap where
    // size_t has 32 bits.
    if (jsonLength > length - at)
        return std::nullopt;

    Layout layout;
    layout.jsonBegin = reinterpret_cast<const char*> (bytes + at);
    layout.jsonLength = jsonLength;
    at += jsonLength;

    if (length - at < 4)
        return std::nullopt;

    // Held in 64 bits so that the multiplication by 4 below cannot wrap: 0x40000000 * 4 would be 0
    // in 32 bits.
    const uint64_t tensorCount = readU32 (bytes + at);
    at += 4;

    if (tensorCount * 4 > length - at)
        return std::nullopt;

    layout.counts.resize ((size_t) tensorCount);

    for (auto& count : layout.counts)
    {
        count = readU32 (bytes + at);
        at += 4;
    }

    // Everything after the counts is payload. Whether it matches the counts is left to the
    // callers, who know the weight size.
    layout.payload = bytes + at;
    layout.payloadLength = length - at;
    return layout;
}

/** Decodes weights [first, first + count) of the payload into out; false on a non-finite weight. */
bool decodeWeights (const Layout& layout, const Header& header, uint64_t totalWeights, uint64_t first, size_t count,
                    float* out) noexcept
{
    const auto* p = layout.payload;
    // Planar data holds byte 0 of every weight, then byte 1 of every weight, so the stride is the
    // weight total of the whole payload, not of one tensor. With three 2-byte weights, byte 1 of
    // weight 1 lies at 1 * 3 + 1 = 4 when planar and at 1 * 2 + 1 = 3 otherwise.
    const auto byteOf = [&] (uint64_t weight, int b) -> uint32_t
    {
        return header.planar ? p[(uint64_t) b * totalWeights + weight] : p[weight * (uint64_t) header.weightSize + (uint64_t) b];
    };

    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t w = first + i;
        float value;

        if (header.half)
        {
            value = decodeHalf ((uint16_t) (byteOf (w, 0) | (byteOf (w, 1) << 8)));
        }
        else
        {
            const uint32_t bits = byteOf (w, 0) | (byteOf (w, 1) << 8) | (byteOf (w, 2) << 16) | (byteOf (w, 3) << 24);
            std::memcpy (&value, &bits, sizeof value);
        }

        // Weights decoded before this one stay in out, so a caller must drop the buffer on false.
        if (! std::isfinite (value))
            return false;

        out[i] = value;
    }

    return true;
}

// The depth is checked on the raw text before a tree is built. Parsing runs without exceptions and
// without allowing comments; a syntax error becomes nullopt.
std::optional<json> parseModelText (const char* begin, size_t length)
{
    if (! jsonDepthWithin (begin, begin + length, maxJsonDepth))
        return std::nullopt;

    auto document = json::parse (begin, begin + length, nullptr, false, false);

    if (document.is_discarded())
        return std::nullopt;

    return document;
}

// A "weights" member of another type, such as an array already holding numbers, is no reference
// and is walked like other values.
bool isTensorRef (const std::string& key, const json& value)
{
    return key == "weights" && value.is_number_integer();
}

/** The tensor index of an integer "weights" value, or -1 when it names none. */
int64_t tensorIndex (const json& value, size_t tensorCount)
{
    // Non-negative integers are parsed as unsigned. Comparing before the cast keeps values beyond
    // int64_t from changing sign.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() < tensorCount ? (int64_t) value.get<uint64_t>() : -1;

    const auto index = value.get<int64_t>();
    return index >= 0 && (uint64_t) index < tensorCount ? index : -1;
}
// Walks the tree depth first with one running total shared by all levels. With counts 10 and 20,
// references to 0, 1 and 1 give 50, because expansion would copy tensor 1 twice.
bool checkRefs (const json& value, const std::vector<uint32_t>& counts, uint64_t maxWeights, uint64_t& total)
{
    if (value.is_object())
    {
        for (const auto& [key, inner] : value.items())
        {
            if (isTensorRef (key, inner))
            {
                const auto index = tensorIndex (inner, counts.size());

                if (index < 0)
                    return false;

                total += counts[(size_t) index];

                if (total > maxWeights)
                    return false;
            }
            else if (! checkRefs (inner, counts, maxWeights, total))
                return false;
        }
    }
    else if (value.is_array())
    {
        for (const auto& element : value)
            if (! checkRefs (element, counts, maxWeights, total))
                return false;
    }

    return true;
}

} // namespace

bool isTrov (const uint8_t* bytes, size_t length) noexcept
{
    return bytes != nullptr && length >= 4 && std::memcmp (bytes, "TROV", 4) == 0;
}

// Moves the sign from bit 15 to bit 31, changes the exponent bias from 15 to 127 by adding 112,
// and widens the mantissa by 13 bits. 0x3C00 has exponent 15, which becomes 127, so the result is
// 1.0.
float decodeHalf (uint16_t half) noexcept
{
    const uint32_t sign = (uint32_t) (half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;

    // Infinity and NaN keep their kind here; decodeWeights refuses them afterwards.
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa != 0)
    {
        // A subnormal half is a normal float, so the mantissa is shifted until its leading one
        // reaches bit 10. For 0x0001 that takes ten shifts, and the exponent 113 - 10 = 103 gives
        // 2^-24. The mantissa is not zero here, so the loop ends.
        exponent = 113;

        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }

        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    else
        bits = sign;

    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// Counts both bracket kinds alike without matching them, so true does not mean valid JSON; the
// parser decides that.
bool jsonDepthWithin (const char* begin, const char* end, int limit) noexcept
{
    int depth = 0;
    bool inString = false;

    for (const char* p = begin; p < end; ++p)
    {
        const char c = *p;

        if (inString)
        {
            if (c == '\\')
                ++p;  // the escaped byte is never a closing quote
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // With a limit of 128, the 128th open bracket passes and the 129th fails.
            if (++depth > limit)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    return true;
}

bool checkTensorRefs (const nlohmann::json& document, const std::vector<uint32_t>& counts, uint64_t maxWeights)
{
    uint64_t total = 0;
    return checkRefs (document, counts, maxWeights, total);
}

// Works in place and stops at the first bad index, which leaves the document partly expanded; it
// is then of no use to the caller.
bool expandTensorRefs (nlohmann::json& document, const std::vector<std::vector<float>>& tensors)
{
    if (document.is_object())
    {
        for (auto& [key, inner] : document.items())
        {
            if (isTensorRef (key, inner))
            {
                const auto index = tensorIndex (inner, tensors.size());

                if (index < 0)
                    return false;

                const auto& tensor = tensors[(size_t) index];
                json values = json::array();
                values.get_ref<json::array_t&>().reserve (tensor.size());

                // The widening to double is exact, but the text shows the digits of the double:
                // 0.1f is written as 0.10000000149011612.
                for (const float w : tensor)
                    values.push_back ((double) w);

                inner = std::move (values);
            }
            else if (! expandTensorRefs (inner, tensors))
                return false;
        }
    }
    else if (document.is_array())
    {
        for (auto& element : document)
            if (! expandTensorRefs (element, tensors))
                return false;
    }

    return true;
}

// Every early return hands back ok false, which is set to true only as the last step.
TrovContents TrovReader::read (const uint8_t* bytes, size_t length, size_t maxWeights)
{
    TrovContents result;

    try
    {
        const auto header = readHeader (bytes, length);

        if (! header)
            return result;

        const auto layout = readLayout (bytes, length, *header);

        if (! layout || layout->payloadLength % (size_t) header->weightSize != 0)
            return result;

        const uint64_t totalWeights = layout->payloadLength / (size_t) header->weightSize;

        if (totalWeights > maxWeights)
            return result;

        uint64_t sum = 0;

        for (const auto count : layout->counts)
        {
            // sum never exceeds totalWeights, so the subtraction cannot wrap. With 10 weights and
            // counts 6 and 5, the second fails because 5 > 4.
            if (count > totalWeights - sum)
                return result;

            sum += count;
        }

        if (sum != totalWeights)
            return result;

        auto document = parseModelText (layout->jsonBegin, layout->jsonLength);

        // The table is already within maxWeights, but a tensor named several times counts each
        // time, so the references need their own check.
        if (! document || ! checkTensorRefs (*document, layout->counts, maxWeights))
            return result;

        result.tensors.resize (layout->counts.size());
        uint64_t offset = 0;

        for (size_t k = 0; k < layout->counts.size(); ++k)
        {
            auto& tensor = result.tensors[k];
            tensor.resize (layout->counts[k]);

            if (! decodeWeights (*layout, *header, totalWeights, offset, tensor.size(), tensor.data()))
            {
                // Drops the tensors decoded so far, so a failed read carries no partial data.
                result.tensors.clear();
                return result;
            }

            offset += layout->counts[k];
        }

        result.document = std::move (*document);
        result.ok = true;
    }
    catch (const std::exception&)
    {
        result = {};
    }

    return result;
}

std::vector<uint8_t> convertTrovToNam (const uint8_t* bytes, size_t length, size_t limit)
{
    try
    {
        const auto header = readHeader (bytes, length);

        if (! header)
            return {};

        // Leaves the header out of the size, so a long version-2 extension does not count against
        // the limit.
        const size_t body = length - header->length;

        if (body > limit + 4096 || body < 4)
            return {};

        const auto layout = readLayout (bytes, length, *header);

        if (! layout)
            return {};

        uint64_t sum = 0;

        for (const auto count : layout->counts)
        {
            if (sum > std::numeric_limits<uint64_t>::max() - count)
                return {};

            sum += count;
        }

        if (layout->payloadLength % (size_t) header->weightSize != 0
            || layout->payloadLength / (size_t) header->weightSize != sum)
            return {};

        // sum now equals the payload's weight count, so this vector is bounded by the size of the
        // file.
        std::vector<float> weights ((size_t) sum);

        if (! decodeWeights (*layout, *header, sum, 0, weights.size(), weights.data()))
            return {};

        std::vector<std::vector<float>> tensors (layout->counts.size());
        size_t offset = 0;

        for (size_t k = 0; k < tensors.size(); ++k)
        {
            // Tensors lie back to back in table order: counts 3 and 2 take weights 0 to 2 and 3 to
            // 4.
            tensors[k].assign (weights.begin() + (ptrdiff_t) offset, weights.begin() + (ptrdiff_t) (offset + layout->counts[k]));
            offset += layout->counts[k];
        }

        auto document = parseModelText (layout->jsonBegin, layout->jsonLength);

        // Each expanded number takes at least two bytes of text: more references
        // than that could never fit the limit, so refuse before expanding them.
        if (! document || ! checkTensorRefs (*document, layout->counts, limit / 2)
            || ! expandTensorRefs (*document, tensors))
            return {};

        // The weights were checked to be finite, so none of them is written as null. The exact
        // length is known only now, hence the second check against limit.
        const auto text = document->dump (-1, ' ', false);

        if (text.size() > limit)
            return {};

        return { text.begin(), text.end() };
    }
    catch (const std::exception&)  // invalid UTF-8 in a string, or memory
    {
        return {};
    }
}

// Does not use readHeader or look past the extension, so metadata can be had even when the model
// part is broken.
std::map<std::string, std::string> trovMetadata (const uint8_t* bytes, size_t length)
{
    std::map<std::string, std::string> result;

    if (length < 10 || ! isTrov (bytes, length) || bytes[4] < 2)
        return result;

    const size_t extension = (size_t) bytes[8] | ((size_t) bytes[9] << 8);

    if (extension == 0 || length < extension + 10)
        return result;

    try
    {
        const auto document = parseModelText (reinterpret_cast<const char*> (bytes + 10), extension);

        if (! document || ! document->is_object())
            return result;

        for (const auto& [key, value] : document->items())
        {
            // Unsigned is tested before integer because is_number_integer is true for both, and a
            // value beyond int64_t would come out negative. Floats get six decimals, so 0.5
            // becomes "0.500000"; null, arrays and objects become JSON text.
            if (value.is_string())
                result[key] = value.get<std::string>();
            else if (value.is_boolean())
                result[key] = value.get<bool>() ? "true" : "false";
            else if (value.is_number_unsigned())
                result[key] = std::to_string (value.get<uint64_t>());
            else if (value.is_number_integer())
                result[key] = std::to_string (value.get<int64_t>());
            else if (value.is_number_float())
                result[key] = std::to_string (value.get<double>());  // "%f"
            else
                result[key] = value.dump (-1, ' ', false, json::error_handler_t::replace);
        }
    }
    catch (const std::exception&)
    {
        // An exception part of the way through gives an empty map rather than some of the entries.
        result.clear();
    }

    return result;
}

} // namespace quorvane::nam
